// Tests of the contour and plot calls: a contour through the shim gives the
// values of the post-solver's own passes on the same mesh and a uniform
// stretch gives its closed-form strain and stress; steps that do not match
// the contour are refused; plots check the rows they read, with lookups that
// run once.
#include "native/contour.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "host_fixture.h"

namespace {

using namespace bridge_test;

// Uniform stretch x' = (1 + eps) x of the two cubes: strain exx = eps, the
// others 0; with E 200 and nu 0.25 (lambda = mu = 80): sxx = 240 eps,
// syy = szz = 80 eps, no shear.
constexpr double kEps = 1e-3;

// Holds 12 nodes (36 coordinates) and 2 elements of 8 nodes, the source of the literal sizes in
// the tests below. The part lives as long as the fixture, so contours started on it are ended
// inside the test.
struct Fixture {
    TwoCubes cubes;
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    std::vector<double> x, zeros;
    // The identity as a 3 by 3 matrix, passed for both the initial and the current state, so the
    // only deformation is the one in x.
    double af[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Fixture() {
        // A failed creation is recorded but does not stop the constructor, since the fatal ASSERT
        // macros cannot be used in one.
        EXPECT_EQ(cubes.mesh.create(tables.properties, &part), ZQB_OK);
        x = cubes.X;
        // The stride of 3 touches the first coordinate of each node only: a node at x = 1 moves to
        // 1.001 while its y and z stay.
        for (size_t i = 0; i < x.size(); i += 3) x[i] *= 1 + kEps;
        zeros.assign(cubes.X.size(), 0.0);
    }
    ~Fixture() { zqb_postslv_part_destroy(part); }

    // The host's node-to-element lists, flattened.
    std::vector<uint32_t> counts() const {
        // counts and entries walk the same lists in the same order, so the counts alone locate a
        // node's entries: they begin at the sum of the counts before it.
        std::vector<uint32_t> c;
        for (const auto& l : cubes.mesh.elements_of_node) c.push_back(static_cast<uint32_t>(l.size()));
        return c;
    }
    std::vector<uint32_t> entries() const {
        std::vector<uint32_t> e;
        for (const auto& l : cubes.mesh.elements_of_node) e.insert(e.end(), l.begin(), l.end());
        return e;
    }
    // With lists false only the counts pointer is null; the node count 12 and the entries are
    // still passed, so the null pointer is what says there are no lists. The caller ends the
    // returned contour.
    zq::ContourData* start(int32_t gflag, bool lists = true, std::u16string* text = nullptr) {
        zq::ContourData* c = nullptr;
        const std::vector<uint32_t> n = counts(), e = entries();
        const int32_t code = Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_contour_start(st, part, tables.properties, tables.materials, cubes.X.data(),
                                                 36, zeros.data(), 36, af, 9, gflag, lists ? n.data() : nullptr,
                                                 12, e.data(), static_cast<int64_t>(e.size()), &c);
            },
            text);
        // Ties the two results together for every start: a contour comes back exactly when the
        // code is ZQB_OK.
        EXPECT_EQ(code == ZQB_OK, c != nullptr);
        return c;
    }
    // The defaults make a valid call on the fixture's own part. on swaps in another part and nRC
    // misstates the length of the positions, while the output length is the true size of out.
    int32_t step(zq::ContourData* c, int32_t method, std::vector<float>& out, int32_t mode = 0,
                 std::u16string* text = nullptr, zq::IPartBase_new* on = nullptr, int64_t nRC = 36) {
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_contour_step(st, c, on ? on : part, tables.properties, tables.materials, method,
                                                x.data(), nRC, zeros.data(), 36, af, 9, out.data(),
                                                static_cast<int64_t>(out.size()), mode);
            },
            text);
    }
};

// A strain row is 24 floats, two layers of 12 components, and both layers must agree under a
// uniform stretch. A float near 1e-3 is rounded by less than 1e-10, so the tolerance of 1e-9
// leaves room for that.
void expect_stretch_strain(const float* row, const char* where) {
    SCOPED_TRACE(where);
    for (int layer = 0; layer < 2; ++layer)
        for (int c = 0; c < 12; ++c) EXPECT_NEAR(row[12 * layer + c], c == 0 ? kEps : 0.0, 1e-9) << c;
}

void expect_stretch_stress(const float* row, const char* where) {
    SCOPED_TRACE(where);
    // lambda = 200 * 0.25 / (1.25 * 0.5) = 80 and mu = 200 / 2.5 = 80, so sxx = (lambda + 2 mu)
    // eps = 0.24 and the other two normal stresses are lambda eps = 0.08. A stress row is 12
    // floats, two layers of 6.
    const double s[6] = {240 * kEps, 80 * kEps, 80 * kEps, 0, 0, 0};
    for (int layer = 0; layer < 2; ++layer)
        for (int c = 0; c < 6; ++c) EXPECT_NEAR(row[6 * layer + c], s[c], 1e-6) << c;
}

