// KX::Road::RDFReader: 3D road data files in the RDF text format (.rdf), a
// sectioned ASCII file whose road is a triangle mesh of numbered nodes:
//
//   [MDI_HEADER]
//   FILE_FORMAT = 'ASCII'
//   [UNITS]                       (optional)
//   LENGTH = 'meter'              unit of the node coordinates and offsets
//   ANGLE = 'deg'                 'deg...' or radians
//   [MODEL]
//   METHOD = '3D'
//   [REFSYS]                      (optional; an [OFFSET] section with X, Y, Z
//   OFFSET = 10.0 0.0 0.0          and ROTATION_ANGLE_XY_PLANE replaces it)
//   ROTATION_ANGLE_XY_PLANE = 90.0
//   [NODES]
//   NUMBER_OF_NODES = 4
//   1 0.0 0.0 0.0                 number (from 1, in order), x, y, z
//   ...
//   [ELEMENTS]
//   NUMBER_OF_ELEMENTS = 2
//   1 2 3                         node numbers of one triangle
//
// Open keeps the file's text in memory with a view per non-empty line, and
// the file is not read again.
// A node p becomes ((p Rz(rotationAngle * angleFactor degrees)) + offset) *
// lengthFactor, lengthFactor being the open scale times the metres per file
// length unit. The U/V-grid operations are refused with code 161.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "KXUtil/KXMatrix.h"
#include "KXUtil/KXVector.h"
#include "framework/road_reader.h"

namespace KX::Road {

namespace Rdf {

// The line break of a file: '\n' for LF and CR LF, '\r' for CR alone (the
// first break found decides). RDFNotASCIIFormat (151) when the file has
// none or cannot be read.
char DetectLineDelimiter(const char* path);

// The parsed value of the first key line of the range whose key equals key
// (both upper-cased); RDFKeyNotFound (153) when there is none. parse gets the
// key and the value text.
template <class T>
using ValueParser = T (*)(const std::string& key, std::string_view value);
std::string ParseString(const std::string& key, std::string_view value);  // 154 if unquoted
double ParseDouble(const std::string& key, std::string_view value);       // 155 if no number
int ParseInt(const std::string& key, std::string_view value);             // 155, also out of range
KX::Vector ParseVector(const std::string& key, std::string_view value);   // 155

template <class T>
T FindValue(const std::vector<std::string_view>& lines, size_t first, size_t end,
            const std::string& key, ValueParser<T> parse);

}  // namespace Rdf

class RDFReader : public RoadReader, public KX::IBaseImpl<RDFReader> {
public:
    RDFReader() { meshType = 1; }
    ~RDFReader() override = default;

    void Open(const char* pszRoadFilePath, double scale) override;
    // The METHOD value of the file's MODEL section (section names here in any
    // letter case), read before a reader exists.
    static std::string GetMethod(const char* pszFilePath);

    size_t GetNumberOfDefaultPoints() const override { return nodeCount; }
    size_t GetNumberOfDefaultTriaElements() const override { return elementCount; }
    size_t GetNumberOfDefaultQuadElements() const override;
    void FindNumberOfUV(double targetDistance, size_t* nU, size_t* nV, double* du, double* dv,
                        double uStart, double uEnd) const override;
    void GetUVNodes(size_t nMeshPointsSize, double* parvecMeshPoints, double* deltaZ, size_t* nU,
                    size_t* nV, double targetDistance, double uStart, double uEnd,
                    ProgressCallback progress) const override;
    // Every node (3 doubles each, in node order) and every triangle (3
    // 0-based node numbers, led by a 3 with withCount) of the file. quad and
    // deltaZ only add warnings; targetDistance is not used.
    void GetDefaultMeshInformation(size_t nMeshPointsSize, double* parvecMeshPoints,
                                   double* deltaZ, size_t nElementArraySize,
                                   int* parnMeshConnectivities, double targetDistance, bool quad,
                                   bool withCount, ProgressCallback progress) const override;

    // The factors and transformation Open read (for tests and callers that
    // inspect a road).
    double GetLengthFactor() const { return lengthFactor; }
    double GetAngleFactor() const { return angleFactor; }
    const KX::Vector& GetOffset() const { return offset; }
    double GetRotationAngle() const { return rotationAngle; }

    static constexpr size_t kNotFound = static_cast<size_t>(-1);

private:
    using LineRange = std::pair<size_t, size_t>;  // [first, end) of lines

    // Index of a section's header line in lines, or kNotFound.
    size_t FindSection(const std::string& name) const;
    // The lines after the section's header up to the next header.
    LineRange SectionBody(size_t header) const;
    template <class T>
    T FindValue(size_t header, const char* key, Rdf::ValueParser<T> parse) const;

    void CheckHeaderBlock() const;
    void CheckModelType() const;
    double ReadLengthFactor(size_t units) const;
    double ReadAngleFactor(size_t units) const;
    KX::Vector ReadOffsetVector(size_t refsys) const;
    double ReadRotationAngle(size_t section) const;
    KX::Vector ReadOffsetSection(size_t offsetSection) const;
    int ReadCount(const char* section, const char* key) const;

    // One node or triangle: the next matching line from *position on, which
    // moves past it.
    void ReadSingleNode(size_t i, size_t* position, size_t end, const KX::TMatrix& transform,
                        double* point) const;
    void ReadSingleElement(size_t i, size_t* position, size_t end, int* triangle) const;

    std::string filePath;
    std::string text;                     // the file as read (CR LF as LF)
    std::vector<std::string_view> lines;  // each non-empty line (into text), headers included
    std::map<std::string, size_t> sections;
    std::vector<size_t> headerLines;  // indexes of the header lines, ascending
    double lengthFactor = 1.0;
    double angleFactor = 1.0;
    KX::Vector offset;
    double rotationAngle = 0.0;  // about Z, in the file's angle unit
};

}  // namespace KX::Road
