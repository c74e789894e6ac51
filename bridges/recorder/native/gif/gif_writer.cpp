// This file implements the animated GIF assembly (gif_writer.h): the source
// layout check, the file header and the frame blocks.
#include "gif_writer.h"

#include <cstring>

namespace zqb::gif {

namespace {

// Low byte first, so the identifier 0xF921 goes out as 21 F9.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Copies the characters without the terminating zero, which must not end up in the file.
void PutText(std::vector<uint8_t>& out, const char* text) {
    out.insert(out.end(), text, text + std::strlen(text));
}

// Both writers call this before they append anything, so a refused source leaves the output as it
// was.
void Require(std::span<const uint8_t> source) {
    const SourceLayout layout = CheckSource(source);
    if (layout != SourceLayout::kOk) throw SourceLayoutError(layout);
}

// Call only after Require: subspan does not check its range. The table ends at 13 + 768 = 781,
// where the graphic control extension begins.
std::span<const uint8_t> ColorTable(std::span<const uint8_t> source) {
    return source.subspan(SourceColorBlockPosition, SourceColorBlockLength);
}

}  // namespace

SourceLayout CheckSource(std::span<const uint8_t> s) {
    // Comes first because the checks below read fixed offsets up to 799 without testing the size
    // again.
    if (s.size() < SourceImageDataPosition) return SourceLayout::kTruncated;
    if (std::memcmp(s.data(), "GIF87a", 6) != 0 && std::memcmp(s.data(), "GIF89a", 6) != 0) {
        return SourceLayout::kNoSignature;
    }
    // The top bit says that a global table is present, and the low three bits, all set, give its
    // size as 2^(7 + 1) = 256 entries.
    if ((s[SourceGlobalColorInfoPosition] & 0x87) != 0x87) return SourceLayout::kNotFullColorTable;
    const std::size_t gce = SourceGraphicControlExtensionPosition;
    // Besides introducer, label and size, the terminator at 781 + 7 = 788 must be zero, which
    // confirms that the image block starts at 789.
    if (s[gce] != 0x21 || s[gce + 1] != 0xF9 || s[gce + 2] != GraphicControlExtensionBlockSize ||
        s[gce + SourceGraphicControlExtensionLength - 1] != 0) {
        return SourceLayout::kNoGraphicControl;
    }
    if (s[SourceImageBlockPosition] != 0x2C) return SourceLayout::kNoImageDescriptor;
    if (s[SourceImageBlockPosition + 9] & 0x80) return SourceLayout::kLocalColorTable;
    const uint8_t code_size = s[SourceImageDataPosition - 1];
    if (code_size < 2 || code_size > 8) return SourceLayout::kBadCodeSize;
    // The sub-blocks end at a zero length byte or exactly at the end of the source.
    std::size_t at = SourceImageDataPosition;
    // Each step skips a length byte and its data. In a source of 810 bytes, a block of length 9 at
    // 800 ends exactly at 810 and passes; length 10 would reach 811 and is refused.
    while (at < s.size() && s[at] != 0) {
        at += 1 + std::size_t{s[at]};
        if (at > s.size()) return SourceLayout::kTruncatedData;
    }
    return SourceLayout::kOk;
}

const char* Describe(SourceLayout layout) {
    switch (layout) {
    case SourceLayout::kOk: return "the GIF source has the expected layout";
    case SourceLayout::kTruncated: return "the GIF source is too short";
    case SourceLayout::kNoSignature: return "the GIF source has no GIF signature";
    case SourceLayout::kNotFullColorTable: return "the GIF source has no global colour table of 256 entries";
    case SourceLayout::kNoGraphicControl: return "the GIF source has no graphic control extension after its colour table";
    case SourceLayout::kNoImageDescriptor: return "the GIF source has no image descriptor after its graphic control extension";
    case SourceLayout::kLocalColorTable: return "the GIF source's image has a local colour table";
    case SourceLayout::kBadCodeSize: return "the GIF source's LZW minimum code size is outside 2..8";
    case SourceLayout::kTruncatedData: return "the GIF source's image data runs past its end";
    }
    // Reached only by a value that is not one of the enumerators.
    return "the GIF source has an unknown layout fault";
}

SourceLayoutError::SourceLayoutError(SourceLayout l) : std::runtime_error(Describe(l)), layout(l) {}

void AppendHeader(std::span<const uint8_t> source, uint16_t width, uint16_t height, uint16_t repeat_count,
                  std::vector<uint8_t>& out) {
    Require(source);
    PutText(out, FileType);
    PutText(out, FileVersion);
    Put16(out, width);
    Put16(out, height);
    // The check has made sure that this byte announces 256 entries, which matches the 768 table
    // bytes copied below.
    out.push_back(source[SourceGlobalColorInfoPosition]);
    out.push_back(0);  // background colour index
    out.push_back(1);  // pixel aspect ratio byte
    // The first frame carries no table of its own, so the header must be built from that frame's
    // source for its colours to be right.
    const auto table = ColorTable(source);
    out.insert(out.end(), table.begin(), table.end());

    Put16(out, ApplicationExtensionBlockIdentifier);
    out.push_back(ApplicationBlockSize);
    PutText(out, ApplicationIdentification);
    out.push_back(3);  // sub-block size
    out.push_back(1);  // sub-block id: loop count
    Put16(out, repeat_count);
    // A zero length ends the extension's sub-blocks.
    out.push_back(0);
}

// Call after AppendHeader, once per frame in playing order. The file trailer is not written here,
// so more frames can follow.
void AppendFrame(std::span<const uint8_t> source, bool first, uint16_t x, uint16_t y, uint16_t width,
                 uint16_t height, uint16_t delay_hundredths, std::vector<uint8_t>& out) {
    Require(source);
    const std::size_t gce = SourceGraphicControlExtensionPosition;
    Put16(out, GraphicControlExtensionBlockIdentifier);
    out.push_back(GraphicControlExtensionBlockSize);
    // The source's other bits are kept: 1, the transparency flag alone, becomes 9.
    out.push_back(static_cast<uint8_t>(source[gce + 3] | 8));  // disposal: restore to background
    Put16(out, delay_hundredths);
    out.push_back(source[gce + 6]);  // transparent colour index
    out.push_back(0);

    out.push_back(source[SourceImageBlockPosition]);
    // Position and size come from the caller; the values in the source's descriptor are not used.
    Put16(out, x);
    Put16(out, y);
    Put16(out, width);
    Put16(out, height);
    if (first) {
        out.push_back(7);  // no local colour table
    } else {
        // Keeps the table size bits, clears the interlace bit and marks a local table: 0xF7 & 0x3F
        // = 0x37, and with 0x80 it becomes 0xB7.
        out.push_back(static_cast<uint8_t>((source[SourceGlobalColorInfoPosition] & 0x3F) | 0x80));
        const auto table = ColorTable(source);
        out.insert(out.end(), table.begin(), table.end());
    }
    out.push_back(source[SourceImageDataPosition - 1]);  // LZW minimum code size

    std::size_t at = SourceImageDataPosition;
    // Copies each sub-block with its length byte and stops in front of the terminator, if there is
    // one.
    while (at < source.size() && source[at] != 0) {
        const std::size_t n = 1 + std::size_t{source[at]};  // within the source: checked above
        out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(at),
                   source.begin() + static_cast<std::ptrdiff_t>(at + n));
        at += n;
    }
    // The loop never copies a terminator, so exactly one is written whether the source had one or
    // simply ended.
    out.push_back(0);
}

}  // namespace zqb::gif
