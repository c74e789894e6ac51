// Modifiers of a CRG data set, applied in this order:
//   1. grid NaN mode (GRID_NAN_MODE): 0 keeps NaN elevations, 1 replaces them
//      by 0, 2 by the nearest valid elevation of the same cross section
//      (nearest in v, the right one on a tie); GRID_NAN_OFFSET is added to
//      each replaced value. A cross section without a valid elevation keeps
//      its NaNs in mode 2.
//   2. scale factors SCALE_Z_GRID, SCALE_SLOPE, SCALE_BANKING (0: unused).
//   3. one move of the reference line, the reference-point move when any
//      REFPOINT_ key is given, else the move by offset when any REFLINE_
//      offset key is given:
//      - reference point: the road point (u_r, v_r) goes to (REFPOINT_X,
//        REFPOINT_Y), the reference line's elevation there to REFPOINT_Z and
//        its heading there to REFPOINT_PHI; u_r = REFPOINT_U, else START_U +
//        REFPOINT_U_FRACTION (END_U - START_U), else START_U, plus
//        REFPOINT_U_OFFSET; v_r likewise from REFPOINT_V, the fraction of the
//        V range from its right border, else 0, plus REFPOINT_V_OFFSET;
//      - offset: a turn by REFLINE_OFFSET_PHI about (REFLINE_ROTCENTER_X, _Y)
//        (default the start point), then a shift by REFLINE_OFFSET_X, _Y, _Z.
#pragma once

#include "crg/crg_header.h"
#include "crg/crg_surface.h"

namespace KX::Road::Crg {

// The road of `surface` with the modifiers applied. Throws LoadError when a
// scaled elevation is no longer a finite number.
RoadData ApplyModifiers(const Surface& surface, const KeyValues& modifiers);

}  // namespace KX::Road::Crg
