// Trace capture and temporary directories of the KXUtil tests.
#include "test_support.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

namespace kxtest {

TraceCapture::TraceCapture() {
    m_old = KX::Debug::SetTraceSink([this](std::string_view t) { m_text += t; });
}

TraceCapture::~TraceCapture() { KX::Debug::SetTraceSink(std::move(m_old)); }

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    m_path = std::filesystem::temp_directory_path() /
             ("kxutil_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

std::string TempDir::Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path p = m_path / name;
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

}  // namespace kxtest
