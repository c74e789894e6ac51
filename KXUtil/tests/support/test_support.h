// Helpers shared by the KXUtil tests: capture of the trace output and a
// temporary directory for files the tests write.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "core/KXDebugInternal.h"
#include "test_temp_dir.h"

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
class TempDir : public zqtest::TempDir {
public:
    TempDir() : zqtest::TempDir("kxutil_test_") {}
};

// Wide form of an ASCII path (the temporary paths the tests use).
inline std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

}  // namespace kxtest
