// The reader kxRoadOpen makes for an .rgr file.
#pragma once

#include "framework/road_reader.h"

namespace KX::Road {

// A new, unopened CosinReader, one more COSIN user (cosin/cosin_users.h: the
// first one loads the COSIN road library). Null (an unsupported file, 9)
// when no COSIN installation is found or .rgr files are refused. Throws
// CosinLibNotFound (101) or CosinInitializeFailed (102) when the first load
// fails; no reader is left behind then.
RoadReader* CreateCosinReader(const char* path);

}  // namespace KX::Road
