// Element frames, node gathering, rotation of result rows and record packing.
#include "elements/element_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/math_kernel.h"

namespace {

using namespace zq;

// The frame is a column-major 3x3 matrix, so its three axes lie one after another, e1 at f[0], e2
// at f[3] and e3 at f[6].
void expect_frame(const double f[9], const double e1[3], const double e2[3], const double e3[3]) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(f[i], e1[i], 1e-15) << "e1 " << i;
        EXPECT_NEAR(f[3 + i], e2[i], 1e-15) << "e2 " << i;
        EXPECT_NEAR(f[6 + i], e3[i], 1e-15) << "e3 " << i;
    }
}

// The zero vector k0 is the expected axis where the input leaves a direction undefined.
const double kX[3] = {1, 0, 0}, kY[3] = {0, 1, 0}, kZ[3] = {0, 0, 1}, k0[3] = {0, 0, 0};

// Unit cube, nodes 0-3 counter-clockwise at z = 0, nodes 4-7 above them.
const double kCube[24] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0,
                          0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1};

TEST(ElementFrames, AxisAlignedShapes) {
    double f[9], c[3];
    // Only the first four cube nodes count here, the face at z = 0, so the centre has z = 0; the
    // hexahedron below takes all eight and its centre rises to 0.5.
    quad_frame(kCube, f, c);
    expect_frame(f, kX, kY, kZ);
    EXPECT_DOUBLE_EQ(c[0], 0.5);
    EXPECT_DOUBLE_EQ(c[1], 0.5);
    EXPECT_DOUBLE_EQ(c[2], 0.0);

    hex_frame(kCube, f, c);
    expect_frame(f, kX, kY, kZ);
    for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(c[i], 0.5);

    // The centre is the mean of the corners, x = (0 + 2 + 0.5) / 3. The third corner is off the y
    // axis, so e2 has to be made perpendicular to e1 to come out as y.
    const double tri[9] = {0, 0, 0, 2, 0, 0, 0.5, 3, 0};
    triangle_frame(tri, f, c);
    expect_frame(f, kX, kY, kZ);
    EXPECT_NEAR(c[0], 2.5 / 3, 1e-15);

    const double tet[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    tet_frame(tet, f, c);
    expect_frame(f, kX, kY, kZ);
    EXPECT_DOUBLE_EQ(c[2], 0.25);

    // Nodes 0-2 form the triangle at z = 0 and nodes 3-5 the one above at z = 2, hence a centre at
    // z = 1.
    const double wedge[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 2, 1, 0, 2, 0, 1, 2};
    wedge_frame(wedge, f, c);
    expect_frame(f, kX, kY, kZ);
    EXPECT_DOUBLE_EQ(c[2], 1.0);
}

TEST(ElementFrames, LineFrame) {
    const double p1[3] = {0, 0, 0}, p2[3] = {0, 0, 4}, ref[3] = {1, 0, 0};
    double f[9], c[3];
    // e1 = z, e2 = unit(x cross z) = -y, e3 = e1 x e2 = x: ref lies in the e1-e3 plane.
    line_frame(p1, p2, ref, f, c);
    const double my[3] = {0, -1, 0};
    expect_frame(f, kZ, my, kX);
    EXPECT_DOUBLE_EQ(c[2], 2.0);
    // A reference along the line has a zero cross product with e1. The axis e1 is still valid,
    // while e2 and e3 come back as zero vectors, so the result is no rotation and callers must not
    // treat it as one.
    const double parallel[3] = {0, 0, 2};
    line_frame(p1, p2, parallel, f, c);
    expect_frame(f, kZ, k0, k0);
}

TEST(ElementFrames, RotatedCubeGivesTheRotation) {
    double R[9];
    const double e[3] = {0.4, 0.9, -1.3};
    euler313_to_mat3(e, R);
    double x[24];
    const double shift[3] = {5, -2, 7};
    // The unrotated cube has the identity as its frame, so the turned cube must return R itself.
    // The shift is added after the rotation: it moves the centre but must leave the axes alone.
    for (int k = 0; k < 8; ++k) {
        mat3_mul_av(R, kCube + 3 * k, x + 3 * k);
        for (int i = 0; i < 3; ++i) x[3 * k + i] += shift[i];
    }
    double f[9], c[3];
    hex_frame(x, f, c);
    // The tolerance is wider than for the axis-aligned shapes because edges are now differences of
    // shifted coordinates, whose own rounding is already near 1e-15.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(f[i], R[i], 1e-14);
    double mid[3], half[3] = {0.5, 0.5, 0.5};
    mat3_mul_av(R, half, mid);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[i], mid[i] + shift[i], 1e-14);
}

