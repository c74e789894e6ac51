// libFuzzer target for the recorder's GIF code: the layout check and block
// copy of single-image sources (any bytes), and the frame encoder over pixel
// arrays of any size, stride and content.
//
// Input layout: byte mode, then for mode 0 (even) the source bytes; for mode
// 1 (odd) byte width - 1 (1..64), byte row padding (0..15 bytes), then the
// pixels, 4 bytes each, as many rows as the bytes give (at least one).
//
// Checks: a source passes the check or both writers throw SourceLayoutError
// and leave the output untouched; a passing source gives an 800-byte header
// and a frame that ends with a block terminator, 768 bytes longer when it
// carries a local table; every encoded frame passes the check and holds the
// frame's size in its logical screen.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "gif_source.h"
#include "gif_writer.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

void FuzzSource(std::span<const uint8_t> source) {
    const zqb::gif::SourceLayout layout = zqb::gif::CheckSource(source);
    std::vector<uint8_t> header = {1}, first = {2}, later = {3};
    try {
        zqb::gif::AppendHeader(source, 9, 7, 0, header);
        zqb::gif::AppendFrame(source, true, 0, 0, 9, 7, 10, first);
        zqb::gif::AppendFrame(source, false, 1, 2, 9, 7, 10, later);
    } catch (const zqb::gif::SourceLayoutError& e) {
        Require(layout != zqb::gif::SourceLayout::kOk && e.layout == layout);
        Require(header.size() == 1 && first.size() == 1 && later.size() == 1);
        return;
    }
    Require(layout == zqb::gif::SourceLayout::kOk);
    Require(header.size() == 1 + 800);
    Require(first.size() >= 1 + 8 + 10 + 1 + 1 && first.back() == 0);
    Require(later.size() == first.size() + 768);
}

void FuzzPixels(const uint8_t* data, std::size_t size) {
    if (size < 2) return;
    const int32_t width = 1 + data[0] % 64;
    const int64_t stride = int64_t{width} * 4 + data[1] % 16;
    data += 2;
    size -= 2;
    const int32_t height = static_cast<int32_t>(size / static_cast<std::size_t>(stride));
    if (height < 1) return;
    const std::vector<uint8_t> pixels(data, data + std::size_t(stride) * height);  // exact size: reads past it are reported
    const std::vector<uint8_t> source = zqb::gif::EncodeSource(pixels.data(), stride, width, height);
    Require(zqb::gif::CheckSource(source) == zqb::gif::SourceLayout::kOk);
    Require(source[6] == (width & 0xFF) && source[7] == (width >> 8) && source[8] == (height & 0xFF) &&
            source[9] == (height >> 8));
    FuzzSource(source);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] % 2 == 0) {
        const std::vector<uint8_t> source(data + 1, data + size);
        FuzzSource(source);
    } else {
        FuzzPixels(data + 1, size - 1);
    }
    return 0;
}
