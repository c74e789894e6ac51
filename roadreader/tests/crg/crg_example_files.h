// The two worked examples of the CRG format notes, as files: a straight road
// in LRFI with a NaN elevation, and a curved road in LDFI with heading and
// slope channels. Their points were computed by hand.
#pragma once

#include <string>

namespace roadtest {

// u 2 .. 6 by 1, v -1 .. 1 by 1; x = 10 + 0.6 (u - 2) - 0.8 v,
// y = 5 + 0.8 (u - 2) + 0.6 v; Zr = 1 + 0.01 (u - 2); banking 0.02; the
// elevation at (4, -1) is missing. An empty modifier section keeps the
// file's placement.
inline const std::string kExampleA = R"($CT
Example A: straight road, 4 m long, 2 m wide
$
$ROAD_CRG
REFERENCE_LINE_START_U   = 2.0
REFERENCE_LINE_END_U     = 6.0
REFERENCE_LINE_INCREMENT = 1.0
REFERENCE_LINE_START_X   = 10.0
REFERENCE_LINE_START_Y   = 5.0
REFERENCE_LINE_START_PHI = 0.927295218001612   ! cos 0.6, sin 0.8
REFERENCE_LINE_END_PHI   = 0.927295218001612
REFERENCE_LINE_START_Z   = 1.0
REFERENCE_LINE_END_Z     = 1.04
REFERENCE_LINE_START_S   = 0.01
REFERENCE_LINE_END_S     = 0.01
REFERENCE_LINE_START_B   = 0.02
REFERENCE_LINE_END_B     = 0.02
LONG_SECTION_V_RIGHT     = -1.0
LONG_SECTION_V_LEFT      =  1.0
$
$ROAD_CRG_MODS                   ! empty: keeps the file's placement
$
$KD_DEFINITION
#:LRFI
D:long section 1,m
D:long section 2,m
D:long section 3,m
$
$$$$$$$$$$
 0.0000000 0.0000000 0.0000000
 0.1000000 0.2000000 0.3000000
 *missing* 0.4000000 0.6000000
 0.0000000 0.1000000 0.0000000
 0.2000000 0.2000000 0.2000000
)";

// u 0 .. 6 by 2, v -1 .. 1; interval headings 0, atan2(0.6, 0.8),
// atan2(0.8, 0.6); rows at (0, 0), (2, 0), (3.6, 1.2), (4.8, 2.8); Zr 0, 0.1,
// 0.1, 0; cuts per unit v (-1/3, 1) at row 1 and (-5/7, 5/7) at row 2. No
// modifier section: the default move, the identity here.
inline const std::string kExampleB = R"($CT
Example B: curved road, 6 m long, 2 m wide
$
$ROAD_CRG
REFERENCE_LINE_INCREMENT = 2.0
$
$KD_DEFINITION
#:LDFI
D:reference line phi,rad
D:reference line slope,m/m
D:long section at v = -1.0,m
D:long section at v =  0.0,m
D:long section at v =  1.0,m
$
$$$$
            *unused*            *unused*   0.000000000000000   0.000000000000000
   0.000000000000000
   0.000000000000000   0.050000000000000   0.020000000000000   0.000000000000000
   0.040000000000000
   0.643501108793284   0.000000000000000   0.000000000000000   0.100000000000000
   0.000000000000000
   0.927295218001612  -0.050000000000000   0.000000000000000   0.000000000000000
   0.000000000000000
)";

}  // namespace roadtest
