// Flat interface of the road-file reader: open a road file (.crg or .rdf;
// .rgr is the other kind), ask for grid sizes, grid points, a road mesh or
// the connectivity of a grid, and close it.
//
//   kxRoadInitialize(callback, 3, false);          // once
//   KX::IBase* road = nullptr; KX::Road::RoadInfo info;
//   if (kxRoadOpen("track.rdf", 1.0, &road, &info) == 0) {
//       std::vector<double> xyz(3 * info.defaultPointCount);
//       std::vector<int> tria(3 * info.defaultTriaCount);
//       kxRoadGetRoadMesh(road, info.defaultPointCount, xyz.data(), nullptr, tria.size(),
//                         tria.data(), 0.0, false, false);
//       kxRoadClose(road);
//   }
//
// Every function returns an integer code instead of throwing:
//   0 success, 1 null argument or unknown handle, 2 unreadable data file,
//   6 argument out of range or output array too small, 7 invalid argument,
//   8 invalid argument at open (or fewer than 2 grid points for connectivity),
//   9 unsupported file, 11 NaN in the road data, 101/102 COSIN installation or
//   library failures, 151-160 and 162 RDF format errors, 161 a U/V-grid request
//   on an RDF road, -1 any other failure.
// The functions that open, size, evaluate and mesh a road also send one
// message per failure to the message printer (level 1, FATAL); the
// connectivity and strip-count functions print nothing.
//
// Layout of the arrays: points are 3 doubles (x, y, z) each and their sizes
// count points; grid point (i, j), i along U and j along V, is point number
// i * nV + j; deltaZ holds one height offset per point; connectivity arrays
// hold 0-based node numbers as ints and their sizes count ints. Lengths are in
// the file's units times the scale given at open (RDF: metres times the scale).
//
// Text is UTF-8. The settings of kxRoadInitialize are process-wide: set them
// from one thread. A handle is used from one thread at a time; different
// handles are independent.
#pragma once

#include <cstddef>

#include "KXRoadReader/KXRoadExport.h"

// The handle type: the reference-counted interface root of the utility
// library (KXUtil/KXBase.h), used here only as an opaque pointer.
namespace KX {
class IBase;
}

namespace KX::Road {

// What kxRoadOpen reports of an opened road (scaled lengths).
struct RoadInfo {
    double uMin = 0, uMax = 0, vMin = 0, vMax = 0;  // U (along) and V (across) bounds; 0 for RDF
    double uIncrement = 0, vIncrement = 0;          // the road data's own node spacing
    double length = 0;                              // uMax - uMin
    size_t defaultPointCount = 0;                   // points of the default mesh
    size_t defaultTriaCount = 0;                    // triangles of the default mesh
    int meshType = 0;                               // 0 regular U/V grid (CRG, RGR), 1 triangles (RDF)
};

// The caller's message sink: the message level and the text; the result is
// not used. Called from one thread at a time.
typedef int (*MessageCallback)(int level, char* text);

// Progress of a grid evaluation: points done of the total. May be null.
typedef void (*ProgressCallback)(size_t done, size_t total);

// Message levels of the printer.
enum MessageLevel : int {
    kMsgNone = 0,
    kMsgFatal = 1,
    kMsgWarning = 2,
    kMsgNotice = 3,
    kMsgInfo = 4,
    kMsgDebug = 5
};

}  // namespace KX::Road

// A non-null callback becomes the printer's callback (a null one keeps the
// earlier callback); a level from 0 to 5 becomes the printer's level (messages
// above it are dropped; 0 drops all); the COSIN message callback and threshold
// become callback and level; refuseRgr makes later opens refuse .rgr files.
// Initially: level 3, no callback, .rgr accepted. Returns 0.
KX_ROAD_C_API int kxRoadInitialize(KX::Road::MessageCallback callback, int level, bool refuseRgr);

// Sets the environment variable COSIN_PREFIX (the COSIN installation folder)
// to dir; an empty dir removes it. 0, or the error number of the update
// (EINVAL for a null dir or one that has no UTF-8 form).
KX_ROAD_C_API int kxRoadSetCriPath(const wchar_t* dir);

