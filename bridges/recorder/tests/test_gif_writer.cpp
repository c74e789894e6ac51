// Tests of the animated GIF assembly: the source layout check on every fault
// and every truncation, the header and frame bytes against hand-written
// expectations, and the sub-block copy.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "gif_writer.h"

namespace {

using zqb::gif::SourceLayout;

// A source in the expected layout, 5 x 3 pixels, colour table entries
// (i, 255 - i, i / 2), data sub-blocks 02 AA BB, 01 CC, terminator, trailer.
std::vector<uint8_t> MakeSource(uint8_t control_packed = 0, uint8_t transparent = 0) {
    // Thirteen header bytes: the signature, width 5 and height 3 with the low byte first, then
    // 0xF7, whose top bit announces a global table and whose low three bits, 7, size it at 2^(7+1)
    // = 256 entries. The tests below edit the source by fixed offsets, so a byte added or removed
    // here moves every later part away from them.
    std::vector<uint8_t> s = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0xF7, 0, 0};
    // Fills offsets 13 to 780. Red rises by one per entry, so no two entries are equal and a table
    // copied from a shifted offset fails the comparisons.
    for (int i = 0; i < 256; ++i) {
        s.push_back(static_cast<uint8_t>(i));
        s.push_back(static_cast<uint8_t>(255 - i));
        s.push_back(static_cast<uint8_t>(i / 2));
    }
    // Offsets 781 to 788; the two parameters land at 784 and 787.
    const uint8_t control[] = {0x21, 0xF9, 0x04, control_packed, 0, 0, transparent, 0};
    s.insert(s.end(), control, control + 8);
    // Offsets 789 to 806: the descriptor ends at 798, the code size is at 799, the data blocks
    // start at 800 and 803, the terminator is at 805 and the trailer at 806. The whole source is
    // 807 bytes.
    const uint8_t image[] = {0x2C, 0, 0, 0, 0, 5, 0, 3, 0, 0, 8, 2, 0xAA, 0xBB, 1, 0xCC, 0, 0x3B};
    s.insert(s.end(), image, image + sizeof image);
    return s;
}

std::vector<uint8_t> Table(const std::vector<uint8_t>& source) {
    // 13 + 256 x 3 = 781, so the range ends just before the control block.
    return std::vector<uint8_t>(source.begin() + 13, source.begin() + 781);
}

