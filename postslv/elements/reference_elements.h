// The reference elements of the shape families: natural coordinates of the
// nodes, the end corners of each mid-side node, the mid-side nodes of the
// edges meeting at each corner, and the sampling points. One definition of
// each, read by the shape functions and by the element table. The arrays have
// internal linkage, so that their addresses are constants in every compilation,
// sanitizer builds included (the element table's static checks take them).
//
// Coordinates are 3 doubles per node or point for every family; the 2D
// families (triangles, quadrilaterals) leave the third at 0. Node order:
//   Tri3, Tri6     r, s (area coordinates); corners 0 (0,0), 1 (1,0), 2 (0,1);
//                  mid-side 3 (0-1), 4 (1-2), 5 (2-0).
//   Quad4, Quad8   xi, eta in [-1, 1]; corners 0 (-1,-1), 1 (1,-1), 2 (1,1),
//                  3 (-1,1); mid-side 4 (0-1), 5 (1-2), 6 (2-3), 7 (3-0).
//   Tet4, Tet10    xi, eta, zeta, L = 1 - xi - eta - zeta; corners 0 (L),
//                  1 (xi), 2 (eta), 3 (zeta); mid-side 4 (0-1), 5 (1-2),
//                  6 (2-0), 7 (0-3), 8 (1-3), 9 (2-3).
//   Wedge6, 15     r, s (triangle, L = 1 - r - s), t in [-1, 1]; corners
//                  0 (L, t=-1), 1 (r, -1), 2 (s, -1), 3 (L, +1), 4 (r, +1),
//                  5 (s, +1); mid-side 6 (0-1), 7 (1-2), 8 (2-0), 9 (0-3),
//                  10 (1-4), 11 (2-5), 12 (3-4), 13 (4-5), 14 (5-3).
//   Hex8, Hex20    xi, eta, zeta in [-1, 1]; corners 0 (-,-,-), 1 (+,-,-),
//                  2 (+,+,-), 3 (-,+,-), 4 (-,-,+), 5 (+,-,+), 6 (+,+,+),
//                  7 (-,+,+); mid-side 8-11 bottom (0-1, 1-2, 2-3, 3-0),
//                  12-15 vertical (0-4, 1-5, 2-6, 3-7), 16-19 top (4-5, 5-6,
//                  6-7, 7-4).
//   Pyramid13      xi, eta (base, zeta = 0), zeta (height, apex 4 at (0,0,1));
//                  base 0 (-1,-1), 1 (1,-1), 2 (1,1), 3 (-1,1); mid-side
//                  5 (0-1), 6 (1-2), 7 (2-3), 8 (3-0), 9 (0-4), 10 (1-4),
//                  11 (2-4), 12 (3-4).
//   Pyramid5       as Pyramid13 but base 0 (1,1), 1 (-1,1), 2 (-1,-1), 3 (1,-1).
#pragma once

#include <cstdint>

namespace zq::reference {

// The most mid-side nodes around one corner: the pyramid apex.
inline constexpr int32_t kMaxMidsidesOfCorner = 4;

inline constexpr double kG = 0.5773502691896258;      // 1.0 / sqrt(3.0), the 2-point Gauss abscissa
inline constexpr double kThird = 0.3333333333333333;  // 1.0 / 3.0
// Pyramid sampling points (-g, -g, h) ... (0, 0, h4).
inline constexpr double kPyrG = 0.4879500365;
inline constexpr double kPyrH = 0.16548457453;
inline constexpr double kPyrH4 = 0.69370598373;
// Tet10 sampling points (a, a, a), (b, a, a), (a, b, a), (a, a, b).
inline constexpr double kTetA = 0.1381966011250105;
inline constexpr double kTetB = 0.5854101966249685;

// ---- Node coordinates (the linear family uses the first rows) -------------

constexpr double kTriNodes[6][3] = {
    {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.5, 0, 0}, {0.5, 0.5, 0}, {0, 0.5, 0}};
constexpr double kQuadNodes[8][3] = {
    {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0},
    {0, -1, 0},  {1, 0, 0},  {0, 1, 0}, {-1, 0, 0}};
constexpr double kTetNodes[10][3] = {
    {0, 0, 0},   {1, 0, 0},     {0, 1, 0}, {0, 0, 1},     {0.5, 0, 0},
    {0.5, 0.5, 0}, {0, 0.5, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}};
constexpr double kPyramid5Nodes[5][3] = {
    {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {0, 0, 1}};
constexpr double kPyramid13Nodes[13][3] = {
    {-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {0, 0, 1},
    {0, -1, 0},  {1, 0, 0},  {0, 1, 0}, {-1, 0, 0},
    {-0.5, -0.5, 0.5}, {0.5, -0.5, 0.5}, {0.5, 0.5, 0.5}, {-0.5, 0.5, 0.5}};
constexpr double kWedgeNodes[15][3] = {
    {0, 0, -1},   {1, 0, -1},     {0, 1, -1},   {0, 0, 1}, {1, 0, 1}, {0, 1, 1},
    {0.5, 0, -1}, {0.5, 0.5, -1}, {0, 0.5, -1},
    {0, 0, 0},    {1, 0, 0},      {0, 1, 0},
    {0.5, 0, 1},  {0.5, 0.5, 1},  {0, 0.5, 1}};
constexpr double kHexNodes[20][3] = {
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
    {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},
    {0, -1, -1},  {1, 0, -1},  {0, 1, -1}, {-1, 0, -1},
    {-1, -1, 0},  {1, -1, 0},  {1, 1, 0},  {-1, 1, 0},
    {0, -1, 1},   {1, 0, 1},   {0, 1, 1},  {-1, 0, 1}};

// ---- Mid-side tables ------------------------------------------------------
// kXMidside[m]: the end corners of mid-side node corners + m.
// kXCorner[c]: the mid-side nodes of the edges meeting at corner c, -1 padded,
// in the order the corner function subtracts them.

constexpr int32_t kTri6Midside[3][2] = {{0, 1}, {1, 2}, {2, 0}};
constexpr int32_t kQuad8Midside[4][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}};
constexpr int32_t kTet10Midside[6][2] = {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 3}, {2, 3}};
constexpr int32_t kPyramid13Midside[8][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 4}, {2, 4}, {3, 4}};
constexpr int32_t kWedge15Midside[9][2] = {
    {0, 1}, {1, 2}, {2, 0}, {0, 3}, {1, 4}, {2, 5}, {3, 4}, {4, 5}, {5, 3}};