TEST(ElementSupport, GatherThroughRowMap) {
    const double xyz[9] = {10, 11, 12, 20, 21, 22, 30, 31, 32};
    const int32_t idx_node[3] = {2, 0, 1};  // node n sits in row idx_node[n]
    const int32_t nodes[2] = {1, 0};
    double out[6];
    gather_node_coords(2, nodes, idx_node, xyz, out);
    EXPECT_EQ(out[0], 10.0);  // node 1 -> row 0
    EXPECT_EQ(out[3], 30.0);  // node 0 -> row 2

    // Only row 1 has nonzero angles, so a lookup that used the node number as the row would return
    // the identity for node 2.
    const double euler[9] = {0, 0, 0, 0.2, 0.1, 0.3, 0, 0, 0};
    double R[18], Rr[9];
    const int32_t rows[1] = {1};
    gather_node_rotations(2, nodes, idx_node, euler, R);
    EXPECT_EQ(R[0], 1.0);  // node 1 -> row 0: zero angles, identity
    EXPECT_EQ(R[4], 1.0);
    // This call takes row numbers directly, whereas the gather goes through idx_node; both must
    // end at row 1 and build the same matrix.
    node_rotations_from_rows(1, rows, euler, Rr);
    const int32_t node2[1] = {2};
    gather_node_rotations(1, node2, idx_node, euler, R);  // node 2 -> row 1
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(R[i], Rr[i], 1e-15);
}

TEST(ElementSupport, RotateVoigtTensor) {
    // Components run xx, yy, zz, xy, yz, zx. This frame sends x to y and y to -x, which swaps xx
    // with yy, flips the sign of xy and moves zx to yz.
    const double Rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    struct Case { int kind; double in[6], out[6]; } cases[] = {
        {kRotateStrain, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}},
        {kRotateStrain, {0, 0, 0, 1, 0, 0}, {0, 0, 0, -1, 0, 0}},
        {kRotateStrain, {0, 0, 0, 0, 0, 2}, {0, 0, 0, 0, 2, 0}},  // zx shear becomes yz
        {kRotateStress, {0, 0, 0, 3, 0, 0}, {0, 0, 0, -3, 0, 0}},
        {kRotateStress, {1, 2, 3, 0, 0, 0}, {2, 1, 3, 0, 0, 0}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        double out[6];
        rotate_voigt_tensor(cases[i].in, Rz90, cases[i].kind, out);
        for (int j = 0; j < 6; ++j) EXPECT_NEAR(out[j], cases[i].out[j], 1e-15) << j;
    }
    // 45 degrees: a pure stress shear sxy = 1 becomes principal stresses (1, -1).
    const double h = std::sqrt(0.5);
    const double Rz45[9] = {h, h, 0, -h, h, 0, 0, 0, 1};
    // The input is the principal state (1, -1, 0). Rotated, sxy = h * h + h * h = 1 and sxx = 0.5
    // - 0.5 = 0. Input and output are the same array, so the routine must finish reading before it
    // writes.
    double s[6] = {1, -1, 0, 0, 0, 0};
    rotate_voigt_tensor(s, Rz45, kRotateStress, s);  // in place
    EXPECT_NEAR(s[0], 0.0, 1e-15);
    EXPECT_NEAR(s[1], 0.0, 1e-15);
    EXPECT_NEAR(s[3], 1.0, 1e-15);
    double keep[6] = {9, 9, 9, 9, 9, 9};
    // A kind that is neither stress nor strain writes nothing, so the output keeps what the caller
    // had in it.
    rotate_voigt_tensor(s, Rz45, 3, keep);
    for (double v : keep) EXPECT_EQ(v, 9.0);
}

