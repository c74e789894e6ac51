// The input of the XML fuzz targets as a file: the storages read paths.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace xmlfuzz {

// Inputs above this size are skipped: the parsers' work grows with the input
// and bigger files add nothing the mutations of small ones would not find.
inline constexpr size_t kMaxInput = size_t(1) << 16;

// Writes the input to a file of this process (one per target) and returns its
// path, wide as the storages take it.
inline std::wstring WriteInput(const char* target, const uint8_t* data, size_t size) {
    const std::string path = "/tmp/fuzz_" + std::string(target) + "_" + std::to_string(::getpid()) + ".xml";
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    return std::wstring(path.begin(), path.end());
}

}  // namespace xmlfuzz
