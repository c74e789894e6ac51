// Tests of the RDF mesh through the flat functions: nodes in the road's
// reference system and scale, triangles, array sizes, node and element line
// errors, the quad and Z-offset warnings, and the refused U/V-grid requests.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "rdf_test_files.h"

namespace {

using roadtest::Edit;
using roadtest::kSmallRoad;
using roadtest::MessageCapture;
using roadtest::TempDir;

// Passed as the last two arguments of the U/V-grid requests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An RDF road opened through kxRoadOpen, closed at the end.
struct RdfRoad {
    // The result of opening is kept and not checked here, so a test has to assert code before it
    // calls Mesh, which sizes its arrays from info.
    explicit RdfRoad(const std::string& text, double scale = 1.0) {
        path = dir.Write("road.rdf", text);
        code = kxRoadOpen(path.c_str(), scale, &handle, &info);
    }
    // The body of a destructor runs before the members are destroyed, so the road is closed while
    // dir and path still exist.
    ~RdfRoad() { kxRoadClose(handle); }
    // The mesh into arrays of the road's sizes (plus one sentinel each).
    int Mesh(bool withCount = false, bool quad = false, double* deltaZ = nullptr, double target = 0.0) {
        // assign refills the whole array on each call, so values of an earlier Mesh call cannot
        // make a later check pass.
        xyz.assign(3 * info.defaultPointCount + 1, -7.0);
        // A triangle takes 3 ints, or 4 with its leading count. The small road's two triangles
        // give 6 + 1 or 8 + 1 entries.
        conn.assign((withCount ? 4 : 3) * info.defaultTriaCount + 1, -7);
        // The sizes passed leave out the sentinels, so a reader that keeps to them never touches
        // the last entry of either array.
        return kxRoadGetRoadMesh(handle, info.defaultPointCount, xyz.data(), deltaZ, conn.size() - 1,
                                 conn.data(), target, quad, withCount);
    }
    // Declared first, so it is built before the constructor body writes the file and destroyed
    // after the other members.
    TempDir dir;
    std::string path;
    KX::IBase* handle = nullptr;
    KX::Road::RoadInfo info;
    int code = -99;
    std::vector<double> xyz;
    std::vector<int> conn;
};

// xyz must hold one entry more than expected: the entry after the last coordinate has to be the
// untouched -7 sentinel. The tolerance allows for rounding in the rotation and scaling.
void ExpectPoints(const std::vector<double>& xyz, const std::vector<double>& expected) {
    for (size_t k = 0; k < expected.size(); ++k) EXPECT_NEAR(xyz[k], expected[k], 1e-12) << k;
    EXPECT_EQ(xyz[expected.size()], -7.0);
}

TEST(RdfMesh, SmallRoadNodesAndTriangles) {
    RdfRoad road(kSmallRoad);
    ASSERT_EQ(road.code, 0);
    MessageCapture messages;
    ASSERT_EQ(road.Mesh(), 0);
    ExpectPoints(road.xyz, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5});
    EXPECT_EQ(road.conn, (std::vector<int>{0, 1, 2, 3, 2, 1, -7}));
    ASSERT_EQ(road.Mesh(true), 0);
    EXPECT_EQ(road.conn, (std::vector<int>{3, 0, 1, 2, 3, 3, 2, 1, -7}));
    EXPECT_TRUE(messages.All().empty());
    // The same again: the reader keeps the file's lines.
    std::filesystem::remove(road.path);
    ASSERT_EQ(road.Mesh(), 0);
    EXPECT_EQ(road.conn, (std::vector<int>{0, 1, 2, 3, 2, 1, -7}));
}

TEST(RdfMesh, OffsetRotationUnitsAndScale) {
    // The table has to be loaded before the roads are opened, since opening is what turns the unit
    // names into factors.
    roadtest::LoadTestUnits();
    const std::string refsys = "[REFSYS]\nOFFSET = 10 0 0\nROTATION_ANGLE_XY_PLANE = 90\n[NODES]";
    // (x, y, z) rotated by 90 degrees about Z is (-y, x, z); then + (10, 0, 0); then x 2.
    RdfRoad turned(Edit(kSmallRoad, "[NODES]", refsys), 2.0);
    ASSERT_EQ(turned.code, 0);
    ASSERT_EQ(turned.Mesh(), 0);
    // Node 4 shows the order of the steps: (1, 1, 0.5) turns to (-1, 1, 0.5), moves to (9, 1, 0.5)
    // and scales to (18, 2, 1). Scaling before the move would give x = 8.
    ExpectPoints(turned.xyz, {20, 0, 0, 20, 2, 0, 18, 0, 0, 18, 2, 1});

    // Millimetres and radians: rotation 0.5 rad, offset (1, 2, 3) mm, scale 3.
    const std::string offset = "[OFFSET]\nX = 1\nY = 2\nZ = 3\nROTATION_ANGLE_XY_PLANE = 0.5\n[NODES]";
    // The innermost edit changes the length unit, the next the angle unit, and the outermost adds
    // the section.
    RdfRoad mm(Edit(Edit(Edit(kSmallRoad, "'meter'", "'mm'"), "'deg'", "'rad'"), "[NODES]", offset), 3.0);
    ASSERT_EQ(mm.code, 0);
    ASSERT_EQ(mm.Mesh(), 0);
    // f joins the unit factor and the scale. It applies to the offset as well, as the offset is
    // written in the file's unit: node 1 at the origin lands on (1, 2, 3) * 0.003.
    const double c = std::cos(0.5), s = std::sin(0.5), f = 0.001 * 3.0;
    std::vector<double> expected;
    for (const auto& [x, y, z] : {std::tuple{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.5}}) {
        expected.push_back((c * x - s * y + 1) * f);
        expected.push_back((s * x + c * y + 2) * f);
        expected.push_back((z + 3) * f);
    }
    ExpectPoints(mm.xyz, expected);
}

