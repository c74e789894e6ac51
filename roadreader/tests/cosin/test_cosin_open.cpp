// Tests of kxRoadOpen for .rgr files through the stand-in COSIN road
// library: the installation lookup cases, the library load and its messages,
// criInit's parameter block, the road identifiers and the user count. Each
// case runs in a process of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "cosin/cosin_messages.h"
#include "cosin/cosin_users.h"
#include "cosin_test_util.h"
#include "framework/reader_registry.h"
#include "framework/road_reader.h"

namespace {

using cosintest::InOwnProcess;
using cosintest::LeveledMessages;
using cosintest::StandinFolder;
using cosintest::StandinLibrary;
using cosintest::StandinLoaded;
using roadtest::MessageCapture;

// 50 by 4 intervals give 51 * 5 = 255 grid points, 2 apart in u and 1 apart in v. The course
// starts at the origin with heading 0, so x equals u.
constexpr const char* kRoad = "range 0 100 -2 2\nintervals 50 4\ncourse 0 0 0 1\n";

std::string LoadedNotice(const std::string& path) {
    return "3:LoadCriLibrary : COSIN road library <" + path + "> loaded.\n|";
}

// Two messages in a fixed order: the loader's reason at level 3, then the failure of kxRoadOpen
// itself at level 1.
std::string CouldNotOpen(const std::string& path, const std::string& reason) {
    return "3:Error: could not open " + path + ": " + reason + "\n|1:kxRoadOpen -> Failed to initialize Cosin library.\n|";
}

// Expected when the lookup yields no installation. The loader is not reached, so no level-3
// message comes before it.
const std::string kUnsupported = "1:kxRoadOpen -> unsupported fle format <.rgr>\n|";

// The codes separate three outcomes: 0 when the library loads, 9 when the lookup ends without a
// usable installation, and 102 when it yields a path that cannot be loaded. The over-long folder,
// a slash and 255 letters, belongs to the second group: it is dropped before any load is tried.
TEST(kxRoadOpenRgr, EveryInstallationLookupCase) {
    const std::string full = StandinFolder("full");
    const struct Case {
        const char* name;
        // Runs inside the case's own process and gets that case's temporary folder, so an ini file
        // can be written there and the environment changes end with the process.
        std::function<void(const roadtest::TempDir&)> install;
        bool refuse;
        int code;
        std::string messages;
    } cases[] = {
        {"environment variable", [&](const auto&) { ::setenv("COSIN_PREFIX", full.c_str(), 1); }, false,
         0, LoadedNotice(StandinLibrary("full"))},
        {"the library file itself",
         [&](const auto&) { ::setenv("COSIN_PREFIX", StandinLibrary("full").c_str(), 1); }, false, 0,
         LoadedNotice(StandinLibrary("full"))},
        {"ini file in USERPROFILE",
         [&](const roadtest::TempDir& dir) {
             // Section header and CRLF line ends here, neither of them in the HOME case below.
             // Both must give the same folder: a carriage return left on the value would end up in
             // the library path and break the exact notice.
             dir.Write("cosin.ini", "[cosin]\r\ncosin_install = " + full + "\r\n");
             ::setenv("USERPROFILE", dir.Path("").c_str(), 1);
         },
         false, 0, LoadedNotice(StandinLibrary("full"))},
        {"ini file in HOME",
         [&](const roadtest::TempDir& dir) {
             // USERPROFILE is removed so that the file can be found through HOME alone, whatever
             // the test run inherited.
             dir.Write("cosin.ini", "cosin_install = " + full + "\n");
             ::unsetenv("USERPROFILE");
             ::setenv("HOME", dir.Path("").c_str(), 1);
         },
         false, 0, LoadedNotice(StandinLibrary("full"))},
        {"neither", [](const auto&) {}, false, 9, kUnsupported},
        {"ini file without an install line",
         [](const roadtest::TempDir& dir) {
             // A key with an empty value counts as no installation, so the result is 9 and not the
             // 102 of a failed load.
             dir.Write("cosin.ini", "cosin_install =\n");
             ::setenv("USERPROFILE", dir.Path("").c_str(), 1);
         },
         false, 9, kUnsupported},
        {"refused at initialisation", [&](const auto&) { ::setenv("COSIN_PREFIX", full.c_str(), 1); },
         true, 9, kUnsupported},
        {"a folder that does not exist",
         [](const auto&) { ::setenv("COSIN_PREFIX", "/nonexistent/cosin", 1); }, false, 102,
         CouldNotOpen("/nonexistent/cosin/lib/linux64/libcri.so", "no such file")},
        // never loaded from a relative path (the current folder)
        {"a relative folder", [](const auto&) { ::setenv("COSIN_PREFIX", "cosin", 1); }, false, 102,
         CouldNotOpen("cosin/lib/linux64/libcri.so", "not an absolute path")},
        {"an over-long folder",
         [](const auto&) { ::setenv("COSIN_PREFIX", ("/" + std::string(255, 'c')).c_str(), 1); },
         false, 9, kUnsupported},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InOwnProcess([&] {
            roadtest::TempDir dir;
            const std::string road = dir.Write("track.rgr", kRoad);
            // The environment has to be in place before the library is initialised and the road
            // opened, so that the lookup sees this case's setting.
            c.install(dir);
            kxRoadInitialize(&MessageCapture::Collect, 5, c.refuse);
            MessageCapture messages;
            KX::IBase* handle = nullptr;
            KX::Road::RoadInfo info;
            // A failed first load leaves nothing behind: the next open tries again.
            for (int attempt = 0; attempt < (c.code == 0 ? 1 : 2); ++attempt) {
                // Without this the second attempt would be compared with the messages of both
                // attempts.
                messages.Clear();
                EXPECT_EQ(kxRoadOpen(road.c_str(), 1.0, &handle, &info), c.code);
                EXPECT_EQ(LeveledMessages(messages), c.messages);
                // The count is checked after each attempt: a failed load must not leave a user
                // behind, or the library could not be given up later.
                EXPECT_EQ(KX::Road::CosinUserCount(), c.code == 0 ? 1 : 0);
            }
            EXPECT_EQ(StandinLoaded("full"), c.code == 0);
            if (c.code == 0) {
                EXPECT_NE(handle, nullptr);
                EXPECT_EQ(info.meshType, 0);
                EXPECT_EQ(info.defaultPointCount, 51u * 5u);
                kxRoadClose(handle);
                // Closing leaves the library loaded for the rest of the process.
                EXPECT_TRUE(StandinLoaded("full"));
            } else {
                EXPECT_EQ(handle, nullptr);
            }
        });
    }
}

// The table of required symbols has two grades. A missing one that the reader does not use costs a
// warning, while a missing one that it calls makes the open fail with 102. In both cases the file
// was loaded first, so the loaded notice precedes the warning.
TEST(kxRoadOpenRgr, MissingEntryPointsAreReported) {
    // Builds the warning for exactly one missing name. Every line of it is a level-3 message of
    // its own, seven in all, and the last is empty.
    const auto warnings = [](const std::string& path, const char* name) {
        return "3:Warning: The outdated CRI shared library located at\n|3:    " + path +
               "\n|3:is not compatible with the interface implementation of the calling solver "
               "because of missing symbols:\n|3:    " +
               name +
               "\n|3:Missing symbols could cause an undefined interface behavior if actually used by "
               "the calling solver.\n|3:Consider to update your cosin software version\n|3:\n|";
    };
    // A symbol the reader never calls: accepted, roads open.
    InOwnProcess([&] {
        roadtest::TempDir dir;
        const std::string road = dir.Write("track.rgr", kRoad);
        cosintest::UseStandin("without_criSetTireSide");
        MessageCapture messages;
        const std::string library = StandinLibrary("without_criSetTireSide");
        KX::IBase* handle = nullptr;
        EXPECT_EQ(kxRoadOpen(road.c_str(), 1.0, &handle, nullptr), 0);
        EXPECT_EQ(LeveledMessages(messages), LoadedNotice(library) + warnings(library, "criSetTireSide"));
        size_t nU = 0, nV = 0;
        std::vector<double> xyz(3 * 51 * 5);
        // Zero counts and target distance 0 select the road's own increments, and NAN for both
        // ends takes the full u range. The buffer must therefore hold 255 points of three doubles.
        EXPECT_EQ(kxRoadGetRoadUVPoints(handle, 51 * 5, xyz.data(), nullptr, &nU, &nV, 0.0, NAN, NAN), 0);
        // The last point has index 254, so its x is at 762. It lies at u = 100 on a road along the
        // x axis.
        EXPECT_EQ(xyz[3 * (51 * 5 - 1)], 100.0);  // the last point's x
        kxRoadClose(handle);
    });
    // A symbol the reader calls: refused, unloaded, tried again on the next open.
    InOwnProcess([&] {
        roadtest::TempDir dir;
        const std::string road = dir.Write("track.rgr", kRoad);
        cosintest::UseStandin("without_criGetRoadSize");
        MessageCapture messages;
        const std::string library = StandinLibrary("without_criGetRoadSize");
        // The second pass expects the loaded notice again, which proves that the refused library
        // was unloaded and not kept in a half-usable state.
        for (int attempt = 0; attempt < 2; ++attempt) {
            messages.Clear();
            KX::IBase* handle = nullptr;
            EXPECT_EQ(kxRoadOpen(road.c_str(), 1.0, &handle, nullptr), 102);
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(LeveledMessages(messages),
                      LoadedNotice(library) + warnings(library, "criGetRoadSize") +
                          "1:kxRoadOpen -> Failed to initialize Cosin library.\n|");
            EXPECT_FALSE(StandinLoaded("without_criGetRoadSize"));
            EXPECT_EQ(KX::Road::CosinUserCount(), 0);
        }
    });
}

TEST(kxRoadOpenRgr, TheFirstOpenInitialisesTheLibraryWithItsBlock) {
    InOwnProcess([] {
        roadtest::TempDir dir;
        const std::string road = dir.Write("track.rgr", kRoad);
        cosintest::UseStandin();
        KX::IBase* a = nullptr;
        KX::IBase* b = nullptr;
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &a, nullptr), 0);
        // The second open shares the library that the first one loaded, so the initialisation
        // count below stays at 1 while the user count goes to 2.
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &b, nullptr), 0);
        const cosintest::StandinRecord r = cosintest::ReadStandin();
        EXPECT_EQ(r.initCalls, 1);
        // 20214 at 0, the bridge at 8, 1 at 340, every other byte 0
        unsigned char expected[864] = {};
        // The number is stored low byte first: 0xF6 + 0x4E * 256 = 246 + 19968 = 20214.
        expected[0] = 0xF6;
        expected[1] = 0x4E;
        // The typed pointer fixes the signature the library will call through. Its bytes are
        // copied because the block is compared as raw memory.
        void (*bridge)(int, const char*) = &KX::Road::CosinMessageBridge;
        std::memcpy(expected + 8, &bridge, sizeof bridge);
        expected[340] = 1;
        // Comparing byte by byte, padding included, makes a failure name the offset at which the
        // block differs.
        for (size_t k = 0; k < sizeof expected; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(r.initBlock[k], expected[k]);
        }
        EXPECT_EQ(KX::Road::CosinUserCount(), 2);
        kxRoadClose(a);
        kxRoadClose(b);
    });
}

