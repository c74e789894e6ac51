// Helpers of the fuzz targets: a scratch folder per fuzzing process for the
// files a parser reads, whole-file writes and reads, the split of one input
// into several files at a marker, a reader of typed values from the input
// bytes, and a check that reports a broken property as a crash (libFuzzer then
// stores the input as the reproducer).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zqfuzz {

// Stops the run as a finding: the message goes to standard error, then abort.
[[noreturn]] inline void Fail(const char* file, int line, const char* what) {
    std::fprintf(stderr, "\n==== fuzz property broken at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

#define ZQ_FUZZ_CHECK(cond, what)                                    \
    do {                                                             \
        if (!(cond)) ::zqfuzz::Fail(__FILE__, __LINE__, what);       \
    } while (0)

// A folder of this process under $TMPDIR (or /tmp), removed at exit. The runner
// points TMPDIR at its own scratch folder, so a crashed process leaves
// nothing behind in the system's folder.
class ScratchDir {
public:
    static const ScratchDir& Get() {
        static const ScratchDir dir;
        return dir;
    }
    // name inside the folder, as a UTF-8 path.
    std::string Path(std::string_view name) const { return (m_path / std::string(name)).string(); }

    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

private:
    ScratchDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = (std::filesystem::path(tmp && *tmp ? tmp : "/tmp") /
                               ("zqfuzz_" + std::to_string(::getpid()) + "_XXXXXX"))
                                  .string();
        if (!::mkdtemp(pattern.data())) Fail(__FILE__, __LINE__, "cannot create the scratch folder");
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    ZQ_FUZZ_CHECK(out.good(), "cannot write a scratch file");
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

inline void Remove(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The input cut at every occurrence of marker: n markers give n + 1 sections.
inline std::vector<std::string_view> SplitSections(const uint8_t* data, size_t size,
                                                   std::string_view marker) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string_view> sections;
    size_t start = 0;
    for (;;) {
        const size_t at = all.find(marker, start);
        if (at == std::string_view::npos) break;
        sections.push_back(all.substr(start, at - start));
        start = at + marker.size();
    }
    sections.push_back(all.substr(start));
    return sections;
}

// Typed values taken from the front of the input, little-endian; bytes past
// the end read as 0, so every input gives a complete set of values.
struct ByteReader {
    const uint8_t* p;
    size_t n;
    uint8_t u8() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    int8_t i8() { return static_cast<int8_t>(u8()); }
    uint16_t u16() { return static_cast<uint16_t>(u8() | (u8() << 8)); }
    template <class T>
    T raw() {
        T v{};
        uint8_t b[sizeof(T)] = {};
        for (auto& c : b) c = u8();
        std::memcpy(&v, b, sizeof v);
        return v;
    }
    double f64() { return raw<double>(); }
};

}  // namespace zqfuzz
