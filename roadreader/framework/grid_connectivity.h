// Triangle and quad connectivity of a regular nU x nV grid, and the
// connectivity size of a strip of given length. Node k = i * nV + j is grid
// point (i, j), i the U row, j the V column; cell (i, j) lies between rows i,
// i + 1 and columns j, j + 1 and owns ints ((nV - 1) * i + j) * stride on:
//   triangles: (i,j) (i,j+1) (i+1,j)  (i+1,j+1) (i+1,j) (i,j+1)   stride 6
//              each triangle led by a 3 with withCount            stride 8
//   quads:     (i,j) (i,j+1) (i+1,j+1) (i+1,j)                    stride 4
//              led by a 4 with withCount                          stride 5
// Node numbers are 0-based ints. Results: 0 success, 1 null size pointer,
// 6 array too small (the needed size is stored) or a grid whose node numbers
// or size do not fit (nothing stored), 8 nU or nV below 2.
#pragma once

#include <cstddef>

namespace KX::Road {

// *pnSize: capacity in ints on entry, the needed size on return. A null conn
// only asks the size.
int BuildTriaConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount);
int BuildQuadConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount);

// Ints needed for the cells of the rows that a strip of givenLength covers on
// a road of roadLength meshed with nU x nV nodes (at least one row, at most
// nU - 1). 6 for lengths that are not finite and positive or nU, nV below 2.
int TriaConnectivityCountForLength(size_t nU, size_t nV, double roadLength, double givenLength,
                                   bool withCount, size_t* count);
int QuadConnectivityCountForLength(size_t nU, size_t nV, double roadLength, double givenLength,
                                   bool withCount, size_t* count);

}  // namespace KX::Road
