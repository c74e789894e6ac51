// Tests of the RDF file parser: every open error code with its message, line
// ends, key and value forms, units, reference system and offset, and the
// model check that runs before a reader is made.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "KXRoadReader/KXRoadReader.h"
#include "framework/road_exceptions.h"
#include "rdf/rdf_reader.h"
#include "rdf_test_files.h"

namespace {

using roadtest::Edit;
using roadtest::kSmallRoad;
using roadtest::MessageCapture;
using roadtest::TempDir;

// One malformed file. what names the row in a failure report, and a null message means that the
// code alone is compared.
struct OpenCase {
    const char* what;
    std::string text;
    int code;
    const char* message;  // after "kxRoadOpen -> " (null: not checked)
};

// Each text is the valid small road with a single edit, apart from the first, so the code can be
// traced to one cause. A value of the wrong kind differs from a missing key: METHOD = 3 is a
// number where text is needed and gives 154, while METHOD = 3D is neither number nor quoted text,
// so the line is no key line and gives 153. A key is searched for in its own section only. Fewer
// than 3 nodes or fewer than 1 element gives 159.
TEST(RdfOpen, ErrorCodesOfMalformedFiles) {
    const std::string& r = kSmallRoad;
    const OpenCase cases[] = {
        {"one line without a break", "[MDI_HEADER] FILE_FORMAT = 'ASCII'", 151,
         "CheckHeaderBlock : Only 'ASCII' Format can be used."},
        {"format in lower case", Edit(r, "'ASCII'", "'ascii'"), 151,
         "CheckHeaderBlock : Only 'ASCII' Format can be used."},
        {"no MODEL section", Edit(r, "[MODEL]", "[MODELS]"), 151, nullptr},
        {"format unquoted", Edit(r, "'ASCII'", "ASCII"), 152,
         "CheckHeaderBlock : FILE_FORMAT command not found."},
        {"no MDI_HEADER", Edit(r, "[MDI_HEADER]", "[HEADER]"), 152, nullptr},
        {"header in lower case", Edit(r, "[MDI_HEADER]", "[mdi_header]"), 152, nullptr},
        {"no NODES", Edit(r, "[NODES]", "[POINTS]"), 152, nullptr},
        {"no ELEMENTS", Edit(r, "[ELEMENTS]", "[TRIANGLES]"), 152, nullptr},
        {"no METHOD", Edit(r, "METHOD = '3D'", "MESH = '3D'"), 153, "FindValue : Key <METHOD> is not found."},
        {"method unquoted is no key line", Edit(r, "METHOD = '3D'", "METHOD = 3D"), 153, nullptr},
        {"METHOD in the next section", Edit(r, "METHOD = '3D'\n[NODES]\n", "[NODES]\nMETHOD = '3D'\n"),
         153, nullptr},
        {"no node count", Edit(r, "NUMBER_OF_NODES = 4", "NODE_COUNT = 4"), 153,
         "FindValue : Key <NUMBER_OF_NODES> is not found."},
        {"format a number", Edit(r, "'ASCII'", "5"), 154,
         "FindValue : Value <5> for key <FILE_FORMAT> is invalid."},
        {"method a number", Edit(r, "'3D'", "3"), 154, nullptr},
        {"node count a string", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 'four'"), 155,
         "FindValue : Value <'four'> for key <NUMBER_OF_NODES> is invalid."},
        {"node count three numbers", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 4 4 4"), 155, nullptr},
        {"node count beyond int", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 3000000000"), 155, nullptr},
        {"unknown length unit", Edit(r, "'meter'", "'furlong'"), 155,
         "FindValue : Value <furlong> for key <LENGTH> is invalid."},
        {"method 2D", Edit(r, "'3D'", "'2D'"), 156,
         "CheckModelType : Model method is <2D>, only '3D' mothod is supported."},
        {"method 3d", Edit(r, "'3D'", "'3d'"), 156, nullptr},
        {"two nodes", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 2"), 159,
         "Invalid RDF file.\n\tNumber of node    : 2\n\tNumber of element : 2"},
        {"negative node count", Edit(r, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = -5"), 159,
         "Invalid RDF file.\n\tNumber of node    : -5\n\tNumber of element : 2"},
        {"no elements", Edit(r, "NUMBER_OF_ELEMENTS = 2", "NUMBER_OF_ELEMENTS = 0"), 159, nullptr},
        {"negative element count", Edit(r, "NUMBER_OF_ELEMENTS = 2", "NUMBER_OF_ELEMENTS = -1"), 159, nullptr},
        {"NODES twice", r + "[NODES]\nNUMBER_OF_NODES = 3\n", 162,
         "CheckHeaderBlock : Section <NODES> is duplicated."},
    };
    TempDir dir;
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].what);
        // The row number in the name gives each text its own file in the shared directory.
        const std::string path = dir.Write("road" + std::to_string(k) + ".rdf", cases[k].text);
        MessageCapture messages;
        KX::IBase* handle = nullptr;
        EXPECT_EQ(kxRoadOpen(path.c_str(), 1.0, &handle, nullptr), cases[k].code);
        // A failed open must leave the handle null, so a caller has nothing to close.
        EXPECT_EQ(handle, nullptr);
        // One failure gives exactly one message. The assertion also guards the access to the first
        // message below.
        ASSERT_EQ(messages.All().size(), 1u);
        if (cases[k].message) {
            EXPECT_EQ(messages.All()[0].text, std::string("kxRoadOpen -> ") + cases[k].message + "\n");
        }
    }
}

// A missing file is told apart from one that exists but yields no text: the first gives 2 and the
// second 151. The rest calls the reader directly, where failures arrive as exceptions and not as
// codes.
TEST(RdfOpen, MissingAndUnreadableFiles) {
    TempDir dir;
    const std::string missing = dir.Path("missing.rdf");
    MessageCapture messages;
    KX::IBase* handle = nullptr;
    EXPECT_EQ(kxRoadOpen(missing.c_str(), 1.0, &handle, nullptr), 2);
    // The message names GetMethod and not Open, which shows that the model check meets the missing
    // file first.
    EXPECT_EQ(messages.Joined(), "kxRoadOpen -> RDFReader::GetMethod : file <" + missing +
                                     "> is not exists on the filesystem.\n|");
    // A folder exists but cannot be read as a file.
    const std::string folder = dir.Path("folder.rdf");
    std::filesystem::create_directory(folder);
    EXPECT_EQ(kxRoadOpen(folder.c_str(), 1.0, &handle, nullptr), 151);

    // Open itself, without the model check first.
    KX::Road::RDFReader reader;
    try {
        reader.Open(missing.c_str(), 1.0);
        // Reached only if Open returns without throwing, which would otherwise pass unnoticed.
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()),
                  "RDFReader::Open : file <" + missing + "> is not exists on the filesystem.");
    }
    // Open reports a null path with the same exception type as a missing file. GetMethod below
    // uses the reader's own exception with code 1.
    EXPECT_THROW(reader.Open(nullptr, 1.0), std::invalid_argument);
    try {
        KX::Road::RDFReader::GetMethod(nullptr);
        FAIL();
    } catch (const KX::Road::RoadReaderException& e) {
        EXPECT_EQ(e.code, 1);
    }
    // Without the model check a missing MODEL section is a missing section.
    const std::string noModel = dir.Write("nomodel.rdf", Edit(kSmallRoad, "[MODEL]", "[MODELS]"));
    try {
        // The same reader object is used again after two failed calls of Open, so a failure must
        // not keep it from trying another file.
        reader.Open(noModel.c_str(), 1.0);
        FAIL();
    } catch (const KX::Road::RoadReaderException& e) {
        // Through kxRoadOpen the same edit gives 151, because the model check runs first there.
        EXPECT_EQ(e.code, 152);
    }
}

