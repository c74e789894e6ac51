// Named values as text, the same for every storage kind: the number format of
// doubles, the readers of value texts and the three-number rows of matrices.
// All of it is locale-independent (classic "C" rules), whatever the process
// locale says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace KX::IO {

// Number format of doubles: a printf floating conversion with an optional
// precision, built from a format text: a conversion letter (f F e E g G)
// followed by at most three digits. "G" gives %G, "G15" %.15G, "f" %f, "E3"
// %.3E. A null or empty format text, or any other text, gives %G.
struct NumberFormat {
    char conversion = 'G';
    int precision = -1;  // -1: the conversion's default (6)
    std::wstring spec = L"G";  // as last given (null counts as "G")
    std::wstring printfFormat = L"%G";

    static NumberFormat Build(const wchar_t* spec);
};

// Longest text FormatDouble writes (a %.999f of the largest double), with its
// terminating zero.
inline constexpr size_t kMaxNumberText = 1400;

// Writes value in format f into out (zero-terminated) and returns its length.
// With positiveZero a zero of either sign is written as positive zero.
size_t FormatDouble(double value, const NumberFormat& f, bool positiveZero, char (&out)[kMaxNumberText]);

// Value texts read back (leading blanks skipped; blanks are space, tab, line
// feed, carriage return, vertical tab, form feed):
//   double: the longest leading decimal number (sign, fraction, exponent);
//           0 when there is none; out of range gives +-HUGE_VAL or 0;
//   int:    the longest leading decimal integer, clamped to the int32 range;
//   int64:  unsigned hexadecimal, "0x"/"0X" prefix optional, reading stops at
//           the first non-hex character, overflow gives all ones; the bit
//           pattern is the result;
//   bool:   true when the text starts with "true" in any case.
double ParseDouble(std::string_view text);
int32_t ParseInt(std::string_view text);
int64_t ParseInt64(std::string_view text);
bool ParseBool(std::string_view text);

// The 64-bit text: "0x" and the lower-case hex digits of the value's
// two's-complement pattern without leading zeros (255 -> 0xff, 0 -> 0x0).
std::string FormatInt64(int64_t value);

// Matrix rows. A row text holds the row's first three numbers separated by
// ", ", each the shortest decimal form that reads back as the same double
// ("1, 0, 0", "1e-07"). ParseRow removes every blank, then reads numbers
// separated by single optional commas; true only when the text is exactly
// three numbers.
std::string FormatRow(const double* row);
bool ParseRow(std::string_view text, double out[3]);

// Attribute names of a vector's components (the first three) and element
// names of matrix rows in row order (X, Y, Z, then Pos of a 4x4); and the
// element between a matrix and its rows.
inline constexpr const char* kAxisNames[4] = {"X", "Y", "Z", "Pos"};
inline constexpr const char* kRowsElement = "Element";

}  // namespace KX::IO