constexpr int32_t kHex20Midside[12][2] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
    {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};

constexpr int32_t kTri6Corner[3][kMaxMidsidesOfCorner] = {
    {3, 5, -1, -1}, {3, 4, -1, -1}, {4, 5, -1, -1}};
constexpr int32_t kQuad8Corner[4][kMaxMidsidesOfCorner] = {
    {4, 7, -1, -1}, {4, 5, -1, -1}, {5, 6, -1, -1}, {6, 7, -1, -1}};
constexpr int32_t kTet10Corner[4][kMaxMidsidesOfCorner] = {
    {4, 6, 7, -1}, {4, 5, 8, -1}, {5, 6, 9, -1}, {7, 8, 9, -1}};
constexpr int32_t kPyramid13Corner[5][kMaxMidsidesOfCorner] = {
    {5, 8, 9, -1}, {5, 6, 10, -1}, {6, 7, 11, -1}, {7, 8, 12, -1}, {9, 10, 11, 12}};
constexpr int32_t kWedge15Corner[6][kMaxMidsidesOfCorner] = {
    {6, 8, 9, -1},    {6, 7, 10, -1},   {7, 8, 11, -1},
    {12, 14, 9, -1},  {12, 13, 10, -1}, {13, 14, 11, -1}};
constexpr int32_t kHex20Corner[8][kMaxMidsidesOfCorner] = {
    {8, 11, 12, -1},  {8, 9, 13, -1},   {9, 10, 14, -1},  {10, 11, 15, -1},
    {16, 19, 12, -1}, {16, 17, 13, -1}, {17, 18, 14, -1}, {18, 19, 15, -1}};

// Corner node k takes the value of point kXPoint[k]. Pyramid5: the base
// point in the same quadrant of the base plane as the corner.
constexpr int32_t kOwnPoint[8] = {0, 1, 2, 3, 4, 5, 6, 7};
constexpr int32_t kPyramid5Point[5] = {2, 3, 0, 1, 4};

// ---- Sampling points ------------------------------------------------------

constexpr double kTriCentroid[1][3] = {{kThird, kThird, 0}};
constexpr double kTri6Points[3][3] = {
    {1.0 / 6.0, 1.0 / 6.0, 0}, {2.0 / 3.0, 1.0 / 6.0, 0}, {1.0 / 6.0, 2.0 / 3.0, 0}};
constexpr double kQuadPoints[4][3] = {
    {-kG, -kG, 0}, {kG, -kG, 0}, {kG, kG, 0}, {-kG, kG, 0}};
constexpr double kTetCentroid[1][3] = {{0.25, 0.25, 0.25}};
constexpr double kTet10Points[4][3] = {
    {kTetA, kTetA, kTetA}, {kTetB, kTetA, kTetA}, {kTetA, kTetB, kTetA}, {kTetA, kTetA, kTetB}};
constexpr double kPyramidPoints[5][3] = {
    {-kPyrG, -kPyrG, kPyrH}, {kPyrG, -kPyrG, kPyrH}, {kPyrG, kPyrG, kPyrH},
    {-kPyrG, kPyrG, kPyrH},  {0, 0, kPyrH4}};
constexpr double kWedge6Points[2][3] = {{kThird, kThird, -kG}, {kThird, kThird, kG}};
// Point 3i + j: t of the 2-point rule index i, (r, s) of the 3-point triangle rule index j.
constexpr double kWedge15Points[6][3] = {
    {1.0 / 6.0, 1.0 / 6.0, -kG}, {2.0 / 3.0, 1.0 / 6.0, -kG}, {1.0 / 6.0, 2.0 / 3.0, -kG},
    {1.0 / 6.0, 1.0 / 6.0, kG},  {2.0 / 3.0, 1.0 / 6.0, kG},  {1.0 / 6.0, 2.0 / 3.0, kG}};
constexpr double kHexPoints[8][3] = {
    {-kG, -kG, -kG}, {kG, -kG, -kG}, {kG, kG, -kG}, {-kG, kG, -kG},
    {-kG, -kG, kG},  {kG, -kG, kG},  {kG, kG, kG},  {-kG, kG, kG}};

}  // namespace zq::reference