TEST(ElementSupport, RowSelectionByPosition) {
    const double Rz90[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    // Three solid nodes and a centroid, each exx = 1: rotated rows get eyy = 1.
    auto run = [&](int32_t position, bool expect_centroid, int expect_nodes) {
        double nodes[36] = {}, centroid[12] = {};
        // A solid strain row is 12 values wide, so node k starts at 12 k.
        for (int k = 0; k < 3; ++k) nodes[12 * k] = 1;
        centroid[0] = 1;
        rotate_strain_rows_to_global(3, position, true, Rz90, nodes, centroid);
        EXPECT_EQ(centroid[1] == 1.0, expect_centroid);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(nodes[12 * k + 1] == 1.0, k < expect_nodes) << k;
    };
    run(kAllRows, true, 3);
    run(kCentroidRows, true, 0);
    // Any other position means a single node row, the first one in the array; the number does not
    // select row 1.
    run(1, false, 1);

    // Two layers of shell stress: both layers of the one node turn.
    double shell[24] = {}, centroid[12] = {};
    // A shell stress row holds two layers of six values, the second starting at 6. The different
    // values 1 and 2 show that each layer is turned from its own data.
    shell[0] = 1;
    shell[6] = 2;
    rotate_stress_rows_to_global(2, 0, false, Rz90, shell, centroid);
    EXPECT_NEAR(shell[1], 1.0, 1e-15);
    EXPECT_NEAR(shell[7], 2.0, 1e-15);
    EXPECT_EQ(shell[12], 0.0);
}

TEST(ElementSupport, SpareClearingAndMidside) {
    double nodes[48], centroid[24];
    for (double& v : nodes) v = 1;
    for (double& v : centroid) v = 1;
    // A shell strain row is two layers of 12, and the last six values of each layer are spare:
    // 6-11 and 18-23. The centroid is cleared even though position 0 picks a single node row.
    zero_shell_strain_spare(2, 0, nodes, centroid);
    EXPECT_EQ(centroid[6], 0.0);
    EXPECT_EQ(centroid[18], 0.0);
    EXPECT_EQ(centroid[12], 1.0);
    EXPECT_EQ(nodes[11], 0.0);
    EXPECT_EQ(nodes[24 + 6], 1.0) << "second node untouched for a single position";
    // The same array is now read as four solid rows of 12, so the spare part of the last row
    // starts at 42.
    zero_solid_strain_spare(4, kAllRows, nodes, centroid);
    EXPECT_EQ(nodes[12 * 3 + 6], 0.0);
    EXPECT_EQ(nodes[12 * 3 + 5], 1.0);

    // Rows 0 and 2 are averaged, (0 + 2) / 2 = 1 up to (5 + 7) / 2 = 6. The nines in row 1 would
    // show up if a neighbouring row were taken instead.
    const double rows[18] = {0, 1, 2, 3, 4, 5, 9, 9, 9, 9, 9, 9, 2, 3, 4, 5, 6, 7};
    double out[6];
    average_midside(0, 2, rows, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], 1.0 + i);
}

TEST(ElementSupport, PackSolidRecord) {
    celement_stnsts rec;
    std::memset(&rec, 0, sizeof rec);
    // A marker in the ninth node shows whether packing eight nodes writes past its count.
    rec.strain_node[8][0] = 42;
    double strain[8 * 12], stress[8 * 6], cs[12], cst[6];
    // Each value encodes its own index, so an expected number names its source: 87 is 12 * 7 + 3,
    // component 3 of node 7.
    for (int i = 0; i < 96; ++i) strain[i] = i;
    for (int i = 0; i < 48; ++i) stress[i] = -i;
    for (int i = 0; i < 12; ++i) cs[i] = 100 + i;
    for (int i = 0; i < 6; ++i) cst[i] = 200 + i;
    pack_solid_record(8, strain, stress, cs, cst, &rec);
    EXPECT_EQ(rec.nnode, 8);
    EXPECT_EQ(rec.strain_node[7][3], 87.0);
    // The record has room for two layers and a solid has one, so the layer is stored twice. Strain
    // entry 15 repeats entry 3, and stress entry 8 repeats entry 2, which is -(6 * 2 + 2) = -14.
    EXPECT_EQ(rec.strain_node[7][15], 87.0);
    EXPECT_EQ(rec.stress_node[2][8], -14.0);
    EXPECT_EQ(rec.strain_elem[13], 101.0);
    EXPECT_EQ(rec.stress_elem[11], 205.0);
    EXPECT_EQ(rec.strain_node[8][0], 42.0) << "nodes beyond n untouched";
    EXPECT_EQ(rec.node[0], 0);

    double sh_strain[2 * 24], sh_stress[2 * 12], c24[24], c12[12];
    for (int i = 0; i < 48; ++i) sh_strain[i] = i;
    for (int i = 0; i < 24; ++i) sh_stress[i] = i;
    for (int i = 0; i < 24; ++i) c24[i] = i;
    for (int i = 0; i < 12; ++i) c12[i] = i;
    pack_shell_record(2, sh_strain, sh_stress, c24, c12, &rec);
    EXPECT_EQ(rec.nnode, 2);
    // Shell rows already hold both layers and are copied straight across: 24 + 23 = 47.
    EXPECT_EQ(rec.strain_node[1][23], 47.0);
    EXPECT_EQ(rec.stress_node[1][0], 12.0);
    // Node 7 still holds the solid's value, since packing two nodes clears nothing beyond them. A
    // reader of a reused record has to stop at nnode.
    EXPECT_EQ(rec.strain_node[7][3], 87.0);
}

}  // namespace
