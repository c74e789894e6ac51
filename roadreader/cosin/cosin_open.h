// The reader kxRoadOpen makes for an .rgr file.
#pragma once

#include "framework/road_reader.h"

namespace KX::Road {

// Null (an unsupported file, 9) when .rgr files are refused or no COSIN
// installation is found.
RoadReader* CreateCosinReader(const char* path);

}  // namespace KX::Road