TEST(Contour, NodeAndElementStepsEqualThePostSolversPasses) {
    Fixture f;
    zq::ContourData* c = f.start(0);
    ASSERT_NE(c, nullptr);
    // The strain buffer has five floats more than the 288 of the 12 node rows, all preset to -1,
    // so that a write past the last row can be seen.
    std::vector<float> nstrain(24 * 12 + 5, -1.0f), estress(12 * 2, 0.0f);
    ASSERT_EQ(f.step(c, ZQB_CONTOUR_NODE_STRAIN, nstrain), ZQB_OK);
    ASSERT_EQ(f.step(c, ZQB_CONTOUR_ELEMENT_STRESS, estress), ZQB_OK);
    for (int n = 0; n < 12; ++n) expect_stretch_strain(&nstrain[24 * static_cast<size_t>(n)], "node");
    for (int e = 0; e < 2; ++e) expect_stretch_stress(&estress[12 * static_cast<size_t>(e)], "element");
    EXPECT_EQ(nstrain[24 * 12], -1.0f);  // nothing past the nodes' rows

    // The same passes called directly, with buffers of their own.
    int32_t size = 0;
    // Asked first because the info buffer is allocated with the size it returns.
    element_init_info_size_common(f.part, f.tables.properties, f.tables.materials, size);
    std::vector<double> info(static_cast<size_t>(size));
    std::vector<int32_t> offsets(2);
    std::vector<celement_stnsts> records(2);
    // Rebuilds the lists in the post-solver's own type from the host lists that start passes
    // flattened; each node's list is resized before its entries are written.
    zq::NodeElementLists lists(12);
    for (int n = 0; n < 12; ++n) {
        const auto& l = f.cubes.mesh.elements_of_node[static_cast<size_t>(n)];
        lists[n].resize(static_cast<int64_t>(l.size()));
        for (size_t k = 0; k < l.size(); ++k) lists[n][static_cast<int64_t>(k)] = static_cast<int>(l[k]);
    }
    // The initial pass gets the undeformed cubes.X. It has to come before the step, which is
    // handed the same info, offsets and records.
    fbody_strain_stress_initial_new(f.part, nullptr, nullptr, nullptr, f.cubes.X.data(), f.zeros.data(), f.af,
                                    f.tables.properties, f.tables.materials, nullptr, info.data(), 1, nullptr,
                                    offsets.data(), records.data(), 0, 0);
    std::vector<float> ns(24 * 12), nS(12 * 12), es(24 * 2), eS(12 * 2);
    // One direct step is given all four output buffers, while the shim's steps above asked for one
    // quantity per call; both ways must give the same values.
    fbody_strain_stress_nstep_new(f.part, f.x.data(), f.zeros.data(), f.af, nullptr, nullptr, f.af,
                                  f.tables.properties, f.tables.materials, ns.data(), nS.data(), es.data(), eS.data(),
                                  info.data(), 0, &lists, offsets.data(), records.data(), 0, 0);
    // Bitwise equality is far stricter than the tolerances above: even 0.0 against -0.0 would
    // fail. The length is taken from ns, so the five preset floats at the end of nstrain are left
    // out.
    EXPECT_EQ(std::memcmp(ns.data(), nstrain.data(), ns.size() * sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(eS.data(), estress.data(), eS.size() * sizeof(float)), 0);
    zqb_postslv_contour_end(c);
}

// Two elements of 8 nodes give 16 rows. A node shared by both cubes gets a row in each, so the
// rows follow elements and not mesh nodes.
TEST(Contour, ElementNodeStepsFillOneRowPerElementNode) {
    Fixture f;
    zq::ContourData* c = f.start(1, false);  // element nodes need no node lists
    ASSERT_NE(c, nullptr);
    std::vector<float> enstrain(24 * 16), enstress(12 * 16);
    // A contour started with gflag 1 takes steps of mode 1 as well as mode 2; mode 0 is refused
    // for these methods in the next test.
    ASSERT_EQ(f.step(c, ZQB_CONTOUR_ELEMENTNODE_STRAIN, enstrain, 1), ZQB_OK);
    ASSERT_EQ(f.step(c, ZQB_CONTOUR_ELEMENTNODE_STRESS, enstress, 2), ZQB_OK);
    for (int r = 0; r < 16; ++r) {
        expect_stretch_strain(&enstrain[24 * static_cast<size_t>(r)], "element node");
        expect_stretch_stress(&enstress[12 * static_cast<size_t>(r)], "element node");
    }
    zqb_postslv_contour_end(c);
}

TEST(Contour, StepsThatDoNotMatchTheContourAreRefused) {
    Fixture f;
    // Started without node lists, so it refuses node values but can still give element values.
    zq::ContourData* nodes = f.start(0, false);
    // Has its node lists, so when it refuses an element strain the cause is its gflag and not a
    // lack of lists.
    zq::ContourData* element_nodes = f.start(1);
    // Created from the same mesh and properties, so its content matches; the refusal rests on
    // which part it is.
    zq::IPartBase_new* other = nullptr;
    ASSERT_EQ(f.cubes.mesh.create(f.tables.properties, &other), ZQB_OK);
    // big holds 384 floats, enough for the largest result (16 rows of 24), so its size never
    // causes a refusal. short_elements is one float short of its 24; short_nodes has 287 where
    // element-node strains need 384.
    std::vector<float> big(24 * 16), short_nodes(24 * 12 - 1), short_elements(12 * 2 - 1);
    const struct {
        const char* what;
        zq::ContourData* contour;
        int32_t method, mode;
        std::vector<float>* out;
        zq::IPartBase_new* part;
        int64_t nRC;
        std::u16string name;
    } cases[] = {
        {"node values without node lists", nodes, ZQB_CONTOUR_NODE_STRESS, 0, &big, nullptr, 36, u"contour"},
        {"element-node values of a node contour", nodes, ZQB_CONTOUR_ELEMENTNODE_STRAIN, 1, &big, nullptr, 36,
         u"contour"},
        {"node values of an element-node contour", element_nodes, ZQB_CONTOUR_ELEMENT_STRAIN, 0, &big, nullptr, 36,
         u"contour"},
        {"element-node values with mode 0", element_nodes, ZQB_CONTOUR_ELEMENTNODE_STRESS, 0, &big, nullptr, 36,
         u"gflag"},
        {"another mesh than the contour's", nodes, ZQB_CONTOUR_ELEMENT_STRAIN, 0, &big, other, 36, u"part"},
        {"a method outside the table", nodes, 6, 0, &big, nullptr, 36, u"method"},
        {"short positions", nodes, ZQB_CONTOUR_ELEMENT_STRAIN, 0, &big, nullptr, 35, u"pRC"},
        {"short element stresses", nodes, ZQB_CONTOUR_ELEMENT_STRESS, 0, &short_elements, nullptr, 36, u"estress"},
        {"short element-node strains", element_nodes, ZQB_CONTOUR_ELEMENTNODE_STRAIN, 1, &short_nodes, nullptr, 36,
         u"enstrain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::u16string text;
        // A null part in a case falls back to the fixture's own part inside step.
        EXPECT_EQ(f.step(c.contour, c.method, *c.out, c.mode, &text, c.part, c.nRC), ZQB_BAD_ARGUMENT);
        EXPECT_EQ(text, c.name);
    }
    // Element values need no node lists.
    EXPECT_EQ(f.step(nodes, ZQB_CONTOUR_ELEMENT_STRAIN, big), ZQB_OK);
    // Both contours are ended before any part is destroyed.
    zqb_postslv_contour_end(nodes);
    zqb_postslv_contour_end(element_nodes);
    zqb_postslv_part_destroy(other);
}

TEST(Contour, StartRefusesShortArraysAndBadLists) {
    Fixture f;
    std::u16string text;
    zq::ContourData* c = nullptr;
    const std::vector<uint32_t> counts = f.counts();
    std::vector<uint32_t> entries = f.entries();
    // entries is captured by reference, so the entry changed further down reaches the last call.
    // The valid lengths are 36, 9 and 12, and each of the first three calls is one short in a
    // single place.
    auto start = [&](int64_t nRI, int64_t nAfI, int64_t nlists) {
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_contour_start(st, f.part, f.tables.properties, f.tables.materials, f.cubes.X.data(),
                                                 nRI, f.zeros.data(), 36, f.af, nAfI, 0, counts.data(), nlists,
                                                 entries.data(), static_cast<int64_t>(entries.size()), &c);
            },
            &text);
    };
    EXPECT_EQ(start(35, 9, 12), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"RI");
    EXPECT_EQ(start(36, 8, 12), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"pAfI");
    EXPECT_EQ(start(36, 9, 11), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"pPart.ElementsFromNode");
    // Node 0 lies in one cube and has one entry, so position 1 is the first entry of node 1. The
    // mesh has elements 0 and 1 only, and the refusal names the node, not the position in the flat
    // array.
    entries[1] = 2;  // node 1 lists an element that does not exist
    EXPECT_EQ(start(36, 9, 12), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"pPart.ElementsFromNode[1]");
    EXPECT_EQ(c, nullptr);
}

