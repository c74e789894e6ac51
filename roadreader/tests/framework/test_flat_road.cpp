// Tests of the flat road functions: opening by extension, the handle checks,
// the codes and messages of the size, point and mesh functions on a grid
// road, and the process-wide settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "analytic_grid_reader.h"
#include "cosin/cosin_messages.h"
#include "crg/crg_message.h"
#include "framework/reader_registry.h"
#include "framework/road_exceptions.h"
#include "road_test_support.h"

namespace {

using roadtest::AnalyticGridReader;
using roadtest::MessageCapture;

// As a U start or end, NaN means "not given": a call with NaN for both covers the road from end to
// end. The open test also uses it as an invalid scale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// At its own increments this road has 10 whole steps in 10.5 along U and 4 across V, so 11 x 5 =
// 55 nodes, 40 cells and 80 triangles. The counts and array sizes below follow from these numbers.
constexpr AnalyticGridReader::Data kRoad{0.0, 10.5, -2.0, 2.0, 1.0, 1.0};

// Compared but never dereferenced. Starting from a non-null value lets a test tell "left alone"
// from "reset to null" after a failed open.
KX::IBase* const kUntouched = reinterpret_cast<KX::IBase*>(0x5a5a);

// An environment variable set (or, for null, removed) while it lives.
class ScopedEnvironment {
public:
    // The name is kept as a pointer, so it must outlive the object; string literals do. The old
    // value is copied before Set runs, because changing the variable may invalidate what getenv
    // returned.
    ScopedEnvironment(const char* name, const char* value) : m_name(name) {
        const char* old = std::getenv(name);
        // Kept apart from m_old so that a variable that was set but empty comes back as empty
        // instead of being removed.
        m_had = old != nullptr;
        if (m_had) m_old = old;
        Set(value);
    }
    ~ScopedEnvironment() { Set(m_had ? m_old.c_str() : nullptr); }

private:
    // setenv copies the text, so value need only live until this returns; the 1 makes it replace
    // an existing value.
    void Set(const char* value) {
        if (value != nullptr)
            ::setenv(m_name, value, 1);
        else
            ::unsetenv(m_name);
    }
    const char* m_name;
    bool m_had;
    std::string m_old;
};

// A grid road behind a live handle, closed at the end.
struct GridHandle {
    // The handle takes over the reader, so nothing here deletes it. The call stands in the body
    // because handle and info must be initialised before their addresses are filled in.
    explicit GridHandle(AnalyticGridReader::Data d = kRoad) : reader(new AnalyticGridReader(d)) {
        KX::Road::OpenAndHandOut(reader, "analytic", 1.0, &handle, &info);
    }
    ~GridHandle() { kxRoadClose(handle); }
    // Not owned: valid only until the handle is closed. Tests use it to plant failing rows through
    // rowCodes.
    AnalyticGridReader* reader;
    KX::IBase* handle = nullptr;
    KX::Road::RoadInfo info;
};

// Each case must fail with its code and exactly one level 1 message, and must leave both the
// handle and the information record as they were.
TEST(kxRoadOpen, ExtensionsScalesAndNullArguments) {
    roadtest::TempDir dir;
    // No COSIN installation: no COSIN_PREFIX, a profile folder without cosin.ini.
    const ScopedEnvironment prefix("COSIN_PREFIX", nullptr);
    const ScopedEnvironment profile("USERPROFILE", dir.Path("").c_str());
    const std::string txt = dir.Write("track.txt", "text\n");
    const std::string none = dir.Write("track", "text\n");
    const std::string rgr = dir.Write("track.rgr", "road\n");
    struct Case {
        // A raw pointer because the first case passes null; the strings behind the others live to
        // the end of the test.
        const char* path;
        double scale;
        int code;
        std::string message;
    } cases[] = {
        {nullptr, 1.0, 1, "kxRoadOpen : pszCrgPath is NULL\n"},
        {txt.c_str(), 1.0, 9, "kxRoadOpen -> unsupported fle format <.txt>\n"},
        {none.c_str(), 1.0, 9, "kxRoadOpen -> unsupported fle format <>\n"},
        // no COSIN installation can be found
        {rgr.c_str(), 1.0, 9, "kxRoadOpen -> unsupported fle format <.rgr>\n"},
        {txt.c_str(), 0.0, 8, ""},
        {txt.c_str(), -2.0, 8, ""},
        {txt.c_str(), kNaN, 8, ""},
        {txt.c_str(), std::numeric_limits<double>::infinity(), 8, ""},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        // One capture per case, so the count below covers this call alone.
        MessageCapture messages;
        KX::IBase* handle = kUntouched;
        KX::Road::RoadInfo info;
        info.meshType = 77;
        EXPECT_EQ(kxRoadOpen(cases[k].path, cases[k].scale, &handle, &info), cases[k].code);
        EXPECT_EQ(handle, kUntouched);
        EXPECT_EQ(info.meshType, 77);
        ASSERT_EQ(messages.All().size(), 1u);
        EXPECT_EQ(messages.All()[0].level, 1);
        // An empty text marks a case whose wording is not fixed; for those the message need only
        // mention the scale.
        if (!cases[k].message.empty()) {
            EXPECT_EQ(messages.All()[0].text, cases[k].message);
        }
        else {
            EXPECT_NE(messages.All()[0].text.find("scale"), std::string::npos);
        }
    }
    MessageCapture messages;
    // The same path gives 9 in the table, so 1 here shows that the missing handle pointer is
    // reported ahead of the unsupported extension.
    EXPECT_EQ(kxRoadOpen(txt.c_str(), 1.0, nullptr, nullptr), 1);
    EXPECT_EQ(messages.Joined(), "kxRoadOpen : pnidCrgFile is NULL\n|");
}

TEST(kxRoadOpen, RefusedRgrFilesAreUnsupported) {
    roadtest::TempDir dir;
    const std::string rgr = dir.Write("track.RGR", "road\n");
    kxRoadInitialize(nullptr, 3, true);
    KX::IBase* handle = kUntouched;
    {
        MessageCapture messages;
        EXPECT_EQ(kxRoadOpen(rgr.c_str(), 1.0, &handle, nullptr), 9);
        EXPECT_EQ(messages.Joined(), "kxRoadOpen -> unsupported fle format <.RGR>\n|");
    }
    // The flag is process-wide and would otherwise reach later tests. The checks above use EXPECT,
    // which does not leave the function, so this line runs even when one of them fails.
    kxRoadInitialize(nullptr, 3, false);
    EXPECT_EQ(handle, kUntouched);
}

TEST(OpenAndHandOut, AReaderWhoseInformationFailsIsDestroyedAndNotHandedOut) {
    // Compared with the count at the start instead of zero, so readers alive elsewhere do not
    // matter.
    const int before = AnalyticGridReader::live.load();
    // With a U increment of 0 the road still opens, but its default counts cannot be derived, so
    // filling the information record fails with code 6.
    const AnalyticGridReader::Data noIncrement{0.0, 10.5, -2.0, 2.0, 0.0, 1.0};
    KX::IBase* handle = kUntouched;
    KX::Road::RoadInfo info;
    info.length = -5;
    try {
        KX::Road::OpenAndHandOut(new AnalyticGridReader(noIncrement), "analytic", 1.0, &handle, &info);
        FAIL();
    } catch (const KX::Road::RoadReaderException& e) {
        EXPECT_EQ(e.code, 6);
    }
    EXPECT_EQ(handle, kUntouched);
    EXPECT_EQ(info.length, -5);
    // The test keeps no pointer to the reader it passed in, so a leak on the failure path shows
    // only in this count.
    EXPECT_EQ(AnalyticGridReader::live.load(), before);
    // Without an information record the same reader opens.
    KX::Road::OpenAndHandOut(new AnalyticGridReader(noIncrement), "analytic", 1.0, &handle, nullptr);
    EXPECT_NE(handle, kUntouched);
    kxRoadClose(handle);
    EXPECT_EQ(AnalyticGridReader::live.load(), before);
}

// Not a road reader: a reference-counted object of another kind.
struct Foreign : KX::IBaseImpl<Foreign> {};

TEST(Handles, NullForeignAndClosedHandlesGiveOne) {
    Foreign foreign;
    KX::IBase* closed = nullptr;
    {
        GridHandle grid;
        // The address outlives the inner scope, whose end closes the handle; the table then offers
        // it as a stale handle.
        closed = grid.handle;
        EXPECT_EQ(grid.info.meshType, 0);
        EXPECT_EQ(grid.info.defaultPointCount, 55u);
        EXPECT_EQ(grid.info.defaultTriaCount, 80u);
        EXPECT_DOUBLE_EQ(grid.info.length, 10.5);
    }
    // Null is reported as a missing pItf; a foreign or closed object gets past that and is
    // reported as a missing pReader. The kxRoadFindNumUV prefix is the same for all three
    // functions called below, hence the text repeated three times.
    const std::string pItf = "kxRoadFindNumUV -> GetReaderItf : argument <pItf> is NULL.\n|";
    const std::string pReader = "kxRoadFindNumUV -> GetReaderItf : argument <pReader> is NULL.\n|";
    struct Case {
        KX::IBase* handle;
        std::string message;
    } cases[] = {{nullptr, pItf}, {&foreign, pReader}, {closed, pReader}};
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        MessageCapture messages;
        size_t nU = 0, nV = 0;
        double xyz[3];
        int conn[8];
        EXPECT_EQ(kxRoadFindNumUV(cases[k].handle, 1.0, &nU, &nV, nullptr, nullptr, kNaN, kNaN), 1);
        EXPECT_EQ(kxRoadGetRoadUVPoints(cases[k].handle, 1, xyz, nullptr, &nU, &nV, 1.0, kNaN, kNaN), 1);
        EXPECT_EQ(kxRoadGetRoadMesh(cases[k].handle, 1, xyz, nullptr, 8, conn, 1.0, false, false), 1);
        EXPECT_EQ(messages.Joined(), cases[k].message + cases[k].message + cases[k].message);
        kxRoadClose(cases[k].handle);  // ignored
    }
}

