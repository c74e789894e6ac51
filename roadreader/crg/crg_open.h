// The reader kxRoadOpen makes for a .crg file.
#pragma once

#include "framework/road_reader.h"

namespace KX::Road {

RoadReader* CreateCrgReader(const char* path);

}  // namespace KX::Road
