// This file makes the reader of an RDF road file once its model is checked.
#include "rdf/rdf_open.h"

#include "framework/road_exceptions.h"
#include "rdf/rdf_reader.h"

namespace KX::Road {

RoadReader* CreateRdfReader(const char* path) {
    const std::string method = RDFReader::GetMethod(path);
    if (method != "3D") throw RDFInvalidMethod(method);
    return new RDFReader;
}

}  // namespace KX::Road
