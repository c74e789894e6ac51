// Element support routines: node gathering, element frames, rotation of
// result rows, spare-value clearing, mid-side averaging and record packing.
#include "elements/element_support.h"

#include "core/math_kernel.h"

namespace zq {

namespace {

void unit(double v[3]) {
    int32_t zero;
    vec3_normalize(v, &zero);  // a degenerate axis stays zero
}

void sub(const double* a, const double* b, double out[3]) {
    out[0] = a[0] - b[0];
    out[1] = a[1] - b[1];
    out[2] = a[2] - b[2];
}

void set_frame(const double e1[3], const double e2[3], const double e3[3], double frame[9]) {
    for (int i = 0; i < 3; ++i) {
        frame[i] = e1[i];
        frame[3 + i] = e2[i];
        frame[6 + i] = e3[i];
    }
}

// centre = (sum of the first n points) * scale, summed in node order.
void mean_point(const double* x, int n, double scale, double centre[3]) {
    double s[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k) {
        s[0] += x[3 * k];
        s[1] += x[3 * k + 1];
        s[2] += x[3 * k + 2];
    }
    centre[0] = s[0] * scale;
    centre[1] = s[1] * scale;
    centre[2] = s[2] * scale;
}

// The second edge a only fixes the plane; e2 comes from e3 x e1, so the axes stay perpendicular
// even when the edges are not. For points (0,0,0), (2,0,0), (1,1,0): e1 = x, a = (0.707, 0.707,
// 0), e3 = z, e2 = y. Swapping nodes 1 and 2 would flip e3.
void triangle_axes(const double* x, double frame[9]) {
    double e1[3], a[3], e2[3], e3[3];
    sub(x + 3, x, e1);
    unit(e1);
    sub(x + 6, x, a);
    unit(a);
    vec3_cross(e1, a, e3);
    unit(e3);
    vec3_cross(e3, e1, e2);
    unit(e2);
    set_frame(e1, e2, e3, frame);
}

// Rotates the layers of the rows a position selects: the centroid row and all
// n node rows (kAllRows), the centroid row (kCentroidRows), or the first node row.
void rotate_rows(int32_t n, int32_t position, bool one_layer, const double R[9], double* node_rows,
                 double* centroid_rows, int32_t layer_size, int32_t kind) {
    const int32_t layers = one_layer ? 1 : 2;
    // The stride spans all layers of a node: two strain layers of 12 put node 3 at offset 72.
    const int64_t stride = static_cast<int64_t>(layer_size) * layers;
    auto rotate_row = [&](double* row) {
        for (int32_t l = 0; l < layers; ++l) {
            double* v = row + l * layer_size;
            // Only the first six values of a layer are touched, so the spare values of a strain
            // layer pass through unchanged.
            rotate_voigt_tensor(v, R, kind, v);
        }
    };
    for_position_rows(n, position, [&](int32_t k) {
        // A single node arrives as k = 0 whatever its number, so node_rows must already hold that
        // node's row at its start.
        rotate_row(k < 0 ? centroid_rows : node_rows + k * stride);
    });
}

// Values 6-11 of each strain layer (rows of 12 per layer) of the centroid row,
// and of all n node rows for kAllRows, otherwise of the first node row.
void zero_strain_spare(int32_t n, int32_t position, int32_t layers, double* node_rows,
                       double* centroid_row) {
    auto clear = [&](double* row) {
        for (int32_t l = 0; l < layers; ++l)
            for (int i = 6; i < 12; ++i) row[12 * l + i] = 0.0;
    };
    // Unlike for_position_rows, this clears the centroid row for a single node too, and the first
    // node row for kCentroidRows; both buffers must be writable for every position.
    clear(centroid_row);
    if (position == kAllRows) {
        for (int32_t k = 0; k < n; ++k) clear(node_rows + 12 * layers * static_cast<int64_t>(k));
    } else {
        clear(node_rows);
    }
}

}  // namespace

void gather_node_coords(int32_t n, const int32_t* nodes, const int32_t* idx_node,
                        const double* xyz, double* out) {
    for (int32_t k = 0; k < n; ++k) {
        // Two lookups: the node id selects an entry of idx_node, and that entry is the row of xyz.
        // With nodes[k] = 7 and idx_node[7] = 2, the values come from xyz[6] to xyz[8]. Neither
        // index is range-checked.
        const double* row = xyz + 3 * static_cast<int64_t>(idx_node[nodes[k]]);
        out[3 * k] = row[0];
        out[3 * k + 1] = row[1];
        out[3 * k + 2] = row[2];
    }
}

void gather_node_rotations(int32_t n, const int32_t* nodes, const int32_t* idx_node,
                           const double* euler, double* out) {
    for (int32_t k = 0; k < n; ++k) {
        double* M = out + 9 * k;
        euler313_to_mat3(euler + 3 * static_cast<int64_t>(idx_node[nodes[k]]), M);
        unit(M);
        unit(M + 3);
        unit(M + 6);
    }
}

// Here rows[k] is already the row of euler, so no idx_node lookup takes place.
void node_rotations_from_rows(int32_t n, const int32_t* rows, const double* euler, double* out) {
    for (int32_t k = 0; k < n; ++k)
        euler313_to_mat3(euler + 3 * static_cast<int64_t>(rows[k]), out + 9 * k);
}

void line_frame(const double p1[3], const double p2[3], const double ref[3], double frame[9],
                double centre[3]) {
    for (int i = 0; i < 3; ++i) centre[i] = (p1[i] + p2[i]) * 0.5;
    double e1[3], e2[3], e3[3];
    sub(p2, p1, e1);
    unit(e1);
    // ref only sets the roll about the beam axis and need not be perpendicular to it. If it is
    // parallel to e1 the product vanishes, and e2 and e3 are left without a direction.
    vec3_cross(ref, e1, e2);
    unit(e2);
    vec3_cross(e1, e2, e3);
    unit(e3);
    set_frame(e1, e2, e3, frame);
}

void triangle_frame(const double* x, double frame[9], double centre[3]) {
    mean_point(x, 3, 1.0 / 3.0, centre);
    triangle_axes(x, frame);
}

void quad_frame(const double* x, double frame[9], double centre[3]) {
    mean_point(x, 4, 0.25, centre);
    double d1[3], d2[3], s[3], t[3], e1[3], e2[3], e3[3];
    sub(x + 3, x + 9, d1);  // p2 - p4
    unit(d1);
    sub(x + 6, x, d2);      // p3 - p1
    unit(d2);
    // The sum and difference of two unit vectors are perpendicular, which is why the diagonals are
    // normalised first. On the unit square in xy, d1 = (0.707, -0.707, 0) and d2 = (0.707, 0.707,
    // 0) give s along x and t along y, hence e3 = z. No single edge or node is favoured.
    for (int i = 0; i < 3; ++i) {
        s[i] = d1[i] + d2[i];
        t[i] = d2[i] - d1[i];
    }
    vec3_cross(s, t, e3);
    unit(e3);
    vec3_copy(s, e1);
    unit(e1);
    vec3_cross(e3, e1, e2);
    unit(e2);
    set_frame(e1, e2, e3, frame);
}

void tet_frame(const double* x, double frame[9], double centre[3]) {
    mean_point(x, 4, 0.25, centre);
    triangle_axes(x, frame);
}

void wedge_frame(const double* x, double frame[9], double centre[3]) {
    mean_point(x, 6, 1.0 / 6.0, centre);
    triangle_axes(x, frame);
}

void hex_frame(const double* x, double frame[9], double centre[3]) {
    mean_point(x, 8, 0.125, centre);
    double a[3], b[3], c[3], d[3], s[3], t[3], e1[3], e2[3], e3[3];
    sub(x + 3, x + 9, a);    // p2 - p4
    unit(a);
    sub(x + 6, x, b);        // p3 - p1
    unit(b);
    sub(x + 18, x + 12, c);  // p7 - p5
    unit(c);
    sub(x + 15, x + 21, d);  // p6 - p8
    unit(d);
    // s and t add up the in-plane directions of both faces, so a twist between the faces is
    // averaged.
    for (int i = 0; i < 3; ++i) {
        s[i] = ((a[i] + b[i]) + c[i]) + d[i];
        t[i] = ((b[i] - a[i]) + c[i]) - d[i];
    }
    vec3_cross(s, t, e3);
    // With two faces s and t need not be perpendicular, so e2 is built from e3 and s rather than
    // taken from t. The lengths of s and e3 do not matter here, as the axes are normalised
    // afterwards.
    vec3_cross(e3, s, e2);
    vec3_copy(s, e1);
    unit(e1);
    unit(e2);
    unit(e3);
    set_frame(e1, e2, e3, frame);
}

void rotate_voigt_tensor(const double v[6], const double R[9], int32_t kind, double out[6]) {
    if (kind != kRotateStrain && kind != kRotateStress) return;
    // An engineering shear is twice the tensor component, and only the tensor form rotates as R T
    // R^T. For gxy = 0.002 alone, a 45 degree turn about z gives exx = -0.001 and eyy = 0.001;
    // without the halving both would come out twice as large.
    const double h = kind == kRotateStrain ? 0.5 : 1.0;
    // Symmetric tensor, column-major; off-diagonals xy (0,1), yz (1,2), zx (0,2).
    double T[9] = {v[0],     v[3] * h, v[5] * h,
                   v[3] * h, v[1],     v[4] * h,
                   v[5] * h, v[4] * h, v[2]};
    mat3_mul_abct(R, T, R, T);
    const double g = kind == kRotateStrain ? 2.0 : 1.0;
    out[0] = T[0];
    out[1] = T[4];
    out[2] = T[8];
    // Column-major places (0,1) at 3, (1,2) at 7 and (0,2) at 6, so the last two indices run
    // against the yz, zx order of the output.
    out[3] = g * T[3];
    out[4] = g * T[7];
    out[5] = g * T[6];
}

void rotate_strain_rows_to_global(int32_t n, int32_t position, bool one_layer, const double R[9],
                                  double* node_rows, double* centroid_rows) {
    rotate_rows(n, position, one_layer, R, node_rows, centroid_rows, kStrainLayer, kRotateStrain);
}

void rotate_stress_rows_to_global(int32_t n, int32_t position, bool one_layer, const double R[9],
                                  double* node_rows, double* centroid_rows) {
    rotate_rows(n, position, one_layer, R, node_rows, centroid_rows, kStressLayer, kRotateStress);
}

void zero_shell_strain_spare(int32_t n, int32_t position, double* node_rows, double* centroid_row) {
    zero_strain_spare(n, position, 2, node_rows, centroid_row);
}

void zero_solid_strain_spare(int32_t n, int32_t position, double* node_rows, double* centroid_row) {
    zero_strain_spare(n, position, 1, node_rows, centroid_row);
}

void average_midside(int32_t a, int32_t b, const double* rows, double out[6]) {
    // Rows are 6 apart, so strain rows of 12 cannot be passed as they are. out may be another row
    // of the same array, since each value depends only on the same component of rows a and b.
    for (int i = 0; i < 6; ++i) out[i] = (rows[6 * a + i] + rows[6 * b + i]) * 0.5;
}

void pack_shell_record(int32_t n, const double* node_strain, const double* node_stress,
                       const double centroid_strain[kStrainRow],
                       const double centroid_stress[kStressRow], celement_stnsts* record) {
    record->nnode = n;
    for (int32_t k = 0; k < n; ++k) {
        // Whole rows are copied, spare values included, so these must be cleared before packing.
        for (int i = 0; i < kStrainRow; ++i) record->strain_node[k][i] = node_strain[kStrainRow * k + i];
        for (int i = 0; i < kStressRow; ++i) record->stress_node[k][i] = node_stress[kStressRow * k + i];
    }
    for (int i = 0; i < kStrainRow; ++i) record->strain_elem[i] = centroid_strain[i];
    for (int i = 0; i < kStressRow; ++i) record->stress_elem[i] = centroid_stress[i];
}

void pack_solid_record(int32_t n, const double* node_strain, const double* node_stress,
                       const double centroid_strain[kStrainLayer],
                       const double centroid_stress[kStressLayer], celement_stnsts* record) {
    record->nnode = n;
    for (int32_t k = 0; k < n; ++k) {
        // The single layer is stored twice, giving solids the same two-layer record shape as
        // shells: strain xx lands at 0 and 12, stress xx at 0 and 6. A change to one copy must be
        // made to the other as well.
        for (int i = 0; i < kStrainLayer; ++i) {
            record->strain_node[k][i] = node_strain[kStrainLayer * k + i];
            record->strain_node[k][kStrainLayer + i] = node_strain[kStrainLayer * k + i];
        }
        for (int i = 0; i < kStressLayer; ++i) {
            record->stress_node[k][i] = node_stress[kStressLayer * k + i];
            record->stress_node[k][kStressLayer + i] = node_stress[kStressLayer * k + i];
        }
    }
    for (int i = 0; i < kStrainLayer; ++i) {
        record->strain_elem[i] = centroid_strain[i];
        record->strain_elem[kStrainLayer + i] = centroid_strain[i];
    }
    for (int i = 0; i < kStressLayer; ++i) {
        record->stress_elem[i] = centroid_stress[i];
        record->stress_elem[kStressLayer + i] = centroid_stress[i];
    }
}

}  // namespace zq