// Keeps a reference to the fixture, which has to outlive it.
struct PlotCall {
    Fixture& f;
    std::vector<double> pRC, pEC, pRI, pEI;
    // The rows of the visited elements in visiting order (kernel order of each element).
    PlotCall(Fixture& fx, const std::vector<int>& elements) : f(fx) {
        for (int e : elements)
            for (uint32_t k = 0; k < 8; ++k) {
                // Element e has its 8 node rows from position 8e on. Rows are appended per visit,
                // so nodes common to both cubes occur twice: elements 0 and 1 give 16 rows, or 48
                // coordinates, not 36.
                const uint32_t row = f.cubes.mesh.connectivity[8 * static_cast<size_t>(e) + k];
                for (int c = 0; c < 3; ++c) {
                    pRC.push_back(f.x[3 * row + static_cast<uint32_t>(c)]);
                    pRI.push_back(f.cubes.X[3 * row + static_cast<uint32_t>(c)]);
                }
            }
        pEC.assign(pRC.size(), 0.0);
        pEI = pEC;
    }
    // In the calls below quantity 1 is strain and 2 is stress, entity 0 is an element and 1 a
    // node, and id is the host's identifier, not an index. drop shortens only the stated length of
    // pRC.
    int32_t run(int32_t quantity, int32_t entity, int32_t id, double* out, int64_t nout, std::u16string* text,
                int64_t drop = 0) {
        return Call(
            [&](ZqbStatus* st) {
                return zqb_postslv_plot(st, f.part, f.tables.properties, f.tables.materials, quantity, entity,
                                        pRC.data(), static_cast<int64_t>(pRC.size()) - drop, pEC.data(),
                                        static_cast<int64_t>(pEC.size()), f.af, 9, pRI.data(),
                                        static_cast<int64_t>(pRI.size()), pEI.data(), static_cast<int64_t>(pEI.size()),
                                        f.af, 9, 0, id, out, nout);
            },
            text);
    }
};

