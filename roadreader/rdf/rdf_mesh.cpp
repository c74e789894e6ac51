// This file implements the mesh of an RDF road: its nodes transformed into
// the road's reference system and scaled, its triangles as 0-based node
// numbers, and the refusal of the U/V-grid operations.
#include <string>

#include "framework/road_exceptions.h"
#include "framework/road_messages.h"
#include "rdf/rdf_reader.h"
#include "rdf/rdf_syntax.h"

namespace KX::Road {

using namespace Rdf;

// Turns the node and element lines that Open keeps in memory into coordinate and triangle arrays
// supplied by the caller. GetDefaultMeshInformation checks the arrays, builds one transform, then
// walks the NODES section and after it the ELEMENTS section, calling ReadSingleNode or
// ReadSingleElement once per item. A line position passed by pointer carries the progress from one
// call to the next. The counts, factors and line views are members that Open fills, so Open has to
// succeed first. The U/V-grid operations throw without touching their arguments.
size_t RDFReader::GetNumberOfDefaultQuadElements() const {
    throw RDFUVParamNotSupprted(
        "RDFReader::GetNumberOfDefaultQuadElements : Quad element is not supported with RDF 3D format.");
}

void RDFReader::FindNumberOfUV(double, size_t*, size_t*, double*, double*, double, double) const {
    throw RDFUVParamNotSupprted(
        "RDFReader::FindNumberOfUV : FindNumberOfUV is not supported with RDF 3D format.");
}

void RDFReader::GetUVNodes(size_t, double*, double*, size_t*, size_t*, double, double, double,
                           ProgressCallback) const {
    throw RDFUVParamNotSupprted("RDFReader::GetUVNodes : GetUVNodes is not supported with RDF 3D format.");
}

// On entry *position is the last line already used, at first the section's header, so the loop
// advances before it tests. It is left on the matched line, and the next call starts behind it.
void RDFReader::ReadSingleNode(size_t i, size_t* position, size_t end, const KX::TMatrix& transform,
                               double* point) const {
    std::string_view number, xyz[3];
    for (;;) {
        // Lines that are no node line (the count, comments) are skipped; the
        // next section or the end of the file means the node is missing.
        if (++*position >= end) throw RDFNodeIndexNotFound(static_cast<int>(i + 1));
        if (MatchNodeLine(lines[*position], &number, xyz)) break;
    }
    int index = 0;
    // Nodes must be numbered from 1 without gaps: the call with i = 4 accepts number 5 and nothing
    // else. This makes slot i hold node i + 1, which ReadSingleElement relies on when it subtracts
    // 1.
    if (!ConvertDigits(number, &index) || static_cast<size_t>(index) != i + 1)
        throw RDFInvalidNodeSequence(std::string(TrimLeadingZeros(number)));
    _KX_VECTOR p;
    if (!ConvertNumber(xyz[0], &p.x) || !ConvertNumber(xyz[1], &p.y) || !ConvertNumber(xyz[2], &p.z))
        throw RDFUnknownValue(FormatString("node %d", index), std::string(lines[*position]));
    // Rotation, then the offset, both in the file's length unit; then metres
    // times the open scale.
    p = p * transform;
    // The offset is already part of p here, so the factor scales it too: x = 2 with an offset of
    // 10, no rotation and a factor of 0.5 gives 6.
    point[0] = p.x * lengthFactor;
    point[1] = p.y * lengthFactor;
    point[2] = p.z * lengthFactor;
}

void RDFReader::ReadSingleElement(size_t i, size_t* position, size_t end, int* triangle) const {
    std::string_view nodes[3];
    for (;;) {
        if (++*position >= end) throw RDFElementNodeNotFound(static_cast<int>(i + 1));
        if (MatchElementLine(lines[*position], nodes)) break;
    }
    // Every node number must name a node of the file.
    int n[3];
    // The lower bound is tested before the cast, which would turn a negative number into a huge
    // one. All three numbers are checked before triangle is written, so a refused line leaves it
    // unchanged.
    for (int k = 0; k < 3; ++k) {
        if (!ConvertDigits(nodes[k], &n[k]) || n[k] < 1 || static_cast<size_t>(n[k]) > nodeCount)
            throw RDFElementNodeNotFound(std::string(TrimLeadingZeros(nodes[k])));
    }
    for (int k = 0; k < 3; ++k) triangle[k] = n[k] - 1;
}

// The two sizes count different things: nMeshPointsSize is in points of three doubles each,
// nElementArraySize in single ints. An exception from a bad line can leave the arrays partly
// filled.
void RDFReader::GetDefaultMeshInformation(size_t nMeshPointsSize, double* parvecMeshPoints,
                                          double* deltaZ, size_t nElementArraySize,
                                          int* parnMeshConnectivities, double targetDistance,
                                          bool quad, bool withCount, ProgressCallback progress) const {
    if (parvecMeshPoints == nullptr)
        throw ArgumentNull("RDFReader::GetMeshInformation", "parvecMeshPoints");
    if (parnMeshConnectivities == nullptr)
        throw ArgumentNull("RDFReader::GetMeshInformation", "parnMeshConnectivities");
    if (nodeCount > nMeshPointsSize)
        throw ArgumentOutOfRange("RDFReader::GetDefaultMeshInformation : nMeshPointsSize<" +
                                 std::to_string(nMeshPointsSize) +
                                 "> is smaller than actual mesh point counts<" +
                                 std::to_string(nodeCount) + ">.");
    const size_t stride = withCount ? 4 : 3;
    // Two triangles need 8 ints with the leading count and 6 without it.
    const size_t need = stride * elementCount;
    if (need > nElementArraySize)
        throw ArgumentOutOfRange("RDFReader::GetDefaultMeshInformation : nElementArraySize<" +
                                 std::to_string(nElementArraySize) +
                                 "> is smaller than actual mesh connectivity array size<" +
                                 std::to_string(need) + ">.");
    if (quad)
        PrintMessage(kMsgWarning,
                     "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support quad element.");
    if (deltaZ != nullptr)
        PrintMessage(kMsgWarning,
                     "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support Z offset value.");
    if (targetDistance > 0)
        PrintMessage(kMsgInfo,
                     "RDFReader::GetDefaultMeshInformation : 3D RDF file does not support target node "
                     "distance.");

    KX::TMatrix transform;
    // angleFactor brings the file's angle to degrees: it is 1 for a file in degrees and about 57.3
    // for radians, so 1.5708 becomes about 90.
    transform.RotateZDeg(rotationAngle * angleFactor);
    transform.SetPositionVector(offset);

    // No test for kNotFound is needed after a successful Open, because ReadCount throws there when
    // the section is absent.
    size_t position = FindSection("NODES");
    size_t end = SectionBody(position).second;
    for (size_t i = 0; i < nodeCount; ++i) {
        ReadSingleNode(i, &position, end, transform, parvecMeshPoints + 3 * i);
        // With 250 nodes the callback gets 100 and 200 here, then 250 from the call after the
        // loop.
        if (progress != nullptr && (i + 1) % 100 == 0) progress(i + 1, nodeCount);
    }
    if (progress != nullptr) progress(nodeCount, nodeCount);

    position = FindSection("ELEMENTS");
    end = SectionBody(position).second;
    int* out = parnMeshConnectivities;
    for (size_t i = 0; i < elementCount; ++i) {
        if (withCount) *out = 3;
        ReadSingleElement(i, &position, end, out + (withCount ? 1 : 0));
        out += stride;
        if (progress != nullptr && (i + 1) % 100 == 0) progress(i + 1, elementCount);
    }
    if (progress != nullptr) progress(elementCount, elementCount);
}

}  // namespace KX::Road
