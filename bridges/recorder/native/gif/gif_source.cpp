// This file implements the single-image GIF encoding of a frame
// (gif_source.h): the palette by exact colours or median cut, and the file
// through giflib's LZW encoder.
#include "gif_source.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>

namespace zqb::gif {

namespace {

// The most colours a GIF table can hold, and the reason a palette index fits in one byte.
constexpr int kPaletteSize = 256;

// Packs a pixel as 0xRRGGBB: the bytes 10, 20, 30 (blue, green, red) give 0x1E140A. Alpha is
// dropped, so pixels that differ only in alpha count as one colour.
uint32_t Rgb(const uint8_t* px) { return (uint32_t{px[2]} << 16) | (uint32_t{px[1]} << 8) | px[0]; }
int Channel(uint32_t rgb, int c) { return static_cast<int>((rgb >> (16 - 8 * c)) & 0xFF); }  // 0 red, 1 green, 2 blue

struct Color {
    uint32_t rgb;
    // Pixels of this colour. Even a one-colour frame of 65535 x 65535 has 4294836225 pixels, which
    // still fits 32 bits.
    uint32_t count;
};

// A box of the median cut: colours [begin, end) of the colour list.
struct Box {
    // Positions stay valid through later splits because a split reorders colours only inside its
    // own box.
    std::size_t begin, end;
    int widest = 0;  // channel of the largest extent
    int extent = 0;  // that extent (0: a single colour)
};

// Needs at least one colour in the box: an empty one would leave lo above hi and give a negative
// extent. On a tie the earlier channel wins, so extents 40, 40, 10 choose red.
void Measure(const std::vector<Color>& colors, Box& box) {
    std::array<int, 3> lo{255, 255, 255}, hi{0, 0, 0};
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], Channel(colors[i].rgb, c));
            hi[c] = std::max(hi[c], Channel(colors[i].rgb, c));
        }
    }
    box.widest = 0;
    for (int c = 1; c < 3; ++c) {
        if (hi[c] - lo[c] > hi[box.widest] - lo[box.widest]) box.widest = c;
    }
    box.extent = hi[box.widest] - lo[box.widest];
}

// Splits the boxes until there are 256 or none holds two colours; the split
// falls at the pixel-weighted median of the widest channel.
std::vector<Box> MedianCut(std::vector<Color>& colors) {
    std::vector<Box> boxes{{0, colors.size()}};
    Measure(colors, boxes[0]);
    while (boxes.size() < kPaletteSize) {
        // Takes the first box among equals, so the same frame gives the same palette.
        auto it = std::max_element(boxes.begin(), boxes.end(),
                                   [](const Box& a, const Box& b) { return a.extent < b.extent; });
        // The largest extent is 0, so no box can be split further.
        if (it->extent == 0) break;
        Box box = *it;
        const int c = box.widest;
        // Ties on the channel fall back to the whole colour. Colours are distinct, so the order,
        // and with it the cut, is fully determined.
        std::sort(colors.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colors.begin() + static_cast<std::ptrdiff_t>(box.end), [c](const Color& a, const Color& b) {
                      return Channel(a.rgb, c) != Channel(b.rgb, c) ? Channel(a.rgb, c) < Channel(b.rgb, c)
                                                                    : a.rgb < b.rgb;
                  });
        // 64 bits, since twice the pixel count of a large frame overflows 32.
        uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += colors[i].count;
        uint64_t sum = 0;
        std::size_t cut = box.begin + 1;
        // Stops before the last colour so that the right half is never empty. Counts 5, 1, 1, 1
        // cut after the first colour (2 x 5 >= 8); counts 1, 1, 6 never reach half and cut before
        // the last.
        for (std::size_t i = box.begin; i + 1 < box.end; ++i) {
            sum += colors[i].count;
            cut = i + 1;
            if (2 * sum >= total) break;
        }
        // Both halves keep at least one colour: extent > 0 means two distinct values.
        Box left{box.begin, cut}, right{cut, box.end};
        Measure(colors, left);
        Measure(colors, right);
        *it = left;
        // May reallocate and invalidate the iterator, so the left half has to be stored first.
        boxes.push_back(right);
    }
    return boxes;
}

// giflib's output callback; UserData is the vector given to EGifOpen. Returning n reports that
// everything was written, as giflib takes another count for a write error.
int WriteToVector(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Reads the error from the handle, so it works only while the file is still open.
void Check(int rc, GifFileType* gif) {
    if (rc == GIF_ERROR) throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(gif->Error));
}

// GIF stores sizes in 16 bits, hence 65535. A stride above width x 4 is fine, as the padding is
// never read; a negative one is refused.
void RequireFrame(const uint8_t* bgra, int64_t stride, int32_t width, int32_t height) {
    if (bgra == nullptr) throw std::invalid_argument("null frame pixels");
    if (width < 1 || width > 65535 || height < 1 || height > 65535) {
        throw std::invalid_argument("a GIF frame is 1 to 65535 pixels wide and high");
    }
    if (stride < int64_t{width} * 4) throw std::invalid_argument("frame rows shorter than the frame width");
}

}  // namespace

