// Tests of the mesh adapter: the host element kinds, the snapshot in the
// interface fields, the checks of the host's tables (each refused with the
// member it names, callbacks not taken), and the live lookups.
#include "native/interface_part.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace {

using namespace bridge_test;

// Code 0 is ambiguous: it is the regular code of host value 1 and also the answer for values
// without a row.
TEST(ElementKinds, HostValuesConvertByTheTable) {
    // Host value -> code; 16 and values past 17 have no row and convert to 0.
    const int32_t expected[][2] = {{0, 17}, {1, 0},  {2, 1},   {3, 2},   {4, 3},  {5, 4},  {6, 5},
                                   {7, 6},  {8, 7},  {9, 8},   {10, 18}, {11, 19}, {12, 11}, {13, 12},
                                   {14, 9}, {15, 10}, {16, 0}, {17, 21}, {18, 0}, {99, 0}, {-1, 0}};
    // The mesh stays empty, since the conversion needs an adapter but no elements.
    HostMesh host;
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    ASSERT_EQ(host.create(tables.properties, &part), ZQB_OK);
    // create hands back the base type, and the conversion is called on the adapter itself. The
    // cast also proves which class was created.
    auto* adapter = dynamic_cast<zq::InterfacePart*>(part);
    ASSERT_NE(adapter, nullptr);
    for (const auto& [host_value, code] : expected) {
        SCOPED_TRACE(host_value);
        EXPECT_EQ(adapter->ConvertElementType(host_value), code);
    }
    zqb_postslv_part_destroy(part);
    // Destroying the part gives the host's callbacks back exactly once.
    EXPECT_EQ(host.releases, 1);
}

TEST(ElementKinds, NodeCountsOfTheConvertedCodes) {
    // Line2 2, Tri3 3, Quad8 8, Tet10 10, Hex20 20, Wedge15 15, Pyramid13 13; 21 any count.
    EXPECT_EQ(zq::element_kind_nodes(zq::Line2), 2);
    EXPECT_EQ(zq::element_kind_nodes(zq::Tri3), 3);
    EXPECT_EQ(zq::element_kind_nodes(zq::Quad8), 8);
    EXPECT_EQ(zq::element_kind_nodes(zq::Tet10), 10);
    EXPECT_EQ(zq::element_kind_nodes(zq::Hex20), 20);
    EXPECT_EQ(zq::element_kind_nodes(zq::Wedge15), 15);
    EXPECT_EQ(zq::element_kind_nodes(zq::Pyramid13), 13);
    // Host value 17 converts to code 21. The -1 means that there is no fixed count to hold an
    // element's node list against.
    EXPECT_EQ(zq::element_kind_nodes(static_cast<zq::APIElementType>(21)), -1);
}

TEST(InterfacePart, SnapshotFillsTheInterfaceFields) {
    TwoCubes cubes;
    // Set before create, because the identifiers are copied into the part at that point.
    cubes.mesh.node_ids[3] = -7;  // identifiers need not follow the rows
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    ASSERT_EQ(cubes.mesh.create(tables.properties, &part), ZQB_OK);
    // Two cubes of eight nodes share four: 8 + 8 - 4 = 12 nodes. The connectivity lists the shared
    // ones once per cube, hence 16 entries.
    EXPECT_EQ(part->nnode, 12);
    EXPECT_EQ(part->nelem, 2);
    EXPECT_EQ(part->nnode_elem, 16);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(part->idx_node[i], i);
        EXPECT_EQ(part->id_node[i], cubes.mesh.node_ids[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(part->id_elem[1], 501);
    EXPECT_EQ(part->type_elem[0], zq::Hex8);
    // Element 1 starts where the eight nodes of element 0 end.
    EXPECT_EQ(part->start_elem[1], 8);
    EXPECT_EQ(part->prop_elem[1], 0);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(part->node_elem[k], static_cast<int32_t>(cubes.mesh.connectivity[k]));
    zqb_postslv_part_destroy(part);
}

// A mesh without nodes or elements is accepted, not refused, which the conversion test above
// relies on.
TEST(InterfacePart, EmptyMeshHasNoArrays) {
    HostMesh host;
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    ASSERT_EQ(host.create(tables.properties, &part), ZQB_OK);
    EXPECT_EQ(part->nnode, 0);
    EXPECT_EQ(part->nelem, 0);
    EXPECT_EQ(part->nnode_elem, 0);
    zqb_postslv_part_destroy(part);
}

TEST(InterfacePart, InconsistentHostTablesAreRefusedByName) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*spoil)(HostMesh&);
        std::u16string name;
    };
    // The name tells where the check noticed the fault. With a total of 17, the lists end at 16
    // and only the total can be blamed; with 15, the list of element 1 runs from 8 to 16 and
    // passes the total, so that element is named. Rows run from 0 to 11, so node row 12 is the
    // first one refused.
    const Case cases[] = {
        {"start index past the running position", [](HostMesh& m) { m.starts[1] = 9; },
         u"part.ElementStartIndexes[1]"},
        {"fewer start indexes than elements", [](HostMesh& m) { m.starts.pop_back(); }, u"part.ElementStartIndexes"},
        {"a Hex8 listing seven nodes",
         [](HostMesh& m) {
             // All three values shrink together so that the lists still add up, 8 + 7 = 15. The
             // seven nodes of a Hex8 are then the only fault left.
             m.node_counts[1] = 7;
             m.connectivity.pop_back();
             m.element_nodes = 15;
         },
         u"part.ElementNodes(1)"},
        {"lists adding up to less than ElementsNodeCount", [](HostMesh& m) { m.element_nodes = 17; },
         u"part.ElementsNodeCount"},
        {"lists adding up to more than ElementsNodeCount", [](HostMesh& m) { m.element_nodes = 15; },
         u"part.ElementNodes(1)"},
        {"a node row past the nodes", [](HostMesh& m) { m.connectivity[3] = 12; }, u"part.ElementNodes(0)"},
        {"a property index past the array", [](HostMesh& m) { m.props[1] = 1; }, u"part.UserProperty(0, 1)"},
        {"a negative property index", [](HostMesh& m) { m.props[0] = -1; }, u"part.UserProperty(0, 0)"},
        {"a host type with a node count of its own", [](HostMesh& m) { m.host_types[0] = kHostTet4; },
         u"part.ElementNodes(0)"},
    };
    Tables tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each case, or the spoiled tables would pile up.
        TwoCubes cubes;
        c.spoil(cubes.mesh);
        // A junk value that is never dereferenced: the null check below proves that create clears
        // the output on refusal.
        zq::IPartBase_new* part = reinterpret_cast<zq::IPartBase_new*>(1);
        std::u16string text;
        EXPECT_EQ(cubes.mesh.create(tables.properties, &part, &text), ZQB_BAD_ARGUMENT);
        EXPECT_EQ(text, c.name);
        EXPECT_EQ(part, nullptr);
        EXPECT_EQ(cubes.mesh.releases, 0);  // a refused adapter does not take the callbacks
    }
}

