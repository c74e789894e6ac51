// This file answers kxRoadOpen for a .crg file. The layer has no CRG loader
// yet, so every CRG file is reported as a data file that cannot be read.
#include "crg/crg_open.h"

#include <stdexcept>
#include <string>

namespace KX::Road {

RoadReader* CreateCrgReader(const char* path) {
    throw std::runtime_error(std::string("CRGReader::Open : error reading data file <") + path + ">");
}

}  // namespace KX::Road