// printf-style message to the printer at level: dropped above the printer's
// level; else handed to the callback, or written to standard error as the
// level name right-aligned in 7 characters, ": " and the text.
KX_ROAD_C_API void kxRoadPrintMessage(int level, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// Opens the road file pszCrgPath (its kind by the extension, in any letter
// case) with every length multiplied by scale (finite, positive). On success
// *pnidCrgFile is the new handle and info (when given) is filled; on failure
// neither is written.
KX_ROAD_C_API int kxRoadOpen(const char* pszCrgPath, double scale, KX::IBase** pnidCrgFile,
                             KX::Road::RoadInfo* info);

// Destroys the road; the handle is invalid afterwards. Null or unknown handles
// are ignored.
KX_ROAD_C_API void kxRoadClose(KX::IBase* handle);

// Grid counts (and spacings, when du and dv are given) for the U range
// [uStart, uEnd] and the road's whole V range: with targetDistance > 0 the
// largest number of intervals whose spacing is at least targetDistance; else
// the road's own increments, or the caller's counts in *nU and *nV when they
// are 2 or more. NaN bounds select the road's ends. 161 for an RDF road; -1
// for an empty U range.
KX_ROAD_C_API int kxRoadFindNumUV(KX::IBase* handle, double targetDistance, size_t* nU,
                                  size_t* nV, double* du, double* dv, double uStart, double uEnd);

// Evaluates the grid of kxRoadFindNumUV into parvecMeshPoints (capacity
// nMeshPointsSize points) and, when given, the height offsets into deltaZ; *nU
// and *nV receive the counts (also when the array is too small: 6).
KX_ROAD_C_API int kxRoadGetRoadUVPoints(KX::IBase* handle, size_t nMeshPointsSize,
                                        double* parvecMeshPoints, double* deltaZ, size_t* nU,
                                        size_t* nV, double targetDistance, double uStart,
                                        double uEnd);

// The whole road as a mesh: its points and, when parnMeshConnectivities is
// given, its triangles (3 node numbers each, or 3 and the node numbers with
// withCount) or quads (4, or 5 with the count 4 first). A grid road is
// evaluated at targetDistance when positive, else at its own increments; an
// RDF road gives its file's triangles (quads are answered with triangles and
// a warning).
KX_ROAD_C_API int kxRoadGetRoadMesh(KX::IBase* handle, size_t nMeshPointsSize,
                                    double* parvecMeshPoints, double* deltaZ,
                                    size_t nElementArraySize, int* parnMeshConnectivities,
                                    double targetDistance, bool quad, bool withCount);

// Connectivity of an nU x nV grid: two triangles per cell, (i,j) (i,j+1)
// (i+1,j) and (i+1,j+1) (i+1,j) (i,j+1), each led by 3 with withCount; or one
// quad (i,j) (i,j+1) (i+1,j+1) (i+1,j), led by 4 with withCount. *pnSize is
// the capacity in ints on entry and the needed size on return; a null conn
// only asks the size. 1 null pnSize, 8 nU or nV below 2, 6 too small an array
// or a grid whose node numbers do not fit an int.
KX_ROAD_C_API int kxRoadGetTriaConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize,
                                            bool withCount);
KX_ROAD_C_API int kxRoadGetQuadConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize,
                                            bool withCount);

// The connectivity size (ints) of a strip of length givenLength out of a road
// of length roadLength meshed with nU x nV nodes. 1 null count, 6 a length not
// finite and positive, nU or nV below 2.
KX_ROAD_C_API int kxRoadGetTriaConnectivityCountForGivenRoadLength(size_t nU, size_t nV,
                                                                   double roadLength,
                                                                   double givenLength,
                                                                   bool withCount, size_t* count);
KX_ROAD_C_API int kxRoadGetQuadConnectivityCountForGivenRoadLength(size_t nU, size_t nV,
                                                                   double roadLength,
                                                                   double givenLength,
                                                                   bool withCount, size_t* count);