TEST(InterfacePart, LookupsReturnTheHostsAnswersAsSigned) {
    TwoCubes cubes;
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    ASSERT_EQ(cubes.mesh.create(tables.properties, &part), ZQB_OK);
    EXPECT_EQ(part->GetNodeFromID(105), 5);
    EXPECT_EQ(part->GetNodeFromID(99), -1);  // the host's 0xFFFFFFFF
    EXPECT_EQ(part->GetElementFromID(501), 1);
    EXPECT_EQ(part->GetNumElementsFromNode(1), 2);
    // Set after create, yet it takes effect, because lookups ask the host each time instead of
    // reading the snapshot.
    cubes.mesh.fail_lookups = true;
    EXPECT_THROW(part->GetNodeFromID(105), zq::HostLookupFailed);
    // A failed lookup leaves the part intact, and it is destroyed as usual.
    zqb_postslv_part_destroy(part);
}

TEST(InterfacePart, ElementsFromNodeResizesOnlyForAnotherCount) {
    TwoCubes cubes;
    Tables tables;
    zq::IPartBase_new* part = nullptr;
    ASSERT_EQ(cubes.mesh.create(tables.properties, &part), ZQB_OK);
    // Node 1 belongs to two elements, so a list of size 2 already fits and must keep its storage.
    zq::vector<int32_t> list(2);
    int32_t* kept = list.data;
    part->GetElementsFromNode(1, list);  // node 1 is in both cubes
    EXPECT_EQ(list.data, kept);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 1);
    part->GetElementsFromNode(0, list);  // only in cube 0
    EXPECT_EQ(list.size, 1);
    EXPECT_EQ(list[0], 0);
    // Changed after create, and the next lookup sees it: no elements gives a list of size 0, not
    // an error.
    cubes.mesh.elements_of_node[0].clear();
    part->GetElementsFromNode(0, list);
    EXPECT_EQ(list.size, 0);
    zqb_postslv_part_destroy(part);
}

// Both adapters come from the same mesh, so the serial belongs to the adapter and not to the
// host's data. Each one also releases the callbacks once, which makes two.
TEST(InterfacePart, EveryAdapterHasItsOwnSerial) {
    TwoCubes cubes;
    Tables tables;
    zq::IPartBase_new *a = nullptr, *b = nullptr;
    ASSERT_EQ(cubes.mesh.create(tables.properties, &a), ZQB_OK);
    ASSERT_EQ(cubes.mesh.create(tables.properties, &b), ZQB_OK);
    EXPECT_NE(dynamic_cast<zq::InterfacePart*>(a)->serial(), dynamic_cast<zq::InterfacePart*>(b)->serial());
    zqb_postslv_part_destroy(a);
    zqb_postslv_part_destroy(b);
    EXPECT_EQ(cubes.mesh.releases, 2);
}

}  // namespace