Quantized Quantize(const uint8_t* bgra, int64_t stride, int32_t width, int32_t height) {
    RequireFrame(bgra, stride, width, height);
    const std::size_t n = std::size_t(width) * std::size_t(height);
    std::vector<uint32_t> pixels(n);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bgra + y * stride;
        for (int32_t x = 0; x < width; ++x) pixels[std::size_t(y) * width + x] = Rgb(row + 4 * x);
    }
    // A sorted copy brings equal colours together for counting, while pixels keeps the image order
    // for the last pass.
    std::vector<uint32_t> sorted(pixels);
    std::sort(sorted.begin(), sorted.end());
    std::vector<Color> colors;
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        while (j < n && sorted[j] == sorted[i]) ++j;
        colors.push_back({sorted[i], static_cast<uint32_t>(j - i)});
        i = j;
    }
    // Gives back four bytes per pixel before the lookup table is built.
    sorted.clear();
    sorted.shrink_to_fit();

    // lookup: the colours in ascending order with their palette index.
    Quantized q;
    std::vector<std::pair<uint32_t, uint8_t>> lookup;
    lookup.reserve(colors.size());
    if (colors.size() <= kPaletteSize) {
        // The colours are already ascending here, so lookup needs no sort and the palette is
        // exact.
        for (std::size_t i = 0; i < colors.size(); ++i) {
            for (int c = 0; c < 3; ++c) q.palette[3 * i + c] = static_cast<uint8_t>(Channel(colors[i].rgb, c));
            lookup.push_back({colors[i].rgb, static_cast<uint8_t>(i)});
        }
    } else {
        // With more than 256 colours some box can always be split, so this returns 256 boxes,
        // whose numbers fit the index byte.
        const std::vector<Box> boxes = MedianCut(colors);
        for (std::size_t b = 0; b < boxes.size(); ++b) {
            uint64_t sum[3] = {}, count = 0;
            for (std::size_t i = boxes[b].begin; i < boxes[b].end; ++i) {
                for (int c = 0; c < 3; ++c) sum[c] += uint64_t(Channel(colors[i].rgb, c)) * colors[i].count;
                count += colors[i].count;
                lookup.push_back({colors[i].rgb, static_cast<uint8_t>(b)});
            }
            // The mean weighted by pixels, rounded to nearest: value 10 on three pixels and 13 on
            // one give (43 + 2) / 4 = 11. A box is never empty, so count is at least 1.
            for (int c = 0; c < 3; ++c) q.palette[3 * b + c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
        }
        // The cut left the colours in box order, and the binary search below needs them by colour.
        std::sort(lookup.begin(), lookup.end());
    }
    q.indices.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Index 0 makes the key no greater than the entry of that colour, so the search lands on
        // it. Each pixel's colour is in the table, so the end is never reached.
        const auto it = std::lower_bound(lookup.begin(), lookup.end(), std::pair<uint32_t, uint8_t>{pixels[i], 0});
        q.indices[i] = it->second;
    }
    return q;
}

std::vector<uint8_t> EncodeSource(const uint8_t* bgra, int64_t stride, int32_t width, int32_t height) {
    const Quantized q = Quantize(bgra, stride, width, height);
    GifColorType colors[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) colors[i] = {q.palette[3 * i], q.palette[3 * i + 1], q.palette[3 * i + 2]};

    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, WriteToVector, &error);
    if (gif == nullptr) throw std::bad_alloc();
    ColorMapObject* map = GifMakeMapObject(kPaletteSize, colors);
    try {
        // Thrown inside the try so that the handler closes the open file; freeing a null map does
        // nothing.
        if (map == nullptr) throw std::bad_alloc();
        // Has to precede the screen descriptor, which writes the signature. The graphic control
        // extension needs version 89a.
        EGifSetGifVersion(gif, true);
        Check(EGifPutScreenDesc(gif, width, height, 8, 0, map), gif);
        const GifByteType control[4] = {0, 0, 0, 0};  // no disposal, no delay, no transparency
        // Applies to the image that follows it, so it must come before the image descriptor.
        Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control), gif);
        Check(EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr), gif);
        for (int32_t y = 0; y < height; ++y) {
            Check(EGifPutLine(gif, const_cast<GifPixelType*>(q.indices.data() + std::size_t(y) * width), width), gif);
        }
    } catch (...) {
        GifFreeMapObject(map);
        EGifCloseFile(gif, &error);
        throw;
    }
    // giflib made its own copy for the screen descriptor, so this map is freed on both paths.
    GifFreeMapObject(map);
    // Closing writes the trailer and frees the handle, so its result is checked too and the error
    // is taken from the local variable.
    if (EGifCloseFile(gif, &error) == GIF_ERROR) {
        throw std::runtime_error(std::string("GIF encoding failed: ") + GifErrorString(error));
    }
    return out;
}

}  // namespace zqb::gif
