// This file holds the table of road-file kinds that kxRoadOpen chooses from.
#include "framework/road_file_kinds.h"

#include "cosin/cosin_open.h"
#include "crg/crg_open.h"
#include "rdf/rdf_open.h"

namespace KX::Road {

namespace {

constexpr RoadFileKind kRoadFileKinds[] = {
    {".crg", CreateCrgReader},    // OpenCRG road surfaces
    {".rdf", CreateRdfReader},    // RDF 3D triangle meshes
    {".rgr", CreateCosinReader},  // COSIN roads, through the COSIN road library
};

}  // namespace

const RoadFileKind* FindRoadFileKind(std::string_view extension) {
    for (const RoadFileKind& kind : kRoadFileKinds)
        if (extension == kind.extension) return &kind;
    return nullptr;
}

}  // namespace KX::Road
