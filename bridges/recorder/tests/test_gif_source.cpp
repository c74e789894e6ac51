// Tests of the single-image GIF encoding of a frame: the fixed layout the
// writer reads, the colours as giflib's decoder gives them back (exact for
// frames of at most 256 colours, within the median cut's box for more), rows
// read through their stride, and refused frames.
#include <gtest/gtest.h>

#include <gif_lib.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "gif_source.h"
#include "gif_writer.h"

namespace {

struct Frame {
    int32_t width, height;
    int64_t stride;
    std::vector<uint8_t> bgra;
    void Set(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = &bgra[std::size_t(y * stride + 4 * x)];
        p[0] = b;
        p[1] = g;
        p[2] = r;
        p[3] = 255;
    }
    const uint8_t* Pixel(int x, int y) const { return &bgra[std::size_t(y * stride + 4 * x)]; }
};

Frame MakeFrame(int32_t w, int32_t h, int64_t padding = 0) {
    const int64_t stride = int64_t{w} * 4 + padding;
    return Frame{w, h, stride, std::vector<uint8_t>(std::size_t(stride * h), 0xEE)};
}

struct Reader {
    const std::vector<uint8_t>* data;
    std::size_t at = 0;
};

int ReadFromVector(GifFileType* gif, GifByteType* buf, int n) {
    auto* r = static_cast<Reader*>(gif->UserData);
    const std::size_t k = std::min<std::size_t>(std::size_t(n), r->data->size() - r->at);
    std::memcpy(buf, r->data->data() + r->at, k);
    r->at += k;
    return static_cast<int>(k);
}

// The decoded frame as (red, green, blue) per pixel, by giflib's decoder.
std::vector<uint8_t> Decode(const std::vector<uint8_t>& gif_bytes, int32_t w, int32_t h) {
    Reader r{&gif_bytes};
    int error = 0;
    GifFileType* gif = DGifOpen(&r, ReadFromVector, &error);
    EXPECT_NE(gif, nullptr);
    if (gif == nullptr) return {};
    std::vector<uint8_t> rgb;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SWidth == w && gif->SHeight == h) {
        const SavedImage& image = gif->SavedImages[0];
        const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        for (int i = 0; i < w * h; ++i) {
            const GifColorType c = map->Colors[image.RasterBits[i]];
            rgb.insert(rgb.end(), {c.Red, c.Green, c.Blue});
        }
    } else {
        ADD_FAILURE() << "giflib could not read the frame back";
    }
    DGifCloseFile(gif, &error);
    return rgb;
}

TEST(GifSource, LayoutHasTheBlocksAtTheirOffsets) {
    Frame f = MakeFrame(3, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) f.Set(x, y, uint8_t(40 * x), uint8_t(100 * y), 7);
    const std::vector<uint8_t> s = zqb::gif::EncodeSource(f.bgra.data(), f.stride, 3, 2);
    ASSERT_EQ(zqb::gif::CheckSource(s), zqb::gif::SourceLayout::kOk);
    EXPECT_EQ(std::memcmp(s.data(), "GIF89a\x03\x00\x02\x00\xF7\x00", 12), 0);
    const uint8_t control[] = {0x21, 0xF9, 4, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&s[781], control, 8), 0);
    const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 3, 0, 2, 0, 0, 8};
    EXPECT_EQ(std::memcmp(&s[789], descriptor, 11), 0);
    EXPECT_EQ(s.back(), 0x3B);
    // Six colours, ascending as 0xRRGGBB: (0,0,7) (0,100,7) (40,0,7) (40,100,7) (80,0,7) (80,100,7); then black.
    const uint8_t table[] = {0, 0, 7, 0, 100, 7, 40, 0, 7, 40, 100, 7, 80, 0, 7, 80, 100, 7, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&s[13], table, sizeof table), 0);
}

TEST(GifSource, AtMost256ColoursComeBackExactly) {
    for (int colours : {1, 2, 255, 256}) {
        SCOPED_TRACE(colours);
        Frame f = MakeFrame(16, 16, 12);  // padded rows, filled with 0xEE
        for (int i = 0; i < 256; ++i) {
            const int k = i % colours;
            f.Set(i % 16, i / 16, uint8_t(k), uint8_t(255 - k), uint8_t(k * 7));
        }
        const std::vector<uint8_t> rgb = Decode(zqb::gif::EncodeSource(f.bgra.data(), f.stride, 16, 16), 16, 16);
        ASSERT_EQ(rgb.size(), 256u * 3);
        for (int i = 0; i < 256; ++i) {
            const uint8_t* p = f.Pixel(i % 16, i / 16);
            ASSERT_EQ(rgb[3 * i], p[2]) << i;
            ASSERT_EQ(rgb[3 * i + 1], p[1]) << i;
            ASSERT_EQ(rgb[3 * i + 2], p[0]) << i;
        }
    }
}

TEST(GifSource, MoreColoursStayWithinTheirMedianCutBox) {
    // 64 x 64 colours (4x, 4y, 128) of one pixel each: the median cut halves
    // the widest channel at its median until there are 16 x 16 boxes of 4 x 4
    // colours, spanning 12 per channel; the box mean lies 6 from its corners.
    Frame f = MakeFrame(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) f.Set(x, y, uint8_t(4 * x), uint8_t(4 * y), 128);
    const std::vector<uint8_t> rgb = Decode(zqb::gif::EncodeSource(f.bgra.data(), f.stride, 64, 64), 64, 64);
    ASSERT_EQ(rgb.size(), 64u * 64 * 3);
    int worst = 0;
    for (int i = 0; i < 64 * 64; ++i) {
        const uint8_t* p = f.Pixel(i % 64, i / 64);
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(rgb[3 * i + c]) - int(p[2 - c])));
    }
    EXPECT_EQ(worst, 6);
}

TEST(GifSource, RefusedFrames) {
    Frame f = MakeFrame(4, 4);
    EXPECT_THROW(zqb::gif::EncodeSource(nullptr, 16, 4, 4), std::invalid_argument);
    EXPECT_THROW(zqb::gif::EncodeSource(f.bgra.data(), 16, 0, 4), std::invalid_argument);
    EXPECT_THROW(zqb::gif::EncodeSource(f.bgra.data(), 16, 4, -1), std::invalid_argument);
    EXPECT_THROW(zqb::gif::EncodeSource(f.bgra.data(), 1 << 20, 65536, 1), std::invalid_argument);
    EXPECT_THROW(zqb::gif::EncodeSource(f.bgra.data(), 15, 4, 4), std::invalid_argument);
}

}  // namespace
