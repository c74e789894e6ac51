// Text-encoding detection and reading text files in the detected encoding.
#include "KXUtil/KXEncoding.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "KXUtil/KXString.h"
#include "test_support.h"
#include "text/KXEncodingInternal.h"
#include "text/KXStringUtf8.h"

namespace {

using KX::Encoding;
using KX::TextKind;
constexpr int kIn = static_cast<int>(std::ios_base::in);
constexpr int kInBinary = static_cast<int>(std::ios_base::in | std::ios_base::binary);

// n bytes of text without line ends in which every pair holds one letter and,
// for the first zeroPairs pairs, a zero on the side given (true: odd offsets).
std::string ZeroPattern(size_t pairs, size_t zeroPairs, bool zeroAtOdd) {
    std::string s;
    for (size_t i = 0; i < pairs; ++i) {
        const char other = i < zeroPairs ? '\0' : 'b';
        if (zeroAtOdd) s += {'a', other};
        else s += {other, 'a'};
    }
    return s;
}

// The wide text that the conversion facet of loc reads from bytes.
std::wstring ReadWith(const std::locale& loc, const std::string& bytes) {
    using Cvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    const Cvt& cvt = std::use_facet<Cvt>(loc);
    std::mbstate_t st{};
    std::wstring out(bytes.size(), L'\0');
    const char* from_next;
    wchar_t* to_next;
    cvt.in(st, bytes.data(), bytes.data() + bytes.size(), from_next, out.data(), out.data() + out.size(),
           to_next);
    out.resize(static_cast<size_t>(to_next - out.data()));
    return out;
}

TEST(KXEncoding, DetectionTable) {
    const std::string withBoth =  // both line-end orders: decided by the zero statistics
        ZeroPattern(18, 18, true) + std::string("\x0D\x00\x00\x0A", 4);
    const struct Case {
        const char* what;
        std::string bytes;
        TextKind kind;
        Encoding encoding;
        int mode;
        size_t bom;
    } cases[] = {
        {"empty", "", TextKind::Ascii, Encoding::Narrow, kIn, 0},
        {"ascii", "hello\r\n", TextKind::Ascii, Encoding::Narrow, kIn, 0},
        {"lead byte cut at the end", "\x41\xC3", TextKind::Ascii, Encoding::Narrow, kIn, 0},
        {"two-byte sequence", "\xC3\xA9", TextKind::Utf8, Encoding::Narrow, kIn, 0},
        {"overlong lead", "\xC0\x80", TextKind::CodePage, Encoding::Narrow, kIn, 0},
        {"latin-1 text", "caf\xE9!", TextKind::CodePage, Encoding::Narrow, kIn, 0},
        {"utf-8 mark", "\xEF\xBB\xBFx", TextKind::Utf8Bom, Encoding::Narrow, kIn, 3},
        {"utf-16le mark", "\xFF\xFE" "a", TextKind::Utf16LeBom, Encoding::Utf16, kInBinary, 2},
        {"utf-16be mark", "\xFE\xFF", TextKind::Utf16BeBom, Encoding::Utf16, kInBinary, 2},
        {"utf-16le line ends", std::string("a\0\r\0\n\0", 6), TextKind::Utf16Le, Encoding::Utf16, kInBinary, 0},
        {"utf-16be line ends", std::string("\0a\0\r\0\n", 6), TextKind::Utf16Be, Encoding::Utf16, kInBinary, 0},
        {"80% zeros at odd offsets", ZeroPattern(10, 8, true), TextKind::Utf16Le, Encoding::Utf16, kInBinary, 0},
        {"80% zeros at even offsets", ZeroPattern(10, 8, false), TextKind::Utf16Be, Encoding::Utf16, kInBinary, 0},
        {"exactly 70% is not enough", ZeroPattern(10, 7, true), TextKind::Binary, Encoding::Unknown, kInBinary, 0},
        {"both line-end orders", withBoth, TextKind::Utf16Le, Encoding::Utf16, kInBinary, 0},
        {"both orders, even share", std::string("\x0D\x00\x00\x0A", 4), TextKind::Binary, Encoding::Unknown,
         kInBinary, 0},
        {"zero bytes", std::string("\x01\x00\x02\x03", 4), TextKind::Binary, Encoding::Unknown, kInBinary, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(KX::DetectTextKind({}, c.bytes.data(), c.bytes.size()), c.kind);
        std::string buffer = c.bytes;
        std::locale loc = std::locale::classic();
        int mode = -1;
        size_t bom = 99;
        EXPECT_EQ(KX::GetBufferEncoding(buffer.data(), buffer.size(), loc, mode, bom), c.encoding);
        EXPECT_EQ(mode, c.mode);
        EXPECT_EQ(bom, c.bom);
    }
}

TEST(KXEncoding, SettingsAllowZeroBytesInText) {
    const std::string s("ab\0c", 4);
    EXPECT_EQ(KX::DetectTextKind({}, s.data(), s.size()), TextKind::Binary);
    EXPECT_EQ(KX::DetectTextKind({false, 70, 10}, s.data(), s.size()), TextKind::Ascii);
    const std::string z("\x80\x00\x02\x03", 4);  // leaves the UTF-8 scan at 0x80
    EXPECT_EQ(KX::DetectTextKind({}, z.data(), z.size()), TextKind::Binary);
    EXPECT_EQ(KX::DetectTextKind({false, 70, 10}, z.data(), z.size()), TextKind::CodePage);
}

TEST(KXEncoding, LocaleReadsTheDetectedEncoding) {
    const struct { std::string bytes; std::string body; std::wstring text; } cases[] = {
        {std::string("a\0\r\0\n\0", 6), std::string("a\0\r\0\n\0", 6), L"a\r\n"},
        {std::string("\0a\0\r\0\n", 6), std::string("\0a\0\r\0\n", 6), L"a\r\n"},
        {std::string("\xFF\xFE\xB0\x00\x2D\x4E", 6), std::string("\xB0\x00\x2D\x4E", 4), L"\u00B0\u4E2D"},
        {"\xC2\xB0" "C", "\xC2\xB0" "C", L"\u00B0C"},
        {"\x80 caf\xE9", "\x80 caf\xE9", L"\u20AC caf\u00E9"},  // code page: Windows-1252
    };
    for (const auto& c : cases) {
        std::string buffer = c.bytes;
        std::locale loc = std::locale::classic();
        int mode;
        size_t bom;
        KX::GetBufferEncoding(buffer.data(), buffer.size(), loc, mode, bom);
        EXPECT_EQ(ReadWith(loc, c.body), c.text);
    }
}

// Reads all characters of a stream opened by OpenWideTextFile.
std::wstring ReadAll(const std::string& path) {
    std::wifstream in;
    KX::OpenWideTextFile(in, kxtest::Wide(path).c_str());
    if (!in.is_open()) return L"<not open>";
    return std::wstring(std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>());
}

TEST(KXEncoding, WideTextFilesInEveryEncoding) {
    kxtest::TempDir dir;
    // A long ASCII head puts the first non-ASCII character beyond the 4096
    // bytes examined: narrow text is read as UTF-8.
    const std::string head(5000, 'x');
    const struct { const char* name; std::string bytes; std::wstring text; } cases[] = {
        {"le_bom.txt", std::string("\xFF\xFE\xB0\x00" "C\x00\n\x00\x2D\x4E\x3D\xD8\x00\xDE", 14),
         L"\u00B0C\n\u4E2D\U0001F600"},
        {"be.txt", std::string("\x00" "a\x00\r\x00\n\x00\xB0", 8), L"a\r\n\u00B0"},
        {"utf8_bom.txt", "\xEF\xBB\xBF" "\xE4\xB8\xAD", L"\u4E2D"},
        {"utf8.txt", "\xC2\xB0" "C", L"\u00B0C"},
        {"cp1252.txt", "\x80\xE9", L"\u20AC\u00E9"},
        {"long_ascii.txt", head + "\xC2\xB0", std::wstring(head.begin(), head.end()) + L"\u00B0"},
        // Not valid UTF-8 within the bytes examined: the whole file is code-page text.
        {"invalid_utf8.txt", "\xC2\xB0\xFF", L"\u00C2\u00B0\u00FF"},
        // Invalid only beyond them: read as UTF-8, the bad byte becomes U+FFFD.
        {"late_invalid.txt", head + "\xFF", std::wstring(head.begin(), head.end()) + L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadAll(dir.Write(c.name, c.bytes)), c.text);
        std::string utf8;
        EXPECT_TRUE(KX::ReadTextFileAsUtf8(kxtest::Wide(dir.Path(c.name)).c_str(), utf8));
    }
    std::wifstream missing;
    KX::OpenWideTextFile(missing, kxtest::Wide(dir.Path("none.txt")).c_str());
    EXPECT_TRUE(missing.fail());
    std::string out = "x";
    EXPECT_FALSE(KX::ReadTextFileAsUtf8(kxtest::Wide(dir.Path("none.txt")).c_str(), out));
    EXPECT_TRUE(out.empty());
}

// Reads a stream opened by OpenWideTextFile in blocks of `block` characters,
// with a stream buffer of `buffer` characters (0: the default).
std::wstring ReadBlocks(const std::string& path, std::streamsize block, std::streamsize buffer) {
    std::vector<wchar_t> storage(static_cast<size_t>(buffer));
    std::wifstream in;
    if (buffer > 0) in.rdbuf()->pubsetbuf(storage.data(), buffer);
    KX::OpenWideTextFile(in, kxtest::Wide(path).c_str());
    if (!in.is_open()) return L"<not open>";
    std::wstring text;
    std::vector<wchar_t> buf(static_cast<size_t>(block));
    while (in.read(buf.data(), block) || in.gcount() > 0) text.append(buf.data(), static_cast<size_t>(in.gcount()));
    if (in.bad()) text += L"<bad>";
    return text;
}

// A file whose last character is cut gives every complete character and one
// U+FFFD for the cut tail, by stream iterator, by blocks of any size over any
// stream buffer, and as a whole file. A character cut only by a buffer
// boundary inside the file is read whole.
TEST(KXEncoding, LastCharacterCutByTheEndOfTheFile) {
    kxtest::TempDir dir;
    const std::string xs(5000, 'x');
    const std::wstring wxs(5000, L'x');
    std::string le5000 = "\xFF\xFE";
    for (int i = 0; i < 5000; ++i) le5000 += std::string("y\0", 2);
    std::string across;  // two-byte characters across the 8191-byte refill boundary
    for (int i = 0; i < 4100; ++i) across += "\xC3\xA9";
    const struct { const char* name; std::string bytes; std::wstring text; } cases[] = {
        {"utf-8 lead byte", "A\xC3", L"A\uFFFD"},
        {"utf-8 after a long head", xs + "\xC3", wxs + L"\uFFFD"},
        {"utf-8 two of three bytes", "\xC3\xA9\xE2\x82", L"\u00E9\uFFFD"},
        {"utf-8 three of four bytes", "\xEF\xBB\xBF\xF0\x9F\x98", L"\uFFFD"},
        {"utf-8 tail alone", "\xEF\xBB\xBF\xE2", L"\uFFFD"},
        // F0 A0 starts a sequence that DE does not continue: two invalid
        // bytes, then DE cut. A small buffer fills up just before the tail.
        {"utf-8 invalid bytes, then a cut tail", "\xEF\xBB\xBF\xF0\xA0\xDE", L"\uFFFD\uFFFD\uFFFD"},
        {"utf-16le odd length", std::string("\xFF\xFE" "a\0" "b", 5), L"a\uFFFD"},
        {"utf-16le lone high surrogate", std::string("\xFF\xFE" "a\0\x3D\xD8", 6), L"a\uFFFD"},
        {"utf-16le surrogate and a byte", std::string("\xFF\xFE" "a\0\x3D\xD8\x00", 7), L"a\uFFFD"},
        {"utf-16be odd length", std::string("\xFE\xFF\0a\0", 5), L"a\uFFFD"},
        {"utf-16le long, odd length", le5000 + "z", std::wstring(5000, L'y') + L"\uFFFD"},
        {"utf-8 across refills, whole", across, std::wstring(4100, L'\u00E9')},
        {"utf-8 across refills, cut", across + "\xC3", std::wstring(4100, L'\u00E9') + L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("cut.txt", c.bytes);
        EXPECT_EQ(ReadAll(path), c.text);
        for (std::streamsize block : {1, 3, 4096}) {
            for (std::streamsize buffer : {0, 1, 3, 4, 5}) {
                SCOPED_TRACE(testing::Message() << "block " << block << ", buffer " << buffer);
                EXPECT_EQ(ReadBlocks(path, block, buffer), c.text);
            }
        }
        std::string utf8;
        ASSERT_TRUE(KX::ReadTextFileAsUtf8(kxtest::Wide(path).c_str(), utf8));
        EXPECT_EQ(utf8, KX::Utf8::FromWide(c.text));
    }
    // The text conversion through such a facet ends the same way.
    std::string probe = "A\xC3";
    std::locale loc = std::locale::classic();
    int mode;
    size_t bom;
    KX::GetBufferEncoding(probe.data(), probe.size(), loc, mode, bom);
    EXPECT_EQ(KX::ConvertStringToWString("A\xC3", loc), L"A\uFFFD");
    EXPECT_EQ(KX::ConvertStringToWString("\xE2\x82", loc), L"\uFFFD");
}

TEST(KXEncoding, FilesAsUtf8) {
    kxtest::TempDir dir;
    const struct { const char* name; std::string bytes; std::string utf8; } cases[] = {
        {"le.txt", std::string("\xFF\xFE<\x00\xB0\x00\x2D\x4E", 8), "<\xC2\xB0\xE4\xB8\xAD"},
        {"be.txt", std::string("\x00<\x00\n\x4E\x2D", 6), "<\n\xE4\xB8\xAD"},
        {"odd_end.txt", std::string("\xFF\xFE" "a\x00" "b", 5), "a\xEF\xBF\xBD"},
        {"bom8.txt", "\xEF\xBB\xBF<a/>", "<a/>"},
        {"cp.txt", "<\xB0>", "<\xC2\xB0>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string utf8;
        ASSERT_TRUE(KX::ReadTextFileAsUtf8(kxtest::Wide(dir.Write(c.name, c.bytes)).c_str(), utf8));
        EXPECT_EQ(utf8, c.utf8);
    }
}

}  // namespace
