// The CRG loader: a whole file checked and turned into the road of a data
// set, with the modifiers that "apply" will use.
//
// Checks: $CT first; REFERENCE_LINE_INCREMENT finite and positive; at least
// two elevation columns, all "long section at v = X" (X strictly increasing)
// or all "long section N" (N = 1, 2, ... in order, the V range from
// LONG_SECTION_V_RIGHT / _LEFT / _INCREMENT), a V increment no wider than the
// road; at most one heading, slope and banking column each; at least two rows
// (trailing rows of NaN only in a binary payload are padding); a given
// REFERENCE_LINE_END_U within a thousandth of an increment of the last row;
// finite heading and slope values from row 1 on and finite banking values;
// heading changes of at most pi/2 between rows. NaN elevations are kept (the
// grid NaN mode modifier replaces them when applied); a cross section without
// any valid elevation is reported as a notice.
#pragma once

#include <memory>
#include <string_view>

#include "crg/crg_header.h"
#include "crg/crg_surface.h"

namespace KX::Road::Crg {

struct LoadedRoad {
    std::shared_ptr<const Surface> surface;
    // The file's $ROAD_CRG_MODS values, or for a file without that section the
    // default set: grid NaN mode 2 and the reference-point move with its
    // defaults (the start of the reference line to x = y = z = 0, heading 0).
    KeyValues modifiers;
};

// Throws LoadError; warnings and notices go to the message printer, naming
// `name`.
LoadedRoad LoadRoad(std::string_view file, const char* name);

}  // namespace KX::Road::Crg
