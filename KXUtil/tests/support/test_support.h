// Helpers shared by the KXUtil tests: capture of the trace output and a
// temporary directory for files the tests write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/KXDebugInternal.h"

namespace kxtest {

// Collects every traced text while it lives.
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    const std::string& Text() const { return m_text; }

private:
    std::string m_text;
    KX::Debug::TraceSink m_old;
};

// A fresh directory under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // Writes bytes to name and returns the file's full path.
    std::string Write(const std::string& name, std::string_view bytes) const;
    std::string Path(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Wide form of an ASCII path (the temporary paths the tests use).
inline std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace kxtest