TEST(kxRoadFindNumUV, PointerChecksComeBeforeTheHandle) {
    GridHandle grid;
    MessageCapture messages;
    size_t n = 0, nV = 0;
    // The null handle alone would give 1, so 7 shows that the same-pointer check runs first.
    EXPECT_EQ(kxRoadFindNumUV(nullptr, 1.0, &n, &n, nullptr, nullptr, kNaN, kNaN), 7);
    EXPECT_EQ(kxRoadFindNumUV(grid.handle, 1.0, nullptr, &nV, nullptr, nullptr, kNaN, kNaN), 1);
    EXPECT_EQ(kxRoadFindNumUV(grid.handle, 1.0, &n, nullptr, nullptr, nullptr, kNaN, kNaN), 1);
    EXPECT_EQ(messages.Joined(),
              "CRGReader::FindNumberOfUV : nU and nV are same pointer\n|"
              "kxRoadFindNumUV : nU is NULL\n|kxRoadFindNumUV : nV is NULL\n|");
}

TEST(GridRoad, CodesAndMessagesOfTheSizePointAndMeshFunctions) {
    GridHandle grid;
    std::vector<double> xyz(3 * 55);
    // 40 cells need 240 ints as triangles and 160 as plain quads, so the buffer itself is large
    // enough for every case; the tests vary the size they state.
    std::vector<int> conn(320);
    size_t nU = 0, nV = 0;
    double du = 0, dv = 0;
    {
        MessageCapture messages;
        EXPECT_EQ(kxRoadFindNumUV(grid.handle, 1.0, &nU, &nV, &du, &dv, kNaN, kNaN), 0);
        EXPECT_EQ(nU, 11u);
        EXPECT_EQ(nV, 5u);
        // A target of 1 allows 10 intervals in 10.5, and these are stretched to fill the span:
        // 10.5 / 10 = 1.05.
        EXPECT_DOUBLE_EQ(du, 1.05);
        // nU and nV go in as 11 and 5 from the call above. Without a positive target distance,
        // non-zero counts are taken as the caller's wish.
        EXPECT_EQ(kxRoadGetRoadUVPoints(grid.handle, 55, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN), 0);
        EXPECT_EQ(kxRoadGetRoadMesh(grid.handle, 55, xyz.data(), nullptr, 240, conn.data(), -1.0, false,
                                    false), 0);
        EXPECT_EQ(kxRoadGetRoadMesh(grid.handle, 55, xyz.data(), nullptr, 0, nullptr, -1.0, true, true), 0);
        EXPECT_TRUE(messages.All().empty());
    }
    struct Case {
        const char* what;
        int code;
        std::string message;
        // Lambdas without captures convert to this plain pointer, so the shared state comes in as
        // arguments and each case leaves unnamed what it does not use.
        int (*call)(GridHandle&, std::vector<double>&, std::vector<int>&, size_t&, size_t&);
    } cases[] = {
        {"start beyond the end", -1,
         "kxRoadFindNumUV -> APIRoadReader::FindNumberOfUV : Invalid U range :\n\t\tUStart : 11\n\t\t"
         "UEnd : 10.5\n\n",
         [](GridHandle& g, std::vector<double>&, std::vector<int>&, size_t& u, size_t& v) {
             // The start of 11 lies beyond the road's end at 10.5, which the NaN end selects. The
             // expected text ends in two newlines: one from the exception, one added by the flat
             // function.
             return kxRoadFindNumUV(g.handle, 1.0, &u, &v, nullptr, nullptr, 11.0, kNaN);
         }},
        {"points of the same range", 6, "",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>&, size_t& u, size_t& v) {
             // The same range error that gives -1 from kxRoadFindNumUV gives 6 from the point
             // function.
             return kxRoadGetRoadUVPoints(g.handle, 55, p.data(), nullptr, &u, &v, 1.0, 11.0, kNaN);
         }},
        {"one point short", 6,
         "kxRoadFindNumUV -> APIRoadReader::GetRoadMeshImpl : not enough array size. 55 elements "
         "required for nElementSize\n",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>&, size_t& u, size_t& v) {
             return kxRoadGetRoadUVPoints(g.handle, 54, p.data(), nullptr, &u, &v, -1.0, kNaN, kNaN);
         }},
        {"an overflowing grid", 6, "",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>&, size_t& u, size_t& v) {
             // 10.5 / 1e-12 is about 1.05e13 intervals, far beyond a 32-bit count, so the call
             // fails on the counts and not on the 55 points offered.
             return kxRoadGetRoadUVPoints(g.handle, 55, p.data(), nullptr, &u, &v, 1e-12, kNaN, kNaN);
         }},
        {"overflowing counts", 6, "",
         [](GridHandle& g, std::vector<double>&, std::vector<int>&, size_t& u, size_t& v) {
             return kxRoadFindNumUV(g.handle, 1e-12, &u, &v, nullptr, nullptr, kNaN, kNaN);
         }},
        {"no point array", 1, "kxRoadGetRoadUVPoints : parvecMeshPoints is NULL\n",
         [](GridHandle& g, std::vector<double>&, std::vector<int>&, size_t& u, size_t& v) {
             return kxRoadGetRoadUVPoints(g.handle, 55, nullptr, nullptr, &u, &v, -1.0, kNaN, kNaN);
         }},
        {"connectivity one int short", -1,
         "kxRoadGetDefaultRoadMesh : Unhandled exception occured.\nAPIRoadReader::"
         "GetDefaultMeshInformation is failed on kxRoadGetQuadConnectivity with error code <6>.",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>& c, size_t&, size_t&) {
             // Plain quads take 4 ints per cell: 40 x 4 = 160, one more than stated. This failure
             // gives -1, while a short point array gives 6.
             return kxRoadGetRoadMesh(g.handle, 55, p.data(), nullptr, 159, c.data(), -1.0, true, false);
         }},
        {"mesh points one short", 6, "",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>& c, size_t&, size_t&) {
             // 240 ints are exactly enough for the triangles (40 x 6), so only the point array is
             // short.
             return kxRoadGetRoadMesh(g.handle, 54, p.data(), nullptr, 240, c.data(), -1.0, false, false);
         }},
        {"a NaN row", 11, "kxRoadFindNumUV -> Nan value is found.\n",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>&, size_t& u, size_t& v) {
             g.reader->rowCodes = {{4, 11}};
             const int r = kxRoadGetRoadUVPoints(g.handle, 55, p.data(), nullptr, &u, &v, -1.0, kNaN, kNaN);
             // The grid is shared by all cases; a row code left behind would make the next case
             // fail for the wrong reason.
             g.reader->rowCodes.clear();
             return r;
         }},
        {"another failing row", -1, "kxRoadFindNumUV -> Undefined error.\n",
         [](GridHandle& g, std::vector<double>& p, std::vector<int>& c, size_t&, size_t&) {
             // The row throws instead of returning a code; the caller sees only the general -1.
             g.reader->rowCodes = {{4, AnalyticGridReader::kThrow}};
             const int r = kxRoadGetRoadMesh(g.handle, 55, p.data(), nullptr, 240, c.data(), -1.0, false, false);
             g.reader->rowCodes.clear();
             return r;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageCapture messages;
        // The counts are inputs as well as outputs, so values left by one case would steer the
        // next.
        nU = nV = 0;
        EXPECT_EQ(c.call(grid, xyz, conn, nU, nV), c.code);
        // ASSERT, because the lines below index the first message.
        ASSERT_EQ(messages.All().size(), 1u);
        EXPECT_EQ(messages.All()[0].level, 1);
        if (!c.message.empty()) {
            EXPECT_EQ(messages.All()[0].text, c.message);
        }
    }
    // The counts of a too small array are reported.
    MessageCapture messages;
    nU = nV = 0;
    EXPECT_EQ(kxRoadGetRoadUVPoints(grid.handle, 54, xyz.data(), nullptr, &nU, &nV, -1.0, kNaN, kNaN), 6);
    // The counts are filled in although the call fails, so a caller can size its array from them
    // and try again.
    EXPECT_EQ(nU * nV, 55u);
}

