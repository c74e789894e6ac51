// The payload of a CRG file: its values, row by row (u ascending), the
// columns of a row in the order of the header's D: lines.
//
//   format  kind    value                          per 80-byte record  rows
//   LRFI    text    10 characters                  8                   each starts a record
//   LDFI    text    20 characters                  4                   each starts a record
//   KRBI    binary  IEEE 754 32-bit, big-endian    20                  packed
//   KDBI    binary  IEEE 754 64-bit, big-endian    10                  packed
//
// A text record is a line (LF or CR LF); its values are cut at fixed columns
// and may touch; a value whose first non-blank character is '*' is NaN. A
// binary payload is a whole number of 80-byte records whose last one is
// padded with NaN: trailing rows of NaN only are padding.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "crg/crg_header.h"

namespace KX::Road::Crg {

struct Payload {
    std::vector<double> values;  // rows x columns, row-major
    size_t rows = 0;             // complete rows, trailing all-NaN rows of a binary payload dropped
    size_t storedRows = 0;       // complete rows before that
};

// Decodes the payload bytes of `columns` columns. Throws LoadError for a
// value that is neither a number nor NaN, a record with too few or too many
// values, a text payload that ends within a row, an infinite value, and a
// binary payload that is not a whole number of records or whose padding
// holds a number.
Payload DecodePayload(std::string_view bytes, PayloadFormat format, size_t columns);

}  // namespace KX::Road::Crg