// An identifier is used up by the attempt, not by success: the failed open in the middle takes 2,
// so the third road gets 3. The flat surfaces at heights 1 and 2 then show which road an
// evaluation really reached.
TEST(kxRoadOpenRgr, RoadIdentifiersAreNeverReused) {
    InOwnProcess([] {
        roadtest::TempDir dir;
        const std::string first = dir.Write("first.rgr", "range 0 10 -1 1\nintervals 10 2\ncourse 0 0 0 1\nsurface 1 0 0\n");
        const std::string second = dir.Write("second.rgr", "range 0 10 -1 1\nintervals 10 2\ncourse 0 0 0 1\nsurface 2 0 0\n");
        const std::string missing = dir.Path("missing.rgr");
        cosintest::UseStandin();
        MessageCapture messages;
        KX::IBase* a = nullptr;
        KX::IBase* b = nullptr;
        KX::IBase* c = nullptr;
        ASSERT_EQ(kxRoadOpen(first.c_str(), 1.0, &a, nullptr), 0);
        // Drops the load notice of the first open, so the failed open can be compared exactly.
        messages.Clear();
        EXPECT_EQ(kxRoadOpen(missing.c_str(), 1.0, &b, nullptr), 2);
        EXPECT_EQ(LeveledMessages(messages),
                  "1:kxRoadOpen -> CosinReader::Open : error reading data file <" + missing + ">\n|");
        EXPECT_EQ(b, nullptr);
        ASSERT_EQ(kxRoadOpen(second.c_str(), 1.0, &c, nullptr), 0);
        EXPECT_EQ(cosintest::ReadStandin().loadedIds, (std::vector<int>{1, 2, 3}));
        // every reader counts as a user, the failed one too
        EXPECT_EQ(KX::Road::CosinUserCount(), 3);

        // Each road is evaluated under its own identifier.
        for (const auto& [handle, z] : {std::pair{a, 1.0}, std::pair{c, 2.0}}) {
            size_t nU = 0, nV = 0;
            std::vector<double> xyz(3 * 11 * 3);
            ASSERT_EQ(kxRoadGetRoadUVPoints(handle, 11 * 3, xyz.data(), nullptr, &nU, &nV, 0.0, NAN, NAN), 0);
            // Heights sit at every third value from index 2. The first and the last of the 33
            // points are enough, because the surface is level.
            EXPECT_EQ(xyz[2], z);
            EXPECT_EQ(xyz[3 * 32 + 2], z);
        }
        // The failed open left b null, so there are two handles to close.
        kxRoadClose(a);
        kxRoadClose(c);
    });
}