TEST(kxRoadInitialize, LevelsCallbacksAndTheCosinSettings) {
    using namespace KX::Road::Crg;
    // Level and callback are process-wide; they are saved here and put back at the end for the
    // tests that follow.
    const int level = crgMsgGetLevel();
    const KX::Road::MessageCallback old = crgMsgGetCallback();
    EXPECT_EQ(kxRoadInitialize(&MessageCapture::Collect, 0, false), 0);
    EXPECT_EQ(crgMsgGetLevel(), 0);
    EXPECT_EQ(crgMsgGetCallback(), &MessageCapture::Collect);
    kxRoadPrintMessage(1, "fatal but silenced\n");
    EXPECT_EQ(KX::Road::GetCosinMessageCallback(), &MessageCapture::Collect);
    // A null callback keeps the earlier one; a level beyond 5 keeps the level.
    // The COSIN settings take both as they are.
    EXPECT_EQ(kxRoadInitialize(nullptr, 9, false), 0);
    EXPECT_EQ(crgMsgGetLevel(), 0);
    EXPECT_EQ(crgMsgGetCallback(), &MessageCapture::Collect);
    EXPECT_EQ(KX::Road::GetCosinMessageCallback(), nullptr);
    EXPECT_EQ(KX::Road::GetCosinThreshold(), 9);
    // A level within range is taken again after the 9 was ignored.
    EXPECT_EQ(kxRoadInitialize(nullptr, 2, false), 0);
    EXPECT_EQ(crgMsgGetLevel(), 2);
    crgMsgSetCallback(old);
    crgMsgSetLevel(level);
}

