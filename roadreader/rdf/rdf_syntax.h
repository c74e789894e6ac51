// The line grammar of RDF road files, matched by hand in one pass over the
// line (no regular-expression engine, so a long line costs time linear in its
// length and no stack). Each matcher accepts exactly what the ECMAScript
// pattern beside it accepts as a full match, with the same captures; \s is
// one of " \t\n\v\f\r", \w one of [A-Za-z0-9_], \d one of [0-9] (the classic
// locale: bytes above 127 are neither).
//
//   number   NUM = [+-]?\d+(?:\.\d*(?:[eE][+-]?\d+)?)?     (1e5 is not one; 1.e5 is)
//   header   ^\s*\[(\w+)\]\s*$
//   key line ^\s*(\w+)\s*=\s*(['"]([\s\S]+)['"]|NUM|(NUM)\s+(NUM)\s+(NUM))\s*(\$[\s\S]*)?$
//   node     ^\s*(\d+)\s+(NUM)\s+(NUM)\s+(NUM)($|\s+[\s\S]*$)
//   element  ^\s*(\d+)\s+(\d+)\s+(\d+)($|\s+[\s\S]*$)
//
// Captured parts are views into the line.
#pragma once

#include <cstddef>
#include <string_view>

namespace KX::Road::Rdf {

inline bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsWordChar(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

// End of the longest NUM starting at pos, or npos when none starts there.
size_t MatchNumber(std::string_view s, size_t pos);

// Section header: its name.
bool MatchSectionHeader(std::string_view line, std::string_view* name);

// Key line: the key (group 1) and the value text (group 2: a quoted string
// with its quotes, one number, or three numbers with the blanks between).
bool MatchKeyLine(std::string_view line, std::string_view* key, std::string_view* value);

// Node line: the node number's digits and the texts of x, y, z.
bool MatchNodeLine(std::string_view line, std::string_view* number, std::string_view xyz[3]);

// Element line: the digits of the three node numbers.
bool MatchElementLine(std::string_view line, std::string_view nodes[3]);

// Value texts of a key line (full matches):
//   string ^['"]([\s\S]+)['"]$ -> the text between the outer quotes
//   number NUM                 -> the whole text
//   vector (NUM)\s+(NUM)\s+(NUM)
bool MatchStringValue(std::string_view value, std::string_view* inner);
bool MatchNumberValue(std::string_view value);
bool MatchVectorValue(std::string_view value, std::string_view parts[3]);

// Decimal conversion of a NUM text in the classic locale; false when its
// magnitude overflows a double (a value below the smallest is rounded).
bool ConvertNumber(std::string_view num, double* value);
// The leading integer part of a NUM text ([+-]?\d+) as an int; false when it
// is outside the int range.
bool ConvertLeadingInt(std::string_view num, int* value);
// Digits (\d+) as an int; false when the number is above INT_MAX.
bool ConvertDigits(std::string_view digits, int* value);
// Digits without their leading zeros ("0" for zero), for messages.
std::string_view TrimLeadingZeros(std::string_view digits);

}  // namespace KX::Road::Rdf