// Opens text directly and returns the reader.
struct Opened {
    // Open throws on failure, and an exception in a constructor still destroys the members already
    // built, the directory included. A test that gets an Opened object therefore has an open road.
    Opened(const std::string& text, double scale = 1.0, const std::string& name = "road.rdf") {
        path = dir.Write(name, text);
        reader.Open(path.c_str(), scale);
    }
    // Built before the file is written, and destroyed after the reader, since members go in
    // reverse order.
    TempDir dir;
    std::string path;
    KX::Road::RDFReader reader;
};

// Every form must give the same road of 4 nodes and 2 triangles. A count of 4.9 is cut to 4. The
// comment after the format holds an apostrophe that must not be taken for a quote. A section
// [model] beside [MODEL] is no duplicate, as section names depend on case, while keys do not.
TEST(RdfOpen, LineEndsKeysAndValueForms) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"LF", kSmallRoad},
        {"CR LF", roadtest::WithLineEnds(kSmallRoad, "\r\n")},
        {"CR", roadtest::WithLineEnds(kSmallRoad, "\r")},
        {"blank lines", roadtest::WithLineEnds(kSmallRoad, "\n\n  \n")},
        {"comment after the format", Edit(kSmallRoad, "'ASCII'", "'ASCII' $ it's text")},
        {"double quotes", Edit(kSmallRoad, "'ASCII'", "\"ASCII\"")},
        {"key in lower case", Edit(kSmallRoad, "FILE_FORMAT", "file_format")},
        {"section model in lower case", Edit(kSmallRoad, "[MODEL]", "[model]\nMETHOD = '3D'\n[MODEL]")},
        {"node count 4.9", Edit(kSmallRoad, "NUMBER_OF_NODES = 4", "NUMBER_OF_NODES = 4.9")},
        {"a long comment line", Edit(kSmallRoad, "$ a comment line", "$" + std::string(4000000, 'x'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string path = dir.Write("road.rdf", c.text);
        // The model check runs on its own first, because it reads the file separately from Open
        // and has to cope with the same line ends.
        EXPECT_EQ(KX::Road::RDFReader::GetMethod(path.c_str()), "3D");
        KX::Road::RDFReader reader;
        reader.Open(path.c_str(), 1.0);
        EXPECT_EQ(reader.GetNumberOfDefaultPoints(), 4u);
        EXPECT_EQ(reader.GetNumberOfDefaultTriaElements(), 2u);
        // The flat interface reports the same mesh type, 1, in its information record.
        EXPECT_EQ(reader.GetMeshType(), 1);
    }
    // The first break decides: a file whose first line ends in a lone CR is
    // split at CR only, so its LF lines make one line and no MODEL section.
    TempDir dir;
    // Only the first line break is changed to CR, and the other lines keep their LF.
    const std::string mixed = dir.Write("mixed.rdf", Edit(kSmallRoad, "[MDI_HEADER]\n", "[MDI_HEADER]\r"));
    KX::IBase* handle = nullptr;
    MessageCapture messages;
    EXPECT_EQ(kxRoadOpen(mixed.c_str(), 1.0, &handle, nullptr), 151);
}

TEST(RdfOpen, UnitsGiveTheLengthAndAngleFactors) {
    // Needed before the first road is opened: the 'mm' and 'inch' rows take their factors from
    // this table.
    roadtest::LoadTestUnits();
    // The angle factor turns the file's angles into degrees, so degrees give 1 and radians about
    // 57.2958.
    const double degPerRad = 1.0 / 0.017453292519943295;
    // The length factor is the unit's metres times the scale: inches at scale 2 give 2 * 0.0254 =
    // 0.0508. A value that is not quoted text falls back to metres or degrees, whereas a quoted
    // but unknown length unit makes the open fail with 155.
    struct Case {
        const char* what;
        std::string length, angle;  // replacements of 'meter' and 'deg'
        double scale, lengthFactor, angleFactor;
    } cases[] = {
        {"meter", "'meter'", "'deg'", 1.0, 1.0, 1.0},
        {"meter scaled", "'meter'", "'degree'", 2.5, 2.5, 1.0},
        {"mm", "'mm'", "'rad'", 1.0, 0.001, degPerRad},
        {"inch", "'inch'", "'grad'", 2.0, 2.0 * 0.0254, degPerRad},
        {"unquoted length falls back", "5", "'deg'", 3.0, 3.0, 1.0},
        {"unquoted angle falls back", "'meter'", "9", 1.0, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The length is replaced first and the angle in the result of that.
        Opened road(Edit(Edit(kSmallRoad, "'meter'", c.length), "'deg'", c.angle), c.scale);
        // The tolerance is relative, since the factors run from 0.001 to 3.
        EXPECT_NEAR(road.reader.GetLengthFactor(), c.lengthFactor, 1e-15 * c.lengthFactor);
        EXPECT_NEAR(road.reader.GetAngleFactor(), c.angleFactor, 1e-12 * c.angleFactor);
    }
    // Without a UNITS section: metres and degrees.
    const std::string noUnits = Edit(kSmallRoad, "[UNITS]\nLENGTH = 'meter'\nANGLE = 'deg'\n", "");
    Opened plain(noUnits, 4.0);
    // Compared exactly: with metres as the default the factor is the scale itself.
    EXPECT_EQ(plain.reader.GetLengthFactor(), 4.0);
    EXPECT_EQ(plain.reader.GetAngleFactor(), 1.0);
}

// An offset counts only when it is complete: [OFFSET] without Z gives 0 for X and Y too. When both
// sections are present, [OFFSET] replaces the rotation as well, so the 90 of [REFSYS] becomes 0.
// Values of the wrong kind become 0 and do not fail the open.
TEST(RdfOpen, ReferenceSystemAndOffsetSections) {
    const std::string model = "METHOD = '3D'\n";
    struct Case {
        const char* what;
        std::string sections;  // inserted after the MODEL section
        double x, y, z, rotation;
    } cases[] = {
        {"refsys", "[REFSYS]\nOFFSET = 10.0 -2 1.e1\nROTATION_ANGLE_XY_PLANE = 90\n", 10, -2, 10, 90},
        {"two numbers are no key line", "[REFSYS]\nOFFSET = 1 2\nROTATION_ANGLE_XY_PLANE = 5\n", 0, 0, 0, 5},
        {"offset section", "[OFFSET]\nX = 1\nY = 2\nZ = 3\nROTATION_ANGLE_XY_PLANE = 0.5\n", 1, 2, 3, 0.5},
        {"offset section without Z", "[OFFSET]\nX = 1\nY = 2\n", 0, 0, 0, 0},
        {"offset section replaces refsys",
         "[REFSYS]\nOFFSET = 10 0 0\nROTATION_ANGLE_XY_PLANE = 90\n[OFFSET]\nX = 1\nY = 2\nZ = 3\n", 1, 2, 3, 0},
        {"bad values fall back", "[REFSYS]\nOFFSET = 'east'\nROTATION_ANGLE_XY_PLANE = 'right'\n", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The road is in metres and degrees with scale 1, so both factors are 1 and the results
        // can be compared exactly with the figures in the text.
        Opened road(Edit(kSmallRoad, model, model + c.sections));
        EXPECT_EQ(road.reader.GetOffset().x, c.x);
        EXPECT_EQ(road.reader.GetOffset().y, c.y);
        EXPECT_EQ(road.reader.GetOffset().z, c.z);
        EXPECT_EQ(road.reader.GetRotationAngle(), c.rotation);
    }
}

TEST(RdfOpen, TheOpenedRoadThroughTheFlatInterface) {
    TempDir dir;
    // The extension in capitals must lead to the same reader.
    const std::string path = dir.Write("Road.RDF", kSmallRoad);
    KX::IBase* handle = nullptr;
    KX::Road::RoadInfo info;
    // A value that the road cannot have, set to show that opening overwrites the field. A mesh
    // road has no U range, so 0 is expected.
    info.uMax = 99;
    ASSERT_EQ(kxRoadOpen(path.c_str(), 1.0, &handle, &info), 0);
    EXPECT_EQ(info.meshType, 1);
    EXPECT_EQ(info.defaultPointCount, 4u);
    EXPECT_EQ(info.defaultTriaCount, 2u);
    EXPECT_EQ(info.uMax, 0.0);
    EXPECT_EQ(info.length, 0.0);
    // Closed before the second open puts a new handle into the same variable.
    kxRoadClose(handle);
    // Without an information record.
    ASSERT_EQ(kxRoadOpen(path.c_str(), 1.0, &handle, nullptr), 0);
    kxRoadClose(handle);
}

}  // namespace
