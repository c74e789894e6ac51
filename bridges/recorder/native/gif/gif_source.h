// Single-image GIF encoding of one frame, the source from which the animated
// GIF writer copies its blocks (gif_writer.h). The layout is fixed:
//
//   0    "GIF89a"
//   6    logical screen descriptor: width, height, packed byte 0xF7 (global
//        colour table of 256 entries, 8 bits per primary), background 0, aspect 0
//   13   global colour table, 256 x (red, green, blue)
//   781  graphic control extension 21 F9 04, packed 0, delay 0 0, transparent 0, 00
//   789  image descriptor 2C, left 0, top 0, width, height, packed 0
//   799  LZW minimum code size 8
//   800  image data sub-blocks, block terminator 00; trailer 3B
//
// The palette is the frame's own: its colours exactly when it has at most 256
// of them, else a median cut of its colours (each colour takes the mean of
// its box). Unused entries are black. The alpha byte is ignored.
#pragma once

#include <cstdint>
#include <vector>

namespace zqb::gif {

// Encodes width x height pixels of 4 bytes each (blue, green, red, alpha),
// rows top to bottom, stride bytes apart. Throws std::invalid_argument for a
// null buffer, a size outside 1..65535 or a stride below width x 4.
std::vector<uint8_t> EncodeSource(const uint8_t* bgra, int64_t stride, int32_t width, int32_t height);

// The palette (256 x 3 bytes) and the index of every pixel, row by row.
struct Quantized {
    uint8_t palette[256 * 3] = {};
    std::vector<uint8_t> indices;
};
Quantized Quantize(const uint8_t* bgra, int64_t stride, int32_t width, int32_t height);

}  // namespace zqb::gif
