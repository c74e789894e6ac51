// The header of a CRG file: its sections, their key values and the payload's
// column definitions, as the loader reads them.
//
//   $CT                          free text (first section, mandatory)
//   $ROAD_CRG                    KEY = value: increments, start point, heading,
//   ...                          elevation, slope, banking of the reference line
//   $ROAD_CRG_OPTS               evaluation options (border modes)
//   $ROAD_CRG_MODS               modifiers applied on request
//   $KD_DEFINITION               #:LRFI|LDFI|KRBI|KDBI, then one D:name,unit per
//   ...                          payload column
//   $$$$...                      end of the header; the payload follows
//
// Header lines end in LF or CR LF; only columns 1-72 count; '*' in column 1
// makes a comment line and '!' a comment to the end of the line; a '$' in
// column 1 followed by a keyword opens a section and one followed by nothing
// else closes it. Keywords and keys are compared without regard to case;
// numbers are read in the classic locale as the longest number that starts
// the value. Unknown sections and keys are passed over.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace KX::Road::Crg {

// A file the loader cannot read: what() tells why.
class LoadError : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Keys of the sections with key values; their order is the order of the
// tables in crg_header.cpp.
enum RoadKey {
    kIncrement, kStartU, kEndU, kVRight, kVLeft, kVIncrement,
    kStartX, kStartY, kEndX, kEndY, kStartPhi, kEndPhi,
    kStartZ, kEndZ, kStartSlope, kEndSlope, kStartBanking, kEndBanking,
    kRoadKeyCount
};
enum OptionKey {
    kBorderModeU, kBorderModeV, kBorderOffsetU, kBorderOffsetV,
    kBorderSmoothUBegin, kBorderSmoothUEnd, kReflineContinuation,
    kOptionKeyCount
};
enum ModifierKey {
    kGridNaNMode, kGridNaNOffset,
    kScaleZGrid, kScaleSlope, kScaleBanking, kScaleLength, kScaleWidth, kScaleCurvature,
    kReflineOffsetPhi, kReflineRotCenterX, kReflineRotCenterY,
    kReflineOffsetX, kReflineOffsetY, kReflineOffsetZ,
    kRefpointU, kRefpointUFraction, kRefpointUOffset,
    kRefpointV, kRefpointVFraction, kRefpointVOffset,
    kRefpointX, kRefpointY, kRefpointZ, kRefpointPhi,
    kModifierKeyCount
};

// One key of a section: its name (upper case) and the values it takes.
struct KeyRule {
    const char* name;
    bool integer;       // a whole number in [min, max]
    double min, max;    // for whole numbers only
};
std::span<const KeyRule> RoadKeys();      // indexed by RoadKey
std::span<const KeyRule> OptionKeys();    // by OptionKey
std::span<const KeyRule> ModifierKeys();  // by ModifierKey

// The values given in one section, by key index; nullopt where not given.
using KeyValues = std::vector<std::optional<double>>;

enum class PayloadFormat { kLRFI, kLDFI, kKRBI, kKDBI };

// What one payload column holds.
struct Column {
    enum Kind { kSkip, kPhi, kSlope, kBanking, kSectionAtV, kSectionNumbered } kind = kSkip;
    double v = 0;       // kSectionAtV: the lateral position
    long number = 0;    // kSectionNumbered: N, from 1
};

struct Header {
    KeyValues road, options, modifiers;
    bool hasModifiers = false;  // a $ROAD_CRG_MODS section, even an empty one
    PayloadFormat format = PayloadFormat::kKRBI;
    std::vector<Column> columns;  // in payload order
    size_t payloadOffset = 0;     // the first byte after the $$ line
};

// Reads the header of a whole file. Throws LoadError; warnings (a key given
// twice, a line that is not KEY = value) go to the message printer, each
// naming `name`.
Header ParseHeader(std::string_view file, const char* name);

// The number at the start of text (after blanks), as strtod reads it in the
// classic locale; false when text does not start with one. rest (when
// given) receives what follows the number.
bool LeadingNumber(std::string_view text, double* value, std::string_view* rest = nullptr);

}  // namespace KX::Road::Crg
