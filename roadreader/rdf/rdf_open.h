// The reader kxRoadOpen makes for an .rdf file.
#pragma once

#include "framework/road_reader.h"

namespace KX::Road {

// The file's model must be "3D" (RDFInvalidMethod, 156, otherwise); the
// model check's own failures are thrown as they come.
RoadReader* CreateRdfReader(const char* path);

}  // namespace KX::Road
