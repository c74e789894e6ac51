// This file contains the text-encoding detection (KX::DetectTextKind,
// KX::GetBufferEncoding) and the readers of text files in a detected encoding.
#include "KXUtil/KXEncoding.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "text/KXEncodingCodecvt.h"
#include "text/KXEncodingInternal.h"
#include "text/KXStringInternal.h"
#include "text/KXStringUtf8.h"

namespace KX {

namespace {

// Held as int because GetBufferEncoding hands the mode back through an int&; OpenWideTextFile
// casts it to openmode again.
constexpr int kModeRead = static_cast<int>(std::ios_base::in);
constexpr int kModeReadBinary = static_cast<int>(std::ios_base::in | std::ios_base::binary);

struct Classified {
    TextKind kind;
    TextCodec codec;
    size_t bomLength;
};

// Runs the detector with default settings, so a zero byte ends the UTF-8 scan and Binary is a
// possible result. Binary falls to the default case and is paired with the UTF-8 codec, which is
// why ReadTextFileAsUtf8 still decodes such data instead of refusing it.
Classified Classify(const char* buffer, size_t length) {
    const TextKind kind = DetectTextKind(EncodingDetectionSettings{}, buffer, length);
    switch (kind) {
    case TextKind::Utf16LeBom: return {kind, TextCodec::Utf16Le, 2};
    case TextKind::Utf16Le: return {kind, TextCodec::Utf16Le, 0};
    case TextKind::Utf16BeBom: return {kind, TextCodec::Utf16Be, 2};
    case TextKind::Utf16Be: return {kind, TextCodec::Utf16Be, 0};
    case TextKind::Utf8Bom: return {kind, TextCodec::Utf8, 3};
    case TextKind::CodePage: return {kind, TextCodec::Windows1252, 0};
    // Narrow text is UTF-8 here; unknown data is read the same way.
    default: return {kind, TextCodec::Utf8, 0};
    }
}

// Every byte of a file; false when it cannot be opened or read.
bool ReadWholeFile(const wchar_t* path, std::string& bytes) {
    bytes.clear();
    if (path == nullptr) return false;
    // Binary mode keeps the bytes as they are on disk; newline translation could alter UTF-16
    // pairs before they are examined.
    std::ifstream in(Utf8::FromWide(path), std::ios_base::in | std::ios_base::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// The tests run from strongest to weakest evidence and the first match wins, so their order
// matters: a byte-order mark decides without a look at the rest, and the zero statistics see only
// data that failed the UTF-8 scan and the line-end test. A null buffer counts as empty and gives
// Ascii, whatever length says.
TextKind DetectTextKind(const EncodingDetectionSettings& settings, const char* buffer, size_t length) {
    const auto* b = reinterpret_cast<const unsigned char*>(buffer);
    const size_t n = b ? length : 0;

    // 1. Byte-order marks.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return TextKind::Utf16LeBom;
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return TextKind::Utf16BeBom;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return TextKind::Utf8Bom;
    // 2. Nothing to look at.
    if (n == 0) return TextKind::Ascii;

    // 3. UTF-8 scan; running out of bytes, even inside a sequence, ends it.
    {
        // Set once a trailing byte has been accepted; it is what separates Utf8 from Ascii when
        // the scan reaches the end.
        bool continuation = false;
        size_t i = 0;
        bool left = false;
        while (i < n && !left) {
            const unsigned char c = b[i];
            if (c == 0) {
                // UTF-16 text in Latin script is full of zero bytes, so a zero only ends this scan
                // and leaves the choice between UTF-16 and Binary to the later steps. With the
                // setting off, zeros are stepped over like ASCII.
                if (settings.nulMeansBinary) left = true;
                else ++i;
                continue;
            }
            if (c < 0x80) {
                ++i;
                continue;
            }
            int follow;
            // C0 and C1 could only start overlong forms, and lead bytes above F4 would pass
            // U+10FFFF, so none of them has a branch here.
            if (c >= 0xC2 && c <= 0xDF) follow = 1;
            else if (c >= 0xE0 && c <= 0xEF) follow = 2;
            else if (c >= 0xF0 && c <= 0xF4) follow = 3;
            else {
                left = true;
                continue;
            }
            ++i;
            // The i < n test lets a sequence cut by the end of the probe pass. A probe whose last
            // bytes are E2 82 is still Utf8, although the third byte of that character lies beyond
            // it.
            for (int k = 0; k < follow && i < n; ++k, ++i) {
                if (b[i] < 0x80 || b[i] > 0xBF) {
                    left = true;
                    break;
                }
                continuation = true;
            }
        }
        if (!left) return continuation ? TextKind::Utf8 : TextKind::Ascii;
    }

    // 4. UTF-16 line ends in the complete byte pairs.
    if (n >= 2) {
        size_t le = 0, be = 0;
        bool both = false;
        // Steps by whole pairs, so an odd last byte is ignored. The bytes 0D 00 0A 00 give le = 2
        // and be = 0, hence Utf16Le. Finding both orders is contradictory and leaves the decision
        // to the zero statistics.
        for (size_t i = 0; i + 1 < n; i += 2) {
            if ((b[i] == 0x0A || b[i] == 0x0D) && b[i + 1] == 0) ++le;
            else if (b[i] == 0 && (b[i + 1] == 0x0A || b[i + 1] == 0x0D)) ++be;
            if (le != 0 && be != 0) {
                both = true;
                break;
            }
        }
        if (!both) {
            if (le != 0) return TextKind::Utf16Le;
            if (be != 0) return TextKind::Utf16Be;
        }
    }

    // 5. Zero statistics: shares of zero bytes at even and odd offsets.
    size_t zeroEven = 0, zeroOdd = 0;
    for (size_t i = 0; i < n; ++i)
        if (b[i] == 0) ++(i % 2 == 0 ? zeroEven : zeroOdd);
    // Each side holds about half the bytes, hence the factor 2. For 61 00 62 00, n is 4 and
    // zeroOdd is 2, so rOdd is 1.0 and rEven 0.0; with the default limits of 0.10 and 0.70 that is
    // Utf16Le.
    const double rEven = 2.0 * static_cast<double>(zeroEven) / static_cast<double>(n);
    const double rOdd = 2.0 * static_cast<double>(zeroOdd) / static_cast<double>(n);
    const double minor = settings.minorZeroPercent / 100.0;
    const double dominant = settings.dominantZeroPercent / 100.0;
    if (rEven < minor && rOdd > dominant) return TextKind::Utf16Le;
    if (rOdd < minor && rEven > dominant) return TextKind::Utf16Be;

    // 6. Eight-bit text or binary data.
    if (zeroEven + zeroOdd == 0) return TextKind::CodePage;
    return settings.nulMeansBinary ? TextKind::Binary : TextKind::CodePage;
}

// Leaves loc untouched for Binary. For narrow text the codec facet is put on the caller's locale,
// so its other facets survive; for UTF-16 the caller's locale is replaced by one based on the
// global locale.
Encoding GetBufferEncoding(char* buffer, size_t length, std::locale& loc, int& openMode, size_t& bomLength) {
    bomLength = 0;
    openMode = kModeRead;
    const Classified c = Classify(buffer, length);
    switch (c.kind) {
    case TextKind::Utf16LeBom:
    case TextKind::Utf16Le:
    case TextKind::Utf16BeBom:
    case TextKind::Utf16Be:
        // UTF-16 needs binary mode: where text mode translates line ends, it would act on single
        // 0D and 0A bytes and shift the pairs.
        openMode = kModeReadBinary;
        bomLength = c.bomLength;
        loc = WithTextCodec(std::locale(), c.codec, false);
        return Encoding::Utf16;
    case TextKind::Binary:
        openMode = kModeReadBinary;
        return Encoding::Unknown;
    case TextKind::Utf8Bom:
    case TextKind::Utf8:
    case TextKind::Ascii:
    case TextKind::CodePage:
        bomLength = c.bomLength;
        loc = WithTextCodec(loc, c.codec, false);
        return Encoding::Narrow;
    }
    return Encoding::Unknown;
}

// Reads the file twice: a narrow binary stream supplies the probe, then the wide stream is opened
// with the mode, offset and locale derived from it. A null path becomes an empty file name.
void OpenWideTextFile(std::wifstream& stream, const wchar_t* path) {
    const std::string narrowPath = path ? Utf8::FromWide(path) : std::string();
    std::vector<char> probe(kEncodingProbeBytes, '\0');
    size_t count = 0;
    {
        // Opening at the end makes tellg return the size. If this open fails, count stays 0 and
        // detection sees empty input, so the failure shows in stream.open below.
        std::ifstream in(narrowPath, std::ios_base::in | std::ios_base::binary | std::ios_base::ate);
        if (in) {
            const std::streamoff size = in.tellg();
            if (size > 0) {
                const size_t want = std::min<size_t>(static_cast<size_t>(size), kEncodingProbeBytes);
                in.seekg(0);
                in.read(probe.data(), static_cast<std::streamsize>(want));
                // gcount is the number of bytes really read, so the zero padding of the probe
                // vector never reaches the detector.
                count = static_cast<size_t>(in.gcount());
            }
        }
    }
    std::locale loc = MakeSystemLocale();  // the user's default, never throwing
    int mode = kModeRead;
    size_t bom = 0;
    GetBufferEncoding(probe.data(), count, loc, mode, bom);
    stream.open(narrowPath, static_cast<std::ios_base::openmode>(mode) | std::ios_base::in);
    if (bom != 0) stream.seekg(static_cast<std::streamoff>(bom));
    // Imbued before the first character is read, so the first refill already decodes with the
    // detected facet.
    stream.imbue(loc);
}

bool ReadTextFileAsUtf8(const wchar_t* path, std::string& out) {
    out.clear();
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // Limited to the same probe size as OpenWideTextFile, so both readers choose the same encoding
    // for a file even when later bytes would suggest another.
    const Classified c = Classify(bytes.data(), std::min(bytes.size(), kEncodingProbeBytes));
    const std::string_view body = std::string_view(bytes).substr(std::min(c.bomLength, bytes.size()));
    out = Utf8::FromWide(DecodeText(c.codec, body));
    return true;
}

}  // namespace KX
