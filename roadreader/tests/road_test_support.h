// Helpers shared by the road reader tests: capture of the printer's messages,
// a temporary directory for the files the tests write, and the thread count
// of the parallel loops.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "crg/crg_message.h"
#include "framework/road_settings.h"

namespace roadtest {

struct Message {
    int level;
    std::string text;
};

// Collects every printed message (printer level 5) while it lives, then
// restores the printer's level and callback.
class MessageCapture {
public:
    MessageCapture() : m_level(KX::Road::Crg::crgMsgGetLevel()), m_old(KX::Road::Crg::crgMsgGetCallback()) {
        Messages().clear();
        KX::Road::Crg::crgMsgSetLevel(KX::Road::kMsgDebug);
        KX::Road::Crg::crgMsgSetCallback(&Collect);
    }
    ~MessageCapture() {
        KX::Road::Crg::crgMsgSetCallback(m_old);
        KX::Road::Crg::crgMsgSetLevel(m_level);
    }
    const std::vector<Message>& All() const { return Messages(); }
    // Every text, each followed by a '|'.
    std::string Joined() const {
        std::string s;
        for (const Message& m : Messages()) s += m.text + "|";
        return s;
    }
    void Clear() { Messages().clear(); }

    static int Collect(int level, char* text) {
        Messages().push_back({level, text});
        return 0;
    }

private:
    static std::vector<Message>& Messages() {
        static std::vector<Message> messages;
        return messages;
    }
    int m_level;
    KX::Road::MessageCallback m_old;
};

// Runs the parallel loops on a given number of threads while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int n) { KX::Road::SetRoadThreadCount(n); }
    ~ThreadCount() { KX::Road::SetRoadThreadCount(0); }
};

// A fresh directory under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("kxroad_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    // Writes bytes to name and returns the file's full path.
    std::string Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path p = m_path / name;
        std::ofstream out(p, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

}  // namespace roadtest
