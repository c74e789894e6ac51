// The text-kind detector behind KX::GetBufferEncoding and the readers of text
// files whose encoding is detected from their first 4096 bytes.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

namespace KX {

enum class TextKind : int {
    Binary = 0,      // holds a zero byte and matches no text pattern
    CodePage = 1,    // no zero byte, not valid UTF-8
    Ascii = 2,       // only bytes 0x01..0x7F (or empty)
    Utf8Bom = 3,     // starts with EF BB BF
    Utf8 = 4,        // valid UTF-8 with a multi-byte sequence, no byte-order mark
    Utf16LeBom = 5,  // starts with FF FE
    Utf16Le = 6,     // little-endian UTF-16 without byte-order mark
    Utf16BeBom = 7,  // starts with FE FF
    Utf16Be = 8,     // big-endian UTF-16 without byte-order mark
};

struct EncodingDetectionSettings {
    bool nulMeansBinary = true;     // a zero byte ends the UTF-8 scan
    int dominantZeroPercent = 70;   // share of zeros on one side of the pairs marking UTF-16
    int minorZeroPercent = 10;      // share the other side must stay below
};

// Bytes examined to detect the encoding of a file.
inline constexpr size_t kEncodingProbeBytes = 4096;

TextKind DetectTextKind(const EncodingDetectionSettings& settings, const char* buffer, size_t length);

// Opens path (wide, UTF-8 on disk) in stream so that reading yields the file's
// characters whatever its encoding, past any byte-order mark; invalid input
// becomes U+FFFD, and so does a last character cut by the end of the file
// (once for the cut tail), by stream iterator and by block reads alike. A file
// that cannot be opened leaves the stream failed.
void OpenWideTextFile(std::wifstream& stream, const wchar_t* path);

// The whole file decoded by the same detection, as UTF-8 without byte-order
// mark; invalid input becomes U+FFFD. False (out empty) when the file cannot
// be read.
bool ReadTextFileAsUtf8(const wchar_t* path, std::string& out);

}  // namespace KX
