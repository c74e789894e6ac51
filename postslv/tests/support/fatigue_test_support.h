// Helpers of the fatigue tests: a temporary folder per test, whole-file reads
// and writes, running a job and catching its message, and the little-endian
// encoding of the result file.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "core/utf8.h"
#include "fatigue/fatigue_records.h"
#include "zqpostslv/fatigue.h"

namespace fatigue_test {

// A valid material: stress-life S = 2000 N^-0.2 up to the knee at 1e6 cycles,
// then slope -0.1; strain-life constants of a steel; the given surface factors.
inline zq_fatigue::FatigueMaterial sample_material(double finish, double treatment) {
    zq_fatigue::FatigueMaterial m;
    m.Sy = 1000;
    m.UTS = 1500;
    m.E = 200000;
    m.SRI1 = 2000;
    m.b1 = -0.2;
    m.Nc1 = 1e6;
    m.b2 = -0.1;
    m.Sf = 1000;
    m.b = -0.1;
    m.c = -0.6;
    m.Ef = 0.5;
    m.n = 0.15;
    m.K = 1100;
    m.Rc = 1e7;
    m.finish = finish;
    m.treatment = treatment;
    return m;
}

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zq_fatigue_XXXXXX").string();
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string base(const std::string& name = "body") const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs the job of a UTF-8 base path; returns "" on success (result 0), else
// the message of the runtime error.
inline std::string run_job(const std::string& base_utf8) {
    std::wstring wide = zq::utf8_to_wide(base_utf8);
    try {
        const int rc = runFatigueAnalysis(wide.data());
        return rc == 0 ? std::string() : "returned " + std::to_string(rc);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
}

// Little-endian bytes as the result file holds them.
inline std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[k] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    return s;
}
inline std::string le64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    std::string s(8, '\0');
    for (int k = 0; k < 8; ++k) s[k] = static_cast<char>((u >> (8 * k)) & 0xFF);
    return s;
}
inline std::string title_bytes(const std::string& title) { return le32(int32_t(title.size())) + title; }

}  // namespace fatigue_test
