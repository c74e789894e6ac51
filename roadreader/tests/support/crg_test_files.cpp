// CRG files for the tests and the benchmark: a writer of the four payload
// formats and generated roads.
#include "crg_test_files.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace roadtest {

namespace {

// width is the size of one value in bytes and perRecord the number of values in a record; their
// product is 80 in each row of the table.
struct FormatText {
    CrgFormat format;
    const char* name;
    bool text;
    size_t width, perRecord;
};
constexpr FormatText kFormats[] = {
    {CrgFormat::kLRFI, "LRFI", true, 10, 8},
    {CrgFormat::kLDFI, "LDFI", true, 20, 4},
    {CrgFormat::kKRBI, "KRBI", false, 4, 20},
    {CrgFormat::kKDBI, "KDBI", false, 8, 10},
};

// A value that is not in the table gets the first entry, LRFI.
const FormatText& Layout(CrgFormat f) {
    for (const FormatText& t : kFormats)
        if (t.format == f) return t;
    return kFormats[0];
}

// The value right-aligned in `width` characters (values may touch): the
// shortest form that reads back the same double, else the most digits that
// fit.
void AppendField(std::string& out, double value, size_t width) {
    // This text and its length 9 stand unless the value is a number, so NaN needs no branch of its
    // own.
    char text[64] = "*missing*";
    size_t n = 9;
    if (!std::isnan(value)) {
        // to_chars writes no terminating zero, so n carries the length from here on.
        n = static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);
        // Digits are dropped one at a time until the text fits: in 10 characters 0.0123456789
        // becomes 0.01234568, at precision 7.
        for (int precision = 17; n > width && precision > 0; --precision)
            n = static_cast<size_t>(
                std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr - text);
    }
    out.append(width > n ? width - n : 0, ' ');
    out.append(text, n);
}

// Word and Real must have the same size for bit_cast. Shifting from the top byte down gives the
// same order on any host: 1.0 as a float is written 3f 80 00 00.
template <class Word, class Real>
void AppendBigEndian(std::string& out, double value) {
    const Word w = std::bit_cast<Word>(static_cast<Real>(value));
    for (int k = static_cast<int>(sizeof(Word)) - 1; k >= 0; --k)
        out += static_cast<char>((w >> (8 * k)) & 0xff);
}

}  // namespace

const char* CrgFormatName(CrgFormat format) { return Layout(format).name; }

// Each row must hold one value per column, in the order of the D: lines; this is not checked.
std::string CrgFile(const CrgContent& road, CrgFormat format) {
    const FormatText& f = Layout(format);
    std::string out = "$CT\nroad written by the road reader tests\n$\n" + road.sections;
    out += "$KD_DEFINITION\n#:";
    out += f.name;
    out += "\n";
    for (const std::string& c : road.columns) out += "D:" + c + "\n";
    out += "$\n$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$$\n";
    if (f.text) {
        for (const std::vector<double>& row : road.rows) {
            for (size_t k = 0; k < row.size(); ++k) {
                AppendField(out, row[k], f.width);
                // A row starts on a new line: ten values in LRFI give a line of 8 and one of 2. A
                // last line that is exactly full still gets a single break.
                if ((k + 1) % f.perRecord == 0 || k + 1 == row.size()) out += '\n';
            }
        }
        return out;
    }
    // Padding is counted from the first data byte, as the header can have any length.
    const size_t start = out.size();
    // Binary rows follow each other without a gap, so a record may hold the end of one row and the
    // start of the next.
    for (const std::vector<double>& row : road.rows)
        for (double v : row) {
            if (f.width == 4) AppendBigEndian<uint32_t, float>(out, v);
            else AppendBigEndian<uint64_t, double>(out, v);
        }
    // Three rows of 7 floats take 84 bytes, so 19 NaNs fill them up to 160. Both widths divide 80,
    // so the loop ends; without rows nothing is added.
    while ((out.size() - start) % 80 != 0) {
        if (f.width == 4) AppendBigEndian<uint32_t, float>(out, std::numeric_limits<double>::quiet_NaN());
        else AppendBigEndian<uint64_t, double>(out, std::numeric_limits<double>::quiet_NaN());
    }
    return out;
}

CrgContent GeneratedCrgRoad(size_t nu, size_t nv, double increment, bool curved) {
    CrgContent road;
    char text[256];
    // %.17g lets the increment read back as the same double. snprintf cuts off what does not fit,
    // and the fixed text alone takes over 200 of the 256 bytes, so further lines need a larger
    // buffer.
    std::snprintf(text, sizeof text,
                  "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = %.17g\nREFERENCE_LINE_START_X = 100.0\n"
                  "REFERENCE_LINE_START_Y = -40.0\nREFERENCE_LINE_START_PHI = 0.5\nREFERENCE_LINE_START_Z = 2.0\n"
                  "LONG_SECTION_V_INCREMENT = %.17g\n$\n$ROAD_CRG_MODS\n$\n",
                  increment, increment);
    road.sections = text;
    // The columns are named in the order in which the loop below pushes the values; change both
    // together.
    if (curved) road.columns.push_back("reference line phi,rad");
    road.columns.push_back("reference line slope,m/m");
    road.columns.push_back("reference line banking,m/m");
    for (size_t j = 0; j < nv; ++j) road.columns.push_back("long section " + std::to_string(j + 1) + ",m");
    road.rows.resize(nu);
    for (size_t i = 0; i < nu; ++i) {
        std::vector<double>& row = road.rows[i];
        // The waves run over row and column numbers, not metres, so another increment stretches
        // the road without changing its values.
        const double u = static_cast<double>(i);
        // Multiples of 1/128: exact in every format, also in 10 characters.
        if (curved) row.push_back(0.5 + std::round(128 * 0.6 * std::sin(u / 1500.0)) / 128);
        // The product 128 * 0.02 is 2.56, so the slope steps between -3/128 and 3/128; -0.0234375
        // just fills 10 characters.
        row.push_back(std::round(128 * 0.02 * std::sin(u / 700.0)) / 128);  // slope
        row.push_back(std::round(128 * 0.03 * std::cos(u / 900.0)) / 128);  // banking
        for (size_t j = 0; j < nv; ++j) {
            const double v = static_cast<double>(j);
            const double z = 0.3 * std::sin(u / 37.0) * std::cos(v / 11.0) + 0.05 * std::sin(u * 0.9 + v * 1.3);
            // The waves add up to at most 0.35, so the largest magnitude is 22/64 = 0.34375.
            row.push_back(std::round(64 * z) / 64);
        }
    }
    return road;
}

}  // namespace roadtest
