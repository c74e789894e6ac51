// Helpers shared by the KXUtil tests: capture of the trace output and a
// temporary directory for files the tests write.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "KXDebugInternal.h"

namespace kxtest {

// Collects every traced text while it lives.
class TraceCapture {
public:
    TraceCapture() {
        m_old = KX::Debug::SetTraceSink([this](std::string_view t) { m_text += t; });
    }
    ~TraceCapture() { KX::Debug::SetTraceSink(std::move(m_old)); }
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    KX::Debug::TraceSink m_old;
};

// A fresh directory under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("kxutil_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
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

// Wide form of an ASCII path (the temporary paths the tests use).
inline std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace kxtest
