// This file answers kxRoadOpen for an .rgr file. Without the COSIN road
// library layer no installation can be used, so every .rgr file is refused as
// it is when no COSIN installation is found (or when kxRoadInitialize refused
// .rgr files, see IsRgrRefused).
#include "cosin/cosin_open.h"

namespace KX::Road {

RoadReader* CreateCosinReader(const char*) { return nullptr; }

}  // namespace KX::Road