TEST(Plot, NodeAndElementValuesFromTheRowsTheyVisit) {
    Fixture f;
    std::u16string text;
    PlotCall both(f, {0, 1});  // node 1 (identifier 101) is in both cubes
    double strain[12] = {}, stress[6] = {};
    // Reset here so that the count covers this plot alone and not the set-up before it.
    f.cubes.mesh.lookups = 0;
    ASSERT_EQ(both.run(1, 1, 101, strain, 12, &text), ZQB_OK);
    for (int c = 0; c < 12; ++c) EXPECT_NEAR(strain[c], c == 0 ? kEps : 0.0, 1e-9) << c;
    EXPECT_EQ(f.cubes.mesh.lookups, 3);  // node, count, list: once, shared with the plot
    // Element 501 is the second cube, so only that cube's 8 rows are passed; rows of the first
    // would be read as its own.
    PlotCall second(f, {1});
    ASSERT_EQ(second.run(2, 0, 501, stress, 6, &text), ZQB_OK);
    const double s[6] = {240 * kEps, 80 * kEps, 80 * kEps, 0, 0, 0};
    // Plots write doubles, so the stresses are held to 1e-9 here against 1e-6 for the float rows
    // of a contour.
    for (int c = 0; c < 6; ++c) EXPECT_NEAR(stress[c], s[c], 1e-9) << c;
}

TEST(Plot, ShortArraysAndBadArgumentsAreRefused) {
    Fixture f;
    std::u16string text;
    // Holds 8 rows, 24 coordinates, which is just enough for element 500.
    PlotCall one(f, {0});
    double out[12] = {};
    EXPECT_EQ(one.run(1, 1, 101, out, 12, &text), ZQB_BAD_ARGUMENT);  // node 1 needs both cubes' rows
    EXPECT_EQ(text, u"pRC");
    // States 23 of the 24 coordinates that the element needs.
    EXPECT_EQ(one.run(1, 0, 500, out, 12, &text, 1), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"pRC");
    EXPECT_EQ(one.run(1, 0, 500, out, 11, &text), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"strain");
    EXPECT_EQ(one.run(3, 0, 500, out, 12, &text), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"quantity");
    EXPECT_EQ(one.run(1, 2, 500, out, 12, &text), ZQB_BAD_ARGUMENT);
    EXPECT_EQ(text, u"entity");
    // An unknown identifier visits nothing: no rows needed, zeros out.
    PlotCall none(f, {});
    // Set to a non-zero value so that the check below proves zeros are written and not merely left
    // over.
    out[0] = 5;
    EXPECT_EQ(none.run(1, 0, 999, out, 12, &text), ZQB_OK);
    EXPECT_EQ(out[0], 0.0);
    // A failing host lookup stops the plot.
    f.cubes.mesh.fail_lookups = true;
    EXPECT_EQ(one.run(1, 0, 500, out, 12, &text), ZQB_NATIVE_EXCEPTION);
}

}  // namespace
