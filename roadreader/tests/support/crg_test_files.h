// CRG road files for the road reader tests and the benchmark: one road
// written in any of the four payload formats, and generated roads of any
// size.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace roadtest {

enum class CrgFormat { kLRFI, kLDFI, kKRBI, kKDBI };
inline constexpr CrgFormat kCrgFormats[] = {CrgFormat::kLRFI, CrgFormat::kLDFI, CrgFormat::kKRBI,
                                            CrgFormat::kKDBI};
const char* CrgFormatName(CrgFormat format);  // "LRFI" ..

struct CrgContent {
    // The sections between $CT and $KD_DEFINITION as written, e.g.
    // "$ROAD_CRG\nREFERENCE_LINE_INCREMENT = 1.0\n$\n".
    std::string sections;
    std::vector<std::string> columns;       // the text of each D: line, e.g. "long section 1,m"
    std::vector<std::vector<double>> rows;  // one value per column; NaN as "*missing*" in text
};

// The bytes of the file: text values in the shortest form that reads back
// the same double and fits its field (10 or 20 characters), binary values
// big-endian with the last 80-byte record padded with NaN.
std::string CrgFile(const CrgContent& road, CrgFormat format);

// A road of nu rows and nv long sections at U from 0 by `increment`, V from
// -(nv - 1) increment / 2 by `increment`: elevations multiples of 1/64 below
// 10 in magnitude (so that every format holds them exactly), a reference line
// from (100, -40) straight at heading 0.5, or with `curved` a heading channel
// that winds, and a slope and a banking channel (multiples of 1/128).
CrgContent GeneratedCrgRoad(size_t nu, size_t nv, double increment, bool curved);

}  // namespace roadtest