// ReleaseData gives back a reader's share of the library and the last one unloads it, in contrast
// to kxRoadClose, which leaves it loaded. The handles remain valid after the release and still
// have to be closed.
TEST(kxRoadOpenRgr, ReleaseDataGivesUpTheLibrary) {
    InOwnProcess([] {
        roadtest::TempDir dir;
        const std::string road = dir.Write("track.rgr", kRoad);
        cosintest::UseStandin();
        // Gets from the public handle to the reader behind it. The cast yields null for a reader
        // of another kind, so use this on .rgr handles.
        const auto reader = [](KX::IBase* handle) {
            return dynamic_cast<KX::Road::APIRoadReader*>(KX::Road::GetReaderItf(handle));
        };
        KX::IBase* a = nullptr;
        KX::IBase* b = nullptr;
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &a, nullptr), 0);
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &b, nullptr), 0);
        reader(a)->ReleaseData();
        EXPECT_EQ(KX::Road::CosinUserCount(), 1);
        EXPECT_TRUE(StandinLoaded("full"));
        reader(b)->ReleaseData();
        EXPECT_EQ(KX::Road::CosinUserCount(), 0);
        EXPECT_FALSE(StandinLoaded("full"));
        kxRoadClose(a);
        kxRoadClose(b);

        // The next open loads and initialises a fresh copy; identifiers go on.
        ASSERT_EQ(kxRoadOpen(road.c_str(), 1.0, &a, nullptr), 0);
        const cosintest::StandinRecord r = cosintest::ReadStandin();
        // The record lives in the loaded copy and starts afresh with it, hence one initialisation
        // again. The identifier counter is kept on the reader's side: 1 and 2 went to the earlier
        // opens, so the new copy sees just 3.
        EXPECT_EQ(r.initCalls, 1);
        EXPECT_EQ(r.loadedIds, std::vector<int>{3});
        kxRoadClose(a);
    });
}

}  // namespace