// In the first row both sizes are too small, yet only the point size is reported, so the points
// are checked before the connectivity. The road needs 4 points and 2 * 3 = 6 ints, or 8 with
// counts.
TEST(RdfMesh, ArraySizesAreCheckedPointsFirst) {
    RdfRoad road(kSmallRoad);
    // The arrays can hold the largest mesh asked for here, 12 coordinates and 8 ints. Only the
    // sizes told to the reader are too small.
    std::vector<double> xyz(12, -7.0);
    std::vector<int> conn(8, -7);
    struct Case {
        size_t points, ints;
        bool withCount;
        int code;
        std::string message;
    } cases[] = {
        {3, 5, false, 6,
         "kxRoadFindNumUV -> RDFReader::GetDefaultMeshInformation : nMeshPointsSize<3> is smaller than "
         "actual mesh point counts<4>.\n"},
        {4, 5, false, 6,
         "kxRoadFindNumUV -> RDFReader::GetDefaultMeshInformation : nElementArraySize<5> is smaller than "
         "actual mesh connectivity array size<6>.\n"},
        {4, 7, true, 6,
         "kxRoadFindNumUV -> RDFReader::GetDefaultMeshInformation : nElementArraySize<7> is smaller than "
         "actual mesh connectivity array size<8>.\n"},
        {4, 6, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        MessageCapture messages;
        // The height offsets are null in all these calls, and the last row still succeeds, so that
        // array is optional, unlike the other two.
        EXPECT_EQ(kxRoadGetRoadMesh(road.handle, c.points, xyz.data(), nullptr, c.ints, conn.data(), 0.0,
                                    false, c.withCount),
                  c.code);
        // Joined puts a bar after each message, so this comparison also fails on an extra message.
        EXPECT_EQ(messages.Joined(), c.message.empty() ? "" : c.message + "|");
        if (c.code != 0) {
            EXPECT_EQ(xyz[0], -7.0);  // nothing written
        }
    }
    MessageCapture messages;
    // The sizes are large enough here, so the result 1 comes from the null array. One array is
    // null in each call, and the messages name which.
    EXPECT_EQ(kxRoadGetRoadMesh(road.handle, 4, xyz.data(), nullptr, 8, nullptr, 0.0, false, false), 1);
    EXPECT_EQ(kxRoadGetRoadMesh(road.handle, 4, nullptr, nullptr, 8, conn.data(), 0.0, false, false), 1);
    EXPECT_EQ(messages.Joined(),
              "kxRoadFindNumUV -> RDFReader::GetMeshInformation : argument <parnMeshConnectivities> is "
              "NULL.\n|kxRoadFindNumUV -> RDFReader::GetMeshInformation : argument <parvecMeshPoints> is "
              "NULL.\n|");
}

// Requests that this format cannot meet are reported but do not fail: the call returns 0 with the
// plain triangle mesh. Unlike the errors, these messages carry no calling function's name in front
// and no line break at the end.
TEST(RdfMesh, QuadsComeBackAsTrianglesAndHeightOffsetsAreLeftAlone) {
    RdfRoad road(kSmallRoad);
    MessageCapture messages;
    ASSERT_EQ(road.Mesh(false, true), 0);
    EXPECT_EQ(road.conn, (std::vector<int>{0, 1, 2, 3, 2, 1, -7}));
    // A single message also shows that a null offset array and a target distance of 0 are passed
    // over in silence.
    ASSERT_EQ(messages.All().size(), 1u);
    EXPECT_EQ(messages.All()[0].level, 2);
    EXPECT_EQ(messages.All()[0].text,
              "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support quad element.");
    // Clearing lets the messages of the second call be counted from index 0 again.
    messages.Clear();
    // One offset per node. The reader must leave the -3 in place and not fill in zeros.
    std::vector<double> dz(4, -3.0);
    // An offset array and a non-zero target distance each bring their own message, with levels 2
    // and 4, in that order.
    ASSERT_EQ(road.Mesh(false, false, dz.data(), 0.5), 0);
    EXPECT_EQ(dz, std::vector<double>(4, -3.0));
    ASSERT_EQ(messages.All().size(), 2u);
    EXPECT_EQ(messages.All()[0].level, 2);
    EXPECT_EQ(messages.All()[0].text,
              "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support Z offset value.");
    EXPECT_EQ(messages.All()[1].level, 4);
    EXPECT_EQ(messages.All()[1].text,
              "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support target node distance.");
}

TEST(RdfMesh, NodeAndElementLineErrors) {
    const std::string& r = kSmallRoad;
    struct Case {
        const char* what;
        std::string text;
        int code;
        const char* message;  // after "kxRoadFindNumUV -> " (null: not checked)
    } cases[] = {
        {"nodes 1, 2, 4", Edit(r, "3 0.0 1.0", "4 0.0 1.0"), 157,
         "ReadSingleNode : Index of node is not sequential or does not start with 1.\n\t Index : 4"},
        {"starting at 0", Edit(r, "1 0.0 0.0 0.0", "0 0.0 0.0 0.0"), 157, nullptr},
        {"a node number beyond int", Edit(r, "3 0.0 1.0", "0099999999999 0.0 1.0"), 157,
         "ReadSingleNode : Index of node is not sequential or does not start with 1.\n\t Index : 99999999999"},
        {"five nodes, four lines", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 5"), 158,
         "ReadSingleNode : Node witn index 5 is not found."},
        {"node coordinate beyond double", Edit(r, "1 0.0 0.0 0.0", "1 1.0e999 0.0 0.0"), 155, nullptr},
        {"three triangles, two lines", Edit(r, "NUMBER_OF_ELEMENTS = 2", "NUMBER_OF_ELEMENTS = 3"), 160,
         "ReadSingleNode : Node witn index 3 is not found."},
        {"element node 0", Edit(r, "1 2 3 1.0", "0 1 2"), 160, "ReadSingleNode : Node witn index 0 is not found."},
        {"element node past the nodes", Edit(r, "4 3 2 0.8", "4 3 5"), 160,
         "ReadSingleNode : Node witn index 5 is not found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RdfRoad road(c.text);
        // Opening succeeds even with these faults, because it does not read the node and element
        // lines.
        ASSERT_EQ(road.code, 0);
        MessageCapture messages;
        EXPECT_EQ(road.Mesh(), c.code);
        // An assertion, because the next check reads the first message.
        ASSERT_EQ(messages.All().size(), 1u);
        if (c.message) {
            EXPECT_EQ(messages.All()[0].text, std::string("kxRoadFindNumUV -> ") + c.message + "\n");
        }
    }
    // The nodes section last in the file: node 5 is still missing.
    const std::string elementsFirst =
        "[MDI_HEADER]\nFILE_FORMAT = 'ASCII'\n[MODEL]\nMETHOD = '3D'\n[ELEMENTS]\nNUMBER_OF_ELEMENTS = 1\n"
        "1 2 3\n[NODES]\nNUMBER_OF_NODES = 5\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 1 1 1\n";
    // In the table's five-node case another section follows the nodes. Here the search for node 5
    // reaches the end of the file and has to give the same code.
    RdfRoad last(elementsFirst);
    ASSERT_EQ(last.code, 0);
    MessageCapture messages;
    EXPECT_EQ(last.Mesh(), 158);
    // Nodes and triangles before the failing one are written.
    EXPECT_EQ(last.xyz[3 * 3 + 2], 1.0);
}

// An empty line, a comment, a line of blanks and plain text between two nodes do not count as
// nodes. A line that starts with the wrong number is different: it gives 157.
TEST(RdfMesh, LinesBetweenNodesAndElementsAreSkipped) {
    std::string text = Edit(kSmallRoad, "2 1.0 0.0 0.0\n", "2 1.0 0.0 0.0\n\n$ comment\n  \nnot a node\n");
    text = Edit(text, "4 3 2 0.8", "$ between\n4 3 2 0.8");
    RdfRoad road(text);
    ASSERT_EQ(road.code, 0);
    ASSERT_EQ(road.Mesh(), 0);
    ExpectPoints(road.xyz, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0.5});
    // The comment between the two element lines neither shifts nor replaces the second triangle.
    EXPECT_EQ(road.conn, (std::vector<int>{0, 1, 2, 3, 2, 1, -7}));
}

TEST(RdfMesh, UVGridRequestsGive161) {
    RdfRoad road(kSmallRoad);
    MessageCapture messages;
    size_t nU = 0, nV = 0;
    // Room for the 4 points requested below.
    double xyz[12];
    // The handle and the two count outputs are valid, so 161 is the answer of the format itself to
    // a request for a U/V grid.
    EXPECT_EQ(kxRoadFindNumUV(road.handle, 1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN), 161);
    EXPECT_EQ(kxRoadGetRoadUVPoints(road.handle, 4, xyz, nullptr, &nU, &nV, 1.0, kNaN, kNaN), 161);
    EXPECT_EQ(messages.Joined(),
              "kxRoadFindNumUV -> RDFReader::FindNumberOfUV : FindNumberOfUV is not supported with RDF 3D "
              "format.\n|kxRoadFindNumUV -> RDFReader::GetUVNodes : GetUVNodes is not supported with RDF 3D "
              "format.\n|");
}

}  // namespace
