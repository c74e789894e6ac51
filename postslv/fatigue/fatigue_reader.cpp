// Chunked token reading of the fatigue input and stress data files, and the
// locale-independent conversion of their tokens to numbers.
#include "fatigue/fatigue_reader.h"

#include <charconv>
#include <cstring>
#include <locale>
#include <sstream>

namespace zq_fatigue {

namespace {

// Blanks of formatted extraction in the "C" locale: ' ', \t, \n, \v, \f, \r.
inline bool is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Skips one leading '+', which formatted extraction accepts and from_chars does
// not; a second sign after it is refused.
inline bool skip_plus(const char*& p, const char* end) {
    if (p != end && *p == '+') {
        ++p;
        if (p == end || *p == '-' || *p == '+') return false;
    }
    return true;
}

}  // namespace

TokenReader::TokenReader(std::size_t chunk_bytes) : buf_(chunk_bytes < 16 ? 16 : chunk_bytes) {}

bool TokenReader::open(const std::string& path_utf8) {
    close();
    file_.open(path_utf8, std::ios::in | std::ios::binary);
    return file_.is_open();
}

void TokenReader::close() {
    if (file_.is_open()) file_.close();
    file_.clear();
    pos_ = end_ = 0;
    eof_ = error_ = false;
}

bool TokenReader::refill() {
    if (eof_ || !file_.is_open()) return false;
    if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);  // one token fills the buffer
    file_.read(buf_.data() + end_, static_cast<std::streamsize>(buf_.size() - end_));
    const std::size_t got = static_cast<std::size_t>(file_.gcount());
    end_ += got;
    if (file_.bad()) {
        error_ = true;
        eof_ = true;
    } else if (got == 0 || file_.eof()) {
        eof_ = true;
    }
    return got > 0;
}

bool TokenReader::read_line(std::string& line, std::size_t max_bytes) {
    line.clear();
    for (;;) {
        const char* start = buf_.data() + pos_;
        const void* nl = std::memchr(start, '\n', end_ - pos_);
        if (nl) {
            const char* stop = static_cast<const char*>(nl);
            line.append(start, stop);
            pos_ += static_cast<std::size_t>(stop - start) + 1;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        line.append(start, end_ - pos_);
        pos_ = end_;
        if (line.size() > max_bytes + 1) return false;  // longer than allowed, even with "\r"
        if (!refill()) break;
    }
    return line.size() <= max_bytes;
}

bool TokenReader::skip_blanks() {
    for (;;) {
        while (pos_ < end_ && is_blank(buf_[pos_])) ++pos_;
        if (pos_ < end_) return true;
        if (!refill()) return false;
    }
}

void TokenReader::look_ahead() {
    constexpr std::size_t kNumberBytes = 64;
    if (end_ - pos_ < kNumberBytes && !eof_) refill();
}

// Fast paths: the number is converted where it stands and must end at a blank
// or at the end of the file; anything else (a '+', a token longer than the
// look-ahead, a malformed token) goes through the whole-token path.
bool TokenReader::next_int32(int32_t& value) {
    if (!skip_blanks()) return false;
    look_ahead();
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + end_;
    if (*p != '+') {
        int32_t v;
        const auto r = std::from_chars(p, end, v);
        if (r.ec == std::errc() && (r.ptr < end ? is_blank(*r.ptr) : eof_)) {
            pos_ += static_cast<std::size_t>(r.ptr - p);
            value = v;
            return true;
        }
    }
    return parse_int32(next_token(), value);
}

bool TokenReader::next_double(double& value) {
    if (!skip_blanks()) return false;
    look_ahead();
    const char* p = buf_.data() + pos_;
    const char* end = buf_.data() + end_;
    const char* q = *p == '-' ? p + 1 : p;
    if (q < end && ((*q >= '0' && *q <= '9') || *q == '.')) {
        double v;
        const auto r = std::from_chars(p, end, v, std::chars_format::general);
        if (r.ec == std::errc() && (r.ptr < end ? is_blank(*r.ptr) : eof_)) {
            pos_ += static_cast<std::size_t>(r.ptr - p);
            value = v;
            return true;
        }
    }
    return parse_double(next_token(), value);
}

std::string_view TokenReader::next_token() {
    if (!skip_blanks()) return {};
    std::size_t scan = pos_;
    for (;;) {
        while (scan < end_ && !is_blank(buf_[scan])) ++scan;
        if (scan < end_ || eof_) break;
        const std::size_t offset = scan - pos_;
        const bool more = refill();  // moves the token to the front
        scan = pos_ + offset;
        if (!more) break;
    }
    std::string_view token(buf_.data() + pos_, scan - pos_);
    pos_ = scan;
    return token;
}

bool parse_int32(std::string_view token, int32_t& value) {
    const char* p = token.data();
    const char* end = p + token.size();
    if (!skip_plus(p, end)) return false;
    int32_t v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || r.ptr != end) return false;
    value = v;
    return true;
}

bool parse_double(std::string_view token, double& value) {
    const char* p = token.data();
    const char* end = p + token.size();
    if (!skip_plus(p, end)) return false;
    const char* q = (p != end && *p == '-') ? p + 1 : p;
    if (q == end || !((*q >= '0' && *q <= '9') || *q == '.')) return false;  // no inf, nan
    double v = 0;
    const auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ptr != end) return false;
    if (r.ec == std::errc()) {
        value = v;
        return true;
    }
    if (r.ec != std::errc::result_out_of_range) return false;
    // Formatted extraction refuses an overflow but keeps an underflow's value.
    std::istringstream in{std::string(token)};
    in.imbue(std::locale::classic());
    in >> v;
    if (in.fail()) return false;
    value = v;
    return true;
}

}  // namespace zq_fatigue
