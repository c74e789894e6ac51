// How kxRoadOpen makes a reader for a road file: one row per file extension,
// each with the function that creates the reader kind's unopened reader.
// kxRoadOpen then calls Open on it and hands it out, or destroys it when Open
// throws. A new reader kind plugs in with one row here.
#pragma once

#include <string_view>

#include "framework/road_reader.h"

namespace KX::Road {

struct RoadFileKind {
    const char* extension;  // lower case, with its dot
    // A new, unopened reader for the file (reference count 0), or null when
    // the file is refused: kxRoadOpen reports it as an unsupported file (9).
    // Failures of the kind's own checks are thrown; kxRoadOpen returns their
    // codes.
    RoadReader* (*create)(const char* path);
};

// The row of an extension (lower case, with its dot), or null.
const RoadFileKind* FindRoadFileKind(std::string_view extension);

}  // namespace KX::Road
