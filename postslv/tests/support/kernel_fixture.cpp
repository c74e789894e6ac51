// Running one element through its row's kernel and plot adapters.
#include "kernel_fixture.h"

#include <cmath>
#include <cstring>

#include "core/math_kernel.h"
#include "elements/element_support.h"

namespace zqtest {

// Runs one element through the kernel and plot functions of its type and computes closed-form
// strains and stresses to compare against. The material, property and node helpers make the input,
// and an affine map turns initial positions X into current positions x. The expected values are
// worked out in the element's local frame and then rotated by the current frame, so the same F
// that moved the nodes has to be passed to them.
zq::Cmaterial steel() {
    zq::Cmaterial m{};
    m.young = 210000.0;
    m.shear = 210000.0 / 2.6;
    m.poisson = 0.3;
    m.category = 1000;
    m.subtype = zq::kSubtypeIsotropic;
    return m;
}

zq::Cmaterial orthotropic_material() {
    zq::Cmaterial m{};
    m.category = 1000;
    m.subtype = zq::kSubtypeOrthotropic;
    const double E[3] = {150000, 10000, 8000}, G[3] = {5000, 3000, 4000}, nu[3] = {0.3, 0.2, 0.25};
    for (int i = 0; i < 3; ++i) {
        m.young_ortho[i] = E[i];
        m.shear_ortho[i] = G[i];
        m.poisson_ortho[i] = nu[i];
    }
    return m;
}

std::unique_ptr<zq::Cfeprop> property_for(const zq::ElementType& t) {
    const double I[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    switch (t.property) {
    case zq::PropertyKind::Solid: {
        auto p = std::make_unique<zq::Cpsolid>();
        std::memcpy(p->orientation, I, sizeof I);
        return p;
    }
    case zq::PropertyKind::Shell: {
        auto p = std::make_unique<zq::Cpshell>();
        p->thickness = 0.1;
        std::memcpy(p->orientation, I, sizeof I);
        return p;
    }
    case zq::PropertyKind::Beam: {
        auto p = std::make_unique<zq::Cpbeam>();
        // For an element along x, as reference_nodes gives without a shape, z is perpendicular to
        // the axis and can fix the cross-section directions.
        p->ref_vector[2] = 1.0;
        p->area = 0.01;
        return p;
    }
    case zq::PropertyKind::None:
        break;
    }
    return std::make_unique<zq::Cfeprop>();
}

std::vector<double> reference_nodes(const zq::ElementType& t) {
    // Without a shape the result is two nodes on the x axis, whatever t.nodes says.
    if (!t.shape) return {-1, 0, 0, 1, 0, 0};
    std::vector<double> xi(3 * t.nodes);
    for (int k = 0; k < t.nodes; ++k)
        for (int j = 0; j < 3; ++j) xi[3 * k + j] = t.shape->node_xi[k][j];
    return xi;
}

std::vector<double> distorted_nodes(const zq::ElementType& t, const double B[9]) {
    const double x0[3] = {0.4, -1.1, 2.3};
    const std::vector<double> xi = reference_nodes(t);
    std::vector<double> X(xi.size());
    for (size_t k = 0; k < xi.size() / 3; ++k) {
        double w[3];
        // The offsets are fixed by node and coordinate, so runs repeat exactly, and stay within
        // 0.07: the first coordinate of node 0 moves by 0.07 sin(0.7), about 0.045.
        for (int c = 0; c < 3; ++c) w[c] = 0.07 * std::sin(1.3 * k + 2.1 * c + 0.7);
        // Without an offset along the third axis the nodes of a flat element stay in one plane,
        // which B maps to another plane.
        if (t.shape && t.shape->dim == 2) w[2] = 0.0;  // a flat shell
        double p[3] = {xi[3 * k] + w[0], xi[3 * k + 1] + w[1], xi[3 * k + 2] + w[2]};
        zq::mat3_mul_av(B, p, &X[3 * k]);
        for (int c = 0; c < 3; ++c) X[3 * k + c] += x0[c];
    }
    return X;
}

std::vector<double> map_affine(const std::vector<double>& X, const double F[9], const double t[3]) {
    std::vector<double> x(X.size());
    for (size_t k = 0; k < X.size() / 3; ++k) {
        zq::mat3_mul_av(F, &X[3 * k], &x[3 * k]);
        for (int i = 0; i < 3; ++i) x[3 * k + i] += t[i];
    }
    return x;
}

namespace {

// An empty vector stands for zero angles; any other is used as given and needs three values per
// node.
std::vector<double> angles_or_zero(const std::vector<double>& e, size_t n) {
    return e.empty() ? std::vector<double>(3 * n, 0.0) : e;
}

}  // namespace

KernelRun run_element(const zq::ElementType& t, const zq::Cfeprop& property,
                      const zq::Cmaterial& material, const std::vector<double>& X,
                      const std::vector<double>& x, const double AfI[9],
                      const std::vector<double>& EI, const std::vector<double>& EC) {
    const int32_t n = t.nodes;
    std::vector<int32_t> nodes(n), idx(n);
    // Node numbers and rows are both the local index, so X and x hold just this element's nodes in
    // order.
    for (int32_t k = 0; k < n; ++k) nodes[k] = idx[k] = k;
    const std::vector<double> ei = angles_or_zero(EI, n), ec = angles_or_zero(EC, n);
    KernelRun r;
    // The 16 extra entries keep the canary value unless the kernel writes past its stated sizes,
    // which lets a test detect an overrun.
    r.info.assign(t.info_size + t.orthotropic_size + 16, kCanary);
    std::memset(&r.rec, 0, sizeof r.rec);
    zq::KernelArgs a{.type = &t, .nodes = nodes.data(), .idx_node = idx.data(), .pRC = nullptr,
                     .pEC = nullptr, .pRI = X.data(), .pEI = ei.data(), .pAfI = AfI,
                     .property = &property, .material = &material, .info = r.info.data(),
                     .flag = 1, .record = nullptr};
    t.kernel(a);
    // Clearing the initial-state pointers makes the second call depend on what the first one left
    // in info. The order of the two calls therefore matters.
    a.pRI = a.pEI = a.pAfI = nullptr;
    a.pRC = x.data();
    a.pEC = ec.data();
    a.flag = 0;
    a.record = &r.rec;
    t.kernel(a);
    return r;
}

PlotRun plot_element(const zq::ElementType& t, const zq::Cfeprop& property,
                     const zq::Cmaterial& material, const std::vector<double>& X,
                     const std::vector<double>& x, const double AfI[9], int32_t position,
                     bool want_strain, bool want_stress, const std::vector<double>& EI,
                     const std::vector<double>& EC) {
    const int32_t n = t.nodes;
    std::vector<int32_t> rows(n);
    for (int32_t k = 0; k < n; ++k) rows[k] = k;
    const std::vector<double> ei = angles_or_zero(EI, n), ec = angles_or_zero(EC, n);
    PlotRun p{};
    // Unlike run_element, a single call receives both the initial and the current state. The
    // outputs point into p, which must outlive the call.
    const zq::PlotArgs a{.type = &t, .Xc = x.data(), .X0 = X.data(), .rows = rows.data(),
                         .pEC = ec.data(), .pEI = ei.data(), .pAfI = AfI,
                         .property = &property, .material = &material,
                         .want_strain = want_strain, .want_stress = want_stress,
                         .position = position, .node_strain = p.node_strain,
                         .node_stress = p.node_stress, .centroid_strain = p.centroid_strain,
                         .centroid_stress = p.centroid_stress};
    p.added = t.plot(a);
    return p;
}

namespace {

// Local strain (engineering shears) of the affine motion in the current
// frame R: sym(R^T F R0 - I).
void affine_local_strain(zq::FrameFn frame, const std::vector<double>& X,
                         const std::vector<double>& x, const double F[9], double R[9],
                         double local[6]) {
    double R0[9], c[3], RtF[9], H[9];
    // The frame's third output is discarded in both calls. R is kept for the caller, who needs it
    // to rotate the local result.
    frame(X.data(), R0, c);
    frame(x.data(), R, c);
    zq::mat3_mul_atb(R, F, RtF);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += RtF[i + 3 * k] * R0[k + 3 * j];
            // When the frame turns with the body, a pure rotation gives R = F R0, the product is
            // the identity and H is zero. A 1% stretch along the local x axis leaves H[0] = 0.01.
            H[i + 3 * j] = s - (i == j ? 1.0 : 0.0);
        }
    // H is stored by columns, so H[3] is row 0, column 1. The order is xx, yy, zz, xy, yz, zx, and
    // each shear is the sum of two mirrored entries, not their mean.
    const double l[6] = {H[0], H[4], H[8], H[3] + H[1], H[7] + H[5], H[6] + H[2]};
    for (int i = 0; i < 6; ++i) local[i] = l[i];
}

}  // namespace

void expected_affine_strain(zq::FrameFn frame, const std::vector<double>& X,
                            const std::vector<double>& x, const double F[9], double out[6]) {
    double R[9], local[6];
    affine_local_strain(frame, X, x, F, R, local);
    zq::rotate_voigt_tensor(local, R, zq::kRotateStrain, out);
}

void membrane_map(zq::FrameFn frame, const std::vector<double>& X, const double H[4],
                  const double Q[9], double F[9]) {
    double R0[9], c[3];
    frame(X.data(), R0, c);
    // H is a 2 x 2 in-plane displacement gradient stored by columns in the initial element frame.
    // The normal direction keeps its length, so there is no thickness strain.
    const double G[9] = {1 + H[0], H[1], 0, H[2], 1 + H[3], 0, 0, 0, 1};
    double RGRt[9];
    // Takes the in-plane map from the element frame to global axes before Q is combined with it.
    // With H zero, R0 cancels its transpose and this step gives the identity.
    zq::mat3_mul_abct(R0, G, R0, RGRt);
    zq::mat_mul(Q, RGRt, 3, 3, 3, F);
}

void expected_membrane(zq::FrameFn frame, const std::vector<double>& X,
                       const std::vector<double>& x, const double F[9], const zq::Cmaterial& m,
                       double strain[6], double stress[6]) {
    double R[9], e[6];
    affine_local_strain(frame, X, x, F, R, e);
    // Plane stress, with the normal stress held at zero. For steel() k is 210000 / 0.91, about
    // 230769, so a local xx strain of 0.001 alone gives about 230.8 in xx and 69.2 in yy.
    const double k = m.young / (1 - m.poisson * m.poisson);
    const double s[6] = {k * (e[0] + m.poisson * e[1]), k * (e[1] + m.poisson * e[0]), 0,
                         m.shear * e[3], 0, 0};
    // Strain and stress need different rotation modes because the strain shears are doubled and
    // the stress shears are not.
    zq::rotate_voigt_tensor(e, R, zq::kRotateStrain, strain);
    zq::rotate_voigt_tensor(s, R, zq::kRotateStress, stress);
}

void isotropic_stress(const zq::Cmaterial& m, const double e[6], double s[6]) {
    // Poisson's ratio must stay below 0.5, where the divisor reaches zero. For steel() l is about
    // 403846, so an xx strain of 0.001 alone gives about 282.7 in xx and 121.2 in yy and zz.
    const double l = m.young / ((1 - 2 * m.poisson) * (1 + m.poisson));
    const double tr = e[0] + e[1] + e[2];
    for (int i = 0; i < 3; ++i) s[i] = l * ((1 - 2 * m.poisson) * e[i] + m.poisson * tr);
    for (int i = 3; i < 6; ++i) s[i] = m.shear * e[i];
}

}  // namespace zqtest