void Append(std::vector<uint8_t>& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

TEST(GifWriter, SourceLayoutFaultsAreNamed) {
    struct Case {
        const char* what;
        // Applied to a fresh valid source for every case, so faults do not add up from one case to
        // the next.
        std::function<void(std::vector<uint8_t>&)> edit;
        SourceLayout expected;
    };
    // The resize cases follow the block bounds: 803 bytes end just after 02 AA BB and pass, while
    // 802 bytes lose BB and cut the block. 800 bytes end right after the code size and pass with
    // no data at all; 799 bytes lack the code size itself.
    const Case cases[] = {
        {"valid", [](auto&) {}, SourceLayout::kOk},
        {"GIF87a", [](auto& s) { s[4] = '7'; }, SourceLayout::kOk},
        {"ends after a block", [](auto& s) { s.resize(803); }, SourceLayout::kOk},
        {"ends at the data", [](auto& s) { s.resize(800); }, SourceLayout::kOk},
        {"header only", [](auto& s) { s.resize(799); }, SourceLayout::kTruncated},
        {"empty", [](auto& s) { s.clear(); }, SourceLayout::kTruncated},
        {"PNG signature", [](auto& s) { std::memcpy(s.data(), "\x89PNG\r\n", 6); }, SourceLayout::kNoSignature},
        {"GIF88a", [](auto& s) { s[4] = '8'; }, SourceLayout::kNoSignature},
        {"128-entry table", [](auto& s) { s[10] = 0xF6; }, SourceLayout::kNotFullColorTable},
        {"no global table", [](auto& s) { s[10] = 0x77; }, SourceLayout::kNotFullColorTable},
        {"image after the table", [](auto& s) { s[781] = 0x2C; }, SourceLayout::kNoGraphicControl},
        {"comment extension", [](auto& s) { s[782] = 0xFE; }, SourceLayout::kNoGraphicControl},
        {"control block of 5", [](auto& s) { s[783] = 5; }, SourceLayout::kNoGraphicControl},
        {"control not terminated", [](auto& s) { s[788] = 1; }, SourceLayout::kNoGraphicControl},
        {"no image separator", [](auto& s) { s[789] = 0x21; }, SourceLayout::kNoImageDescriptor},
        {"local colour table", [](auto& s) { s[798] = 0x87; }, SourceLayout::kLocalColorTable},
        {"code size 1", [](auto& s) { s[799] = 1; }, SourceLayout::kBadCodeSize},
        {"code size 12", [](auto& s) { s[799] = 12; }, SourceLayout::kBadCodeSize},
        {"block past the end", [](auto& s) { s[803] = 40; }, SourceLayout::kTruncatedData},
        {"cut inside a block", [](auto& s) { s.resize(802); }, SourceLayout::kTruncatedData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> s = MakeSource();
        c.edit(s);
        EXPECT_EQ(zqb::gif::CheckSource(s), c.expected);
        if (c.expected != SourceLayout::kOk) {
            // The single 7 is a marker: both calls must throw before they append anything, so a
            // refused source leaves the caller's buffer as it was.
            std::vector<uint8_t> out = {7};
            EXPECT_THROW(zqb::gif::AppendFrame(s, true, 0, 0, 5, 3, 10, out), zqb::gif::SourceLayoutError);
            EXPECT_THROW(zqb::gif::AppendHeader(s, 5, 3, 0, out), zqb::gif::SourceLayoutError);
            EXPECT_EQ(out, std::vector<uint8_t>{7});
        }
    }
}

TEST(GifWriter, EveryTruncationIsCheckedWithinTheSource) {
    // Each prefix sits at the end of its own allocation, so a read past it is
    // a sanitizer report. Prefixes ending inside the header or a block are refused.
    const std::vector<uint8_t> full = MakeSource();
    // The bound is inclusive, so both the empty prefix and the complete source are tried.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        SCOPED_TRACE(n);
        std::vector<uint8_t> prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        const SourceLayout layout = zqb::gif::CheckSource(prefix);
        // The accepted lengths: 800 ends after the code size, 803 after the first block, 805 after
        // the second, 806 after the terminator and 807 after the trailer. Lengths 801, 802 and 804
        // stop inside a block, for instance 804 with a length byte of 1 and no data byte behind
        // it.
        const bool at_boundary = n == 800 || n == 803 || n >= 805;
        EXPECT_EQ(layout == SourceLayout::kOk, at_boundary);
        if (layout == SourceLayout::kOk) {
            std::vector<uint8_t> out;
            zqb::gif::AppendFrame(prefix, false, 0, 0, 5, 3, 0, out);
            // Prefixes of 800, 803 and 805 bytes have no terminator of their own, so the writer
            // has to supply the closing zero.
            EXPECT_EQ(out.back(), 0);
        }
    }
}

TEST(GifWriter, HeaderHoldsTheScreenTheTableAndTheLoopExtension) {
    const std::vector<uint8_t> source = MakeSource();
    std::vector<uint8_t> out;
    zqb::gif::AppendHeader(source, 300, 2, 0, out);
    // The screen size comes from the arguments and not from the 5 x 3 source: 300 is 0x012C,
    // stored as 2C 01.
    std::vector<uint8_t> expected = {'G', 'I', 'F', '8', '9', 'a', 0x2C, 0x01, 0x02, 0x00, 0xF7, 0, 1};
    const auto table = Table(source);
    expected.insert(expected.end(), table.begin(), table.end());
    Append(expected, {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0});
    EXPECT_EQ(out, expected);
    // 13 header bytes, 768 table bytes and 19 bytes of loop extension.
    EXPECT_EQ(out.size(), 800u);
}

TEST(GifWriter, FramesCarryTheirControlDescriptorAndData) {
    const std::vector<uint8_t> source = MakeSource();
    std::vector<uint8_t> first, later;
    // The first frame relies on the global table that AppendHeader wrote, so its descriptor has
    // the local table bit clear and the data follows directly.
    zqb::gif::AppendFrame(source, true, 0, 0, 5, 3, 0x0A, first);
    EXPECT_EQ(first, (std::vector<uint8_t>{0x21, 0xF9, 4, 0x08, 0x0A, 0, 0, 0,          // control, disposal 2
                                           0x2C, 0, 0, 0, 0, 5, 0, 3, 0, 7,             // descriptor, no local table
                                           8, 2, 0xAA, 0xBB, 1, 0xCC, 0}));             // code size, data, end

    // Position, size and delay each need two bytes here, which shows the byte order: 258 becomes
    // 02 01, 640 becomes 80 02 and 0x1234 becomes 34 12.
    zqb::gif::AppendFrame(source, false, 0x0102, 7, 640, 480, 0x1234, later);
    std::vector<uint8_t> expected = {0x21, 0xF9, 4, 0x08, 0x34, 0x12, 0, 0,
                                     0x2C, 0x02, 0x01, 7, 0, 0x80, 0x02, 0xE0, 0x01, 0xB7};  // (F7 & 3F) | 80
    const auto table = Table(source);
    expected.insert(expected.end(), table.begin(), table.end());
    Append(expected, {8, 2, 0xAA, 0xBB, 1, 0xCC, 0});
    EXPECT_EQ(later, expected);
}

TEST(GifWriter, ControlPackedByteGetsDisposalAndKeepsTransparency) {
    // The written byte is the source's packed byte with 0x08 set and its other bits kept: 0x04
    // gives 0x0C, and 0x1D already holds the bit and stays as it is.
    const struct {
        uint8_t packed, transparent, written;
    } cases[] = {{0x00, 0, 0x08}, {0x01, 17, 0x09}, {0x08, 0, 0x08}, {0x04, 3, 0x0C}, {0x1D, 255, 0x1D}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.packed));
        std::vector<uint8_t> out;
        zqb::gif::AppendFrame(MakeSource(c.packed, c.transparent), true, 0, 0, 5, 3, 0, out);
        // AppendFrame writes no header, so the control block starts at offset 0, with the packed
        // byte at 3 and the transparent index at 6.
        EXPECT_EQ(out[3], c.written);
        EXPECT_EQ(out[6], c.transparent);
    }
}

TEST(GifWriter, DataCopyStopsAtTheTerminatorOrTheEnd) {
    std::vector<uint8_t> source = MakeSource();
    source.insert(source.end() - 1, {3, 1, 2, 3});  // after the terminator: not copied
    std::vector<uint8_t> out;
    zqb::gif::AppendFrame(source, true, 0, 0, 5, 3, 0, out);
    // The seven bytes run from the code size to the terminator; had the extra block been copied,
    // the output would end in 3, 1, 2, 3 or a zero after them.
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 7, out.end()), (std::vector<uint8_t>{8, 2, 0xAA, 0xBB, 1, 0xCC, 0}));

    source = MakeSource();
    source.resize(805);  // the last block reaches the end: no terminator in the source
    out.clear();
    zqb::gif::AppendFrame(source, true, 0, 0, 5, 3, 0, out);
    EXPECT_EQ(std::vector<uint8_t>(out.end() - 7, out.end()), (std::vector<uint8_t>{8, 2, 0xAA, 0xBB, 1, 0xCC, 0}));
}

}  // namespace
