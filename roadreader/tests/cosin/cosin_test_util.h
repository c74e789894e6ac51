// Helpers of the COSIN tests. The COSIN state is process-wide (the loaded
// library, the user count, the road identifiers), so every test body runs in
// a child process of its own, forked from the test program, with a clean
// COSIN environment: COSIN_PREFIX unset and USERPROFILE an empty folder. The
// stand-in libraries (standin/cri_standin.cpp) sit in installation folders
// of their own under COSIN_STANDIN_ROOT.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "road_test_support.h"

namespace cosintest {

// The installation folder of a stand-in: "full", "without_criSetTireSide"
// or "without_criGetRoadSize".
inline std::string StandinFolder(const std::string& variant) {
    return std::string(COSIN_STANDIN_ROOT) + "/" + variant;
}
inline std::string StandinLibrary(const std::string& variant) {
    return StandinFolder(variant) + "/lib/linux64/libcri.so";
}

// Runs body in a child process and expects it to end without a failed
// assertion. The child ends through exit(), so the exit handlers run. The
// parent must not have run a parallel loop (the OpenMP runtime does not
// survive a fork in that state).
inline void InOwnProcess(const std::function<void()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    ASSERT_NE(pid, -1);
    if (pid == 0) {
        int code = 0;
        try {
            roadtest::TempDir profile;
            ::unsetenv("COSIN_PREFIX");
            ::unsetenv("HOME");
            ::setenv("USERPROFILE", profile.Path("").c_str(), 1);
            body();
            code = ::testing::Test::HasFailure() ? 1 : 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "exception in the child: %s\n", e.what());
            code = 2;
        }
        std::fflush(stdout);
        std::exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended with signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failures are printed above";
}

// Installs a stand-in through COSIN_PREFIX and sends every message, the
// library's too, to roadtest::MessageCapture::Collect.
inline void UseStandin(const std::string& variant = "full") {
    ::setenv("COSIN_PREFIX", StandinFolder(variant).c_str(), 1);
    kxRoadInitialize(&roadtest::MessageCapture::Collect, 5, false);
}

// Whether a stand-in is loaded in this process.
inline bool StandinLoaded(const std::string& variant) {
    void* h = ::dlopen(StandinLibrary(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h != nullptr) ::dlclose(h);
    return h != nullptr;
}

// What the loaded full stand-in was given: criInit's block and call count,
// and the road identifiers of every criLoadRoadData call.
struct StandinRecord {
    int initCalls = -1;
    unsigned char initBlock[864] = {};
    std::vector<int> loadedIds;
};

inline StandinRecord ReadStandin(const std::string& variant = "full") {
    StandinRecord r;
    void* h = ::dlopen(StandinLibrary(variant).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h == nullptr) return r;
    auto init = reinterpret_cast<int (*)(unsigned char*)>(::dlsym(h, "criStandinInitCalls"));
    auto ids = reinterpret_cast<int (*)(int*, int)>(::dlsym(h, "criStandinLoadedIds"));
    if (init != nullptr) r.initCalls = init(r.initBlock);
    if (ids != nullptr) {
        r.loadedIds.resize(64);
        r.loadedIds.resize(static_cast<size_t>(ids(r.loadedIds.data(), 64)));
    }
    ::dlclose(h);
    return r;
}

// Standard output sent into a file while it lives; Text() ends the capture.
class StdoutCapture {
public:
    explicit StdoutCapture(const roadtest::TempDir& dir) : m_path(dir.Path("stdout.txt")) {
        std::fflush(stdout);
        m_saved = ::dup(1);
        FILE* f = std::fopen(m_path.c_str(), "w");
        ::dup2(::fileno(f), 1);
        std::fclose(f);
    }
    ~StdoutCapture() { Text(); }
    std::string Text() {
        if (m_saved >= 0) {
            std::fflush(stdout);
            ::dup2(m_saved, 1);
            ::close(m_saved);
            m_saved = -1;
        }
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string m_path;
    int m_saved = -1;
};

// Every captured message as "level:text|".
inline std::string LeveledMessages(const roadtest::MessageCapture& capture) {
    std::string s;
    for (const roadtest::Message& m : capture.All()) s += std::to_string(m.level) + ":" + m.text + "|";
    return s;
}

}  // namespace cosintest
