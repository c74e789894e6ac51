// This file makes the reader kxRoadOpen opens a .crg file with.
#include "crg/crg_open.h"

#include "crg/crg_reader.h"

namespace KX::Road {

RoadReader* CreateCrgReader(const char*) { return new CRGReader; }

}  // namespace KX::Road