TEST(kxRoadPrintMessage, FormatsOnceAndKeepsPercentSigns) {
    MessageCapture messages;
    // The argument itself contains %s. A second formatting pass would read it as a conversion with
    // no argument behind it.
    kxRoadPrintMessage(1, "%s", "load at 100%s\n");
    kxRoadPrintMessage(2, "%d%% of %s\n", 50, "the road");
    kxRoadPrintMessage(4, "info\n");
    ASSERT_EQ(messages.All().size(), 3u);
    EXPECT_EQ(messages.All()[0].text, "load at 100%s\n");
    EXPECT_EQ(messages.All()[1].text, "50% of the road\n");
    EXPECT_EQ(messages.All()[1].level, 2);
    EXPECT_EQ(messages.All()[2].level, 4);
}

TEST(kxRoadSetCriPath, SetsAndRemovesTheCosinFolder) {
    EXPECT_EQ(kxRoadSetCriPath(L"/opt/c\u00f6sin"), 0);
    ASSERT_NE(std::getenv("COSIN_PREFIX"), nullptr);
    // The wide path is stored as UTF-8: U+00F6 becomes the two bytes C3 B6. The s that follows is
    // not a hex digit, so the escape ends before it.
    EXPECT_STREQ(std::getenv("COSIN_PREFIX"), "/opt/c\xc3\xb6sin");
    EXPECT_EQ(kxRoadSetCriPath(L""), 0);
    // An empty path removes the variable; it does not leave it set to an empty value.
    EXPECT_EQ(std::getenv("COSIN_PREFIX"), nullptr);
    EXPECT_EQ(kxRoadSetCriPath(nullptr), EINVAL);
    // A lone surrogate is not a character and has no UTF-8 form, so the path cannot be converted.
    // Like null, it is answered with the errno value EINVAL.
    const wchar_t surrogate[] = {L'/', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(kxRoadSetCriPath(surrogate), EINVAL);
}

}  // namespace
