// This file decodes the payload of a CRG file in its four formats: fixed
// columns of text (single and double) and big-endian IEEE 754 records.
#include "crg/crg_payload.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "framework/road_exceptions.h"

namespace KX::Road::Crg {

namespace {

// Turns payload bytes into one row-major vector of doubles, with the layout table choosing between
// two decoders. The text decoder walks the lines, cuts fields at fixed columns and counts records
// until a row is full. The binary decoder converts all values first, then derives the rows from
// their number and drops trailing padding. Both throw LoadError on malformed input and so return
// no partial result.
constexpr size_t kRecordBytes = 80;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// In the table below width times perRecord is 80 for each format, for example 20 * 4 for LDFI.
struct FormatLayout {
    PayloadFormat format;
    bool text;
    size_t width;      // characters or bytes of one value
    size_t perRecord;  // values per record
};
constexpr FormatLayout kFormats[] = {
    {PayloadFormat::kLRFI, true, 10, 8},
    {PayloadFormat::kLDFI, true, 20, 4},
    {PayloadFormat::kKRBI, false, 4, 20},
    {PayloadFormat::kKDBI, false, 8, 10},
};

const FormatLayout& LayoutOf(PayloadFormat format) {
    for (const FormatLayout& f : kFormats)
        if (f.format == format) return f;
    return kFormats[0];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool AllBlank(std::string_view s) {
    for (char c : s)
        if (!IsBlank(c)) return false;
    return true;
}

// One text value: a number, or NaN for a field whose first non-blank
// character is '*'.
bool TextValue(std::string_view field, double* value) {
    while (!field.empty() && IsBlank(field.front())) field.remove_prefix(1);
    while (!field.empty() && IsBlank(field.back())) field.remove_suffix(1);
    // A blank field is an error and not a NaN; a missing value has to be marked with '*'.
    if (field.empty()) return false;
    if (field.front() == '*') {
        *value = kNaN;
        return true;
    }
    // std::from_chars does not accept a leading plus sign.
    if (field.front() == '+') field.remove_prefix(1);
    double d = 0;
    const auto r = std::from_chars(field.data(), field.data() + field.size(), d);
    // The whole field must be consumed, so "1.5x" fails; the finiteness test refuses "inf" and
    // "nan", which from_chars would parse.
    if (r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(d)) return false;
    *value = d;
    return true;
}

Payload DecodeText(std::string_view bytes, const FormatLayout& layout, size_t columns) {
    // Rounds up, since a row starts on a new record: 10 columns at 8 per record take 2 records.
    const size_t recordsPerRow = (columns + layout.perRecord - 1) / layout.perRecord;
    Payload p;
    // Lines bound the rows: reserve once.
    size_t lines = 1;
    for (const char* c = bytes.data(); (c = static_cast<const char*>(
                                             std::memchr(c, '\n', bytes.data() + bytes.size() - c))) != nullptr;
         ++c)
        ++lines;
    p.values.reserve(lines / recordsPerRow * columns);

    size_t pos = 0, record = 0, row = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (record == 0 && AllBlank(line)) {
            // Blank lines may only end the payload.
            if (!AllBlank(bytes.substr(std::min(pos, bytes.size()))))
                throw LoadError(FormatString("payload row %zu: a blank record", row + 1));
            break;
        }
        const size_t first = record * layout.perRecord;
        // The last record of a row may be shorter: with 10 columns at 8 per record, record 1 has
        // first = 8 and count = 2.
        const size_t count = std::min(layout.perRecord, columns - first);
        for (size_t f = 0; f < count; ++f) {
            const size_t start = f * layout.width;
            double value = 0;
            // Only the start of a field must lie within the line; substr then takes what is left.
            // With width 10, a line of 73 characters still yields an eighth value from its last 3.
            if (start >= line.size())
                throw LoadError(FormatString("payload row %zu: a record holds %zu of its %zu values", row + 1,
                                             f, count));
            const std::string_view field = line.substr(start, layout.width);
            if (!TextValue(field, &value))
                throw LoadError(FormatString("payload row %zu, column %zu: <%s> is not a number", row + 1,
                                             first + f + 1, std::string(field).c_str()));
            p.values.push_back(value);
        }
        if (count * layout.width < line.size() && !AllBlank(line.substr(count * layout.width)))
            throw LoadError(FormatString("payload row %zu: a record holds more than its %zu values", row + 1,
                                         count));
        if (++record == recordsPerRow) {
            record = 0;
            ++row;
        }
    }
    if (record != 0) throw LoadError(FormatString("the payload ends within row %zu", row + 1));
    // Text has no padding, so rows of NaN at the end count as rows here.
    p.rows = p.storedRows = row;
    return p;
}

// Shifts the bytes in from the most significant one, so the result does not depend on the
// machine's byte order: 3F 80 00 00 gives the float 1. Word and Real must have the same size for
// the bit_cast.
template <class Word, class Real>
double BigEndianValue(const unsigned char* b) {
    Word w = 0;
    for (size_t k = 0; k < sizeof(Word); ++k) w = static_cast<Word>((w << 8) | b[k]);
    return static_cast<double>(std::bit_cast<Real>(w));
}

Payload DecodeBinary(std::string_view bytes, const FormatLayout& layout, size_t columns) {
    if (bytes.size() % kRecordBytes != 0)
        throw LoadError(FormatString("the binary payload of %zu bytes is not a whole number of %zu-byte records "
                                     "(a damaged file, or one whose line ends were translated)",
                                     bytes.size(), kRecordBytes));
    // Divides evenly, because 80 is a multiple of both binary widths, 4 and 8.
    const size_t count = bytes.size() / layout.width;
    Payload p;
    p.values.resize(count);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    for (size_t k = 0; k < count; ++k) {
        const double v = layout.width == 4 ? BigEndianValue<uint32_t, float>(b + 4 * k)
                                         : BigEndianValue<uint64_t, double>(b + 8 * k);
        // NaN passes, as it may be a missing elevation or padding.
        if (std::isinf(v))
            throw LoadError(FormatString("payload value %zu is infinite", k + 1));
        p.values[k] = v;
    }
    // Rows are packed across records: 160 bytes of KRBI hold 40 values, which with 3 columns make
    // 13 rows and one value left over that must be NaN.
    p.storedRows = count / columns;
    for (size_t k = p.storedRows * columns; k < count; ++k)
        if (!std::isnan(p.values[k]))
            throw LoadError(FormatString("the binary payload ends within row %zu", p.storedRows + 1));
    p.rows = p.storedRows;
    auto allNaN = [&](size_t row) {
        for (size_t c = 0; c < columns; ++c)
            if (!std::isnan(p.values[row * columns + c])) return false;
        return true;
    };
    while (p.rows > 0 && allNaN(p.rows - 1)) --p.rows;
    // Cuts off just the values short of a full row; the dropped NaN rows stay, so the vector holds
    // storedRows rows, of which the first `rows` count.
    p.values.resize(p.storedRows * columns);
    return p;
}

}  // namespace

Payload DecodePayload(std::string_view bytes, PayloadFormat format, size_t columns) {
    // Both decoders divide by a number that would be zero without columns.
    if (columns == 0) throw LoadError("the payload has no columns");
    const FormatLayout& layout = LayoutOf(format);
    return layout.text ? DecodeText(bytes, layout, columns) : DecodeBinary(bytes, layout, columns);
}

}  // namespace KX::Road::Crg
