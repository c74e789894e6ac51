// The operations of the road reader's OpenCRG layer: loading CRG road files
// into data sets, their modifiers, their ranges, contact points and the
// evaluation of the road surface on a contact point. The message printer is
// in crg/crg_message.h.
//
// Frame: u is the arc length along the reference line in the x/y plane, v the
// lateral position (positive to the left), z the elevation; every value is in
// the file's own length unit (metres).
//
// A data set is one loaded file, known by an identifier (> 0, never reused
// within a process). A contact point holds one evaluation's state (the last
// reference-line interval it met) and the data set's evaluation options;
// contact points of one data set may be used from different threads at once,
// each by one thread at a time. Loading, modifiers, release and creation and
// deletion of contact points may run on any thread; a contact point evaluates
// the data set as it was when the point was created (applying modifiers
// later does not change it, and it keeps working after the data set is
// released).
//
// Results: 1 success, 0 failure (an unknown identifier prints a message at
// level 1 and leaves the outputs unchanged), unless stated otherwise.
#pragma once

#include <cmath>

namespace KX::Road::Crg {

// Modifier identifiers for crgDataSetModifierSetInt.
inline constexpr int kCrgModGridNaNMode = 27;  // 0 keep NaN, 1 zero, 2 nearest valid value

// Loads a CRG file (header and payload in any of LRFI, LDFI, KRBI, KDBI).
// The data set's id, or 0 after a message (level 1) telling why the file
// cannot be read. Modifiers are not applied yet.
int crgLoaderReadFile(const char* path);

// Adds a modifier to the data set's set (replacing one of the same kind);
// values out of the modifier's range fail. Only kCrgModGridNaNMode is known.
int crgDataSetModifierSetInt(int dataSetId, int modifierId, int value);
// Applies the data set's modifiers (the file's $ROAD_CRG_MODS section, or the
// default set for a file without one, plus those added through the API),
// then clears them: a second call without new modifiers changes nothing.
int crgDataSetModifiersApply(int dataSetId);

int crgDataSetGetURange(int dataSetId, double* uMin, double* uMax);
int crgDataSetGetVRange(int dataSetId, double* vMin, double* vMax);
int crgDataSetGetIncrements(int dataSetId, double* uIncrement, double* vIncrement);

// Forgets the data set; contact points still using it keep it alive until
// they are deleted. 0, silently, for an id that is not (or no longer) held.
int crgDataSetRelease(int dataSetId);

// A contact point on the data set: its id (>= 0), or -1 after a message.
int crgContactPointCreate(int dataSetId);
int crgContactPointDelete(int contactPointId);

// Road plan position of the road coordinate (u, v). Beyond the ends of the
// reference line the road goes straight on.
int crgEvaluv2xy(int contactPointId, double u, double v, double* x, double* y);
// The road coordinate of a plan position: 0 when no part of the road holds
// it (or x, y are not finite).
int crgEvalxy2uv(int contactPointId, double x, double y, double* u, double* v);
// Surface elevation at the road coordinate (u, v); NaN where the data holds
// NaN or where the border mode asks for it.
int crgEvaluv2z(int contactPointId, double u, double v, double* z);

inline bool crgIsNan(double value) { return std::isnan(value); }

}  // namespace KX::Road::Crg
