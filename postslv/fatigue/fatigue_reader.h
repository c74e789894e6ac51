// Whitespace-separated tokens and the first line of a fatigue text file, read
// in chunks, and the conversion of tokens to numbers in the classic "C" form
// whatever the process locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace zq_fatigue {

class TokenReader {
public:
    explicit TokenReader(std::size_t chunk_bytes = std::size_t(1) << 18);

    // Opens the file by its UTF-8 path; false when it cannot be opened.
    bool open(const std::string& path_utf8);
    void close();
    bool is_open() const { return file_.is_open(); }

    // Reads the next line without its line break ("\n", or "\r\n"). Returns
    // false when the line holds more than max_bytes bytes; line is then
    // undefined and the reader stands somewhere inside that line.
    bool read_line(std::string& line, std::size_t max_bytes);

    // The next token (bytes between blanks, tabs and line breaks); empty at the
    // end of the file or after a read error. Valid until the next call.
    std::string_view next_token();

    // The next token as a number (see parse_int32, parse_double); false when
    // the file has no more tokens or the token is not such a number.
    bool next_int32(int32_t& value);
    bool next_double(double& value);

    // True once reading the file failed (not merely reached its end).
    bool io_error() const { return error_; }

private:
    bool refill();  // keeps the unread bytes, reads more; false when none came
    bool skip_blanks();  // false at the end of the file
    // Ensures the buffer holds the bytes of an ordinary number ahead of pos_.
    void look_ahead();

    std::ifstream file_;
    std::vector<char> buf_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false, error_ = false;
};

// A whole token as a decimal int32 (optional '+' or '-', digits). False when the
// token holds anything else or the value is out of range.
bool parse_int32(std::string_view token, int32_t& value);

// A whole token as a decimal double (sign, digits, point, exponent). Infinity,
// NaN and hexadecimal forms are refused, as is a magnitude too large for a
// double; a magnitude too small becomes the nearest double (0 or subnormal).
bool parse_double(std::string_view token, double& value);

}  // namespace zq_fatigue
