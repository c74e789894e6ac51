// Animated GIF89a assembly from single-image sources (gif_source.h): the
// file header with the first frame's colour table as global table and a
// NETSCAPE2.0 looping extension, then per frame a graphic control extension
// with the frame's delay, an image descriptor (later frames with their own
// colour table as local table) and the source's image data; the trailer ends
// the file. Blocks are copied from the source at fixed offsets, after its
// layout has been checked. Multi-byte values are 16-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace zqb::gif {

inline constexpr char FileType[] = "GIF";
inline constexpr char FileVersion[] = "89a";
inline constexpr uint8_t FileTrailer = 0x3B;
inline constexpr uint16_t ApplicationExtensionBlockIdentifier = 0xFF21;  // written as 21 FF
inline constexpr uint8_t ApplicationBlockSize = 11;
inline constexpr char ApplicationIdentification[] = "NETSCAPE2.0";
inline constexpr uint16_t GraphicControlExtensionBlockIdentifier = 0xF921;  // written as 21 F9
inline constexpr uint8_t GraphicControlExtensionBlockSize = 4;
inline constexpr std::size_t SourceGlobalColorInfoPosition = 10;
inline constexpr std::size_t SourceColorBlockPosition = 13;
inline constexpr std::size_t SourceColorBlockLength = 768;
inline constexpr std::size_t SourceGraphicControlExtensionPosition = 781;
inline constexpr std::size_t SourceGraphicControlExtensionLength = 8;
inline constexpr std::size_t SourceImageBlockPosition = 789;
inline constexpr std::size_t SourceImageBlockHeaderLength = 11;
inline constexpr std::size_t SourceImageDataPosition = SourceImageBlockPosition + SourceImageBlockHeaderLength;

// What is wrong with a source, if anything.
enum class SourceLayout {
    kOk,
    kTruncated,             // shorter than the header blocks and one data byte
    kNoSignature,           // not "GIF87a" or "GIF89a"
    kNotFullColorTable,     // no global colour table of 256 entries
    kNoGraphicControl,      // no 8-byte graphic control extension at 781
    kNoImageDescriptor,     // no image separator at 789
    kLocalColorTable,       // the image has a local colour table (its data would not start at 800)
    kBadCodeSize,           // an LZW minimum code size outside 2..8
    kTruncatedData,         // a data sub-block runs past the end of the source
};

SourceLayout CheckSource(std::span<const uint8_t> source);
const char* Describe(SourceLayout layout);

// Thrown by the writers for a source whose layout does not hold.
struct SourceLayoutError : std::runtime_error {
    explicit SourceLayoutError(SourceLayout l);
    SourceLayout layout;
};

// Appends the file header: signature, logical screen (width, height, the
// source's packed byte, background 0, aspect 1), the source's colour table
// and the looping extension with repeat_count (0: forever).
void AppendHeader(std::span<const uint8_t> source, uint16_t width, uint16_t height, uint16_t repeat_count,
                  std::vector<uint8_t>& out);

// Appends one frame: the graphic control extension (the source's packed byte
// OR 8, delay in hundredths of a second, the source's transparent index), the
// image descriptor at (x, y) with the frame's size, the colour table as local
// table unless first, the LZW code size and the data sub-blocks up to a zero
// length or the end of the source, then a block terminator.
void AppendFrame(std::span<const uint8_t> source, bool first, uint16_t x, uint16_t y, uint16_t width,
                 uint16_t height, uint16_t delay_hundredths, std::vector<uint8_t>& out);

}  // namespace zqb::gif
