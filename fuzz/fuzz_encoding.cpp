// Fuzz target: encoding detection (KX::DetectTextKind, KX::GetBufferEncoding)
// and the reading of a text file in the detected encoding, by stream
// iterator, by blocks and as a whole file.
//
// Input: byte 0 chooses the block length (1 to 256 characters) and the
// stream buffer (default or a small one); the rest is the file. Checked: the
// kind, the encoding, the open mode and the byte-order-mark length agree;
// without zero bytes treated as binary nothing is binary; the three ways of
// reading give the same characters for text (each read completes: no
// failure, nothing lost at a cut last character); the characters written back in the file's
// encoding read back as the same characters.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <locale>
#include <string>
#include <vector>

#include "KXUtil/KXEncoding.h"
#include "fuzz_support.h"
#include "text/KXEncodingCodecvt.h"
#include "text/KXEncodingInternal.h"
#include "text/KXStringUtf8.h"

namespace {

using KX::Encoding;
using KX::TextCodec;
using KX::TextKind;

constexpr int kIn = static_cast<int>(std::ios_base::in);
constexpr int kInBinary = static_cast<int>(std::ios_base::in | std::ios_base::binary);

// What GetBufferEncoding reports for each kind (encoding, open mode, mark
// length), and the codec a file of that kind is read with.
struct Expected {
    Encoding encoding;
    int mode;
    size_t bom;
    TextCodec codec;
};
constexpr Expected kExpected[] = {
    {Encoding::Unknown, kInBinary, 0, TextCodec::Utf8},     // Binary
    {Encoding::Narrow, kIn, 0, TextCodec::Windows1252},     // CodePage
    {Encoding::Narrow, kIn, 0, TextCodec::Utf8},            // Ascii
    {Encoding::Narrow, kIn, 3, TextCodec::Utf8},            // Utf8Bom
    {Encoding::Narrow, kIn, 0, TextCodec::Utf8},            // Utf8
    {Encoding::Utf16, kInBinary, 2, TextCodec::Utf16Le},    // Utf16LeBom
    {Encoding::Utf16, kInBinary, 0, TextCodec::Utf16Le},    // Utf16Le
    {Encoding::Utf16, kInBinary, 2, TextCodec::Utf16Be},    // Utf16BeBom
    {Encoding::Utf16, kInBinary, 0, TextCodec::Utf16Be},    // Utf16Be
};

std::wstring ReadByIterator(const std::wstring& path) {
    std::wifstream in;
    KX::OpenWideTextFile(in, path.c_str());
    ZQ_FUZZ_CHECK(in.is_open(), "the file does not open as text");
    try {
        return std::wstring(std::istreambuf_iterator<wchar_t>(in), std::istreambuf_iterator<wchar_t>());
    } catch (...) {
        ZQ_FUZZ_CHECK(false, "reading the text by stream iterator failed");
    }
    return {};
}

std::wstring ReadByBlocks(const std::wstring& path, std::streamsize block, std::streamsize buffer) {
    std::vector<wchar_t> storage(static_cast<size_t>(buffer));
    std::wifstream in;
    if (buffer > 0) in.rdbuf()->pubsetbuf(storage.data(), buffer);
    KX::OpenWideTextFile(in, path.c_str());
    ZQ_FUZZ_CHECK(in.is_open(), "the file does not open as text");
    std::wstring text;
    std::vector<wchar_t> buf(static_cast<size_t>(block));
    while (in.read(buf.data(), block) || in.gcount() > 0)
        text.append(buf.data(), static_cast<size_t>(in.gcount()));
    ZQ_FUZZ_CHECK(!in.bad(), "reading the text in blocks failed");
    return text;
}

// text written with the conversion facet of codec (lossy).
std::string Encode(TextCodec codec, const std::wstring& text) {
    const std::locale loc = KX::WithTextCodec(std::locale::classic(), codec, false);
    using Cvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    const Cvt& cvt = std::use_facet<Cvt>(loc);
    std::mbstate_t state{};
    std::string out(text.size() * 4, '\0');
    const wchar_t* from_next = nullptr;
    char* to_next = nullptr;
    const auto r = cvt.out(state, text.data(), text.data() + text.size(), from_next, out.data(),
                           out.data() + out.size(), to_next);
    ZQ_FUZZ_CHECK(r == Cvt::ok && from_next == text.data() + text.size(), "decoded text does not encode");
    out.resize(static_cast<size_t>(to_next - out.data()));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const std::streamsize block = 1 + data[0];
    const std::streamsize buffer = (data[0] & 0x80) ? 1 + (data[0] & 7) : 0;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // Detection of the first bytes, as a file's are examined.
    const size_t probe = std::min(bytes.size(), KX::kEncodingProbeBytes);
    const TextKind kind = KX::DetectTextKind({}, bytes.data(), probe);
    std::string buf = bytes.substr(0, probe);
    std::locale loc = std::locale::classic();
    int mode = -1;
    size_t bom = 99;
    const Encoding enc = KX::GetBufferEncoding(buf.data(), buf.size(), loc, mode, bom);
    const Expected& e = kExpected[static_cast<int>(kind)];
    ZQ_FUZZ_CHECK(enc == e.encoding && mode == e.mode && bom == e.bom,
                  "encoding, mode or mark length disagree with the kind");
    ZQ_FUZZ_CHECK(buf == bytes.substr(0, probe), "the detection changed its buffer");
    ZQ_FUZZ_CHECK(KX::DetectTextKind({false, 70, 10}, bytes.data(), probe) != TextKind::Binary,
                  "binary although zero bytes count as text");

    // The file read three ways. Data that is not text keeps the user's locale
    // for the stream (and may fail there), so only text files are compared.
    const std::string path = zqfuzz::ScratchDir::Get().Path("text.txt");
    zqfuzz::WriteFile(path, bytes);
    const std::wstring wpath(path.begin(), path.end());  // the scratch path is ASCII
    if (kind == TextKind::Binary) {
        std::string utf8;
        ZQ_FUZZ_CHECK(KX::ReadTextFileAsUtf8(wpath.c_str(), utf8), "the whole file cannot be read");
        return 0;
    }
    const std::wstring by_iterator = ReadByIterator(wpath);
    ZQ_FUZZ_CHECK(ReadByBlocks(wpath, block, buffer) == by_iterator,
                  "block reading and stream reading give different text");
    std::string utf8;
    ZQ_FUZZ_CHECK(KX::ReadTextFileAsUtf8(wpath.c_str(), utf8), "the whole file cannot be read");
    ZQ_FUZZ_CHECK(KX::Utf8::ToWide(utf8) == by_iterator, "whole-file reading and stream reading differ");

    // Every decoded character has a form in the file's encoding.
    const std::string again = Encode(e.codec, by_iterator);
    ZQ_FUZZ_CHECK(KX::DecodeText(e.codec, again) == by_iterator, "the text does not survive a round trip");
    return 0;
}
