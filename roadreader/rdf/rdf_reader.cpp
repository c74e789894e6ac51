// This file implements the RDF file parser: reading the file into lines and
// sections, the key values and their types, the units, reference system and
// offset, the node and element counts, and the model check that runs before
// a reader is made.
#include "rdf/rdf_reader.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "KXUtil/KXString.h"
#include "KXUtil/KXUnit.h"
#include "framework/road_exceptions.h"
#include "rdf/rdf_syntax.h"
#include "rdf/rdf_text.h"

namespace KX::Road {

namespace Rdf {

namespace {

// Parses an RDF road file into lines, sections and checked values from which the mesh is later
// built. Open finds the line break, reads the whole text, cuts it into views, indexes the section
// headers and then derives factors, offset, rotation and counts, each step relying on the ones
// before. FindValue searches one section's lines for a key and hands the value text to a parser
// such as ParseDouble; the readers of optional values turn RDFInvalidValue into a default.
// GetMethod works without a reader object and stops reading once the MODEL section ends.
bool PathExists(const char* path) {
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(path, ec);
    // The error_code overload reports failure without throwing, so a path whose status cannot be
    // obtained counts as missing.
    return !ec && std::filesystem::exists(st);
}

// Just a to z are changed, whatever the locale, and other bytes pass through. The length stays the
// same, which lets FindValue compare sizes before it makes an upper-cased copy.
std::string UpperAscii(std::string_view s) {
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool IsHeader(std::string_view line, std::string_view* name = nullptr) {
    return MatchSectionHeader(line, name);
}

// Factor of a unit system whose type is `unit` to one whose type is `target`;
// refused (155) when it is not a finite positive number, as for a unit that
// the loaded unit table does not hold.
double UnitFactor(const wchar_t* type, const std::string& key, const std::string& unit,
                  const wchar_t* target) {
    std::wstring wide;
    // The unit text comes from the file and may not be convertible; the failure is reported as a
    // bad value of this key instead of a conversion error.
    try {
        wide = KX::ConvertStringToWString(unit.c_str(), KX::GetUTF8Locale());
    } catch (const std::exception&) {
        throw RDFUnknownValue(key, unit);
    }
    KX::Unit from, to;
    from.SetUnit(type, wide.c_str());
    to.SetUnit(type, target);
    KX::Unit::ConvertFactor factor(&from, &to);
    const double f = factor[type];
    if (!(std::isfinite(f) && f > 0)) throw RDFUnknownValue(key, unit);
    return f;
}

}  // namespace

namespace {

// The delimiter, or 0 when the stream ends before any line break.
char FirstLineBreak(std::istreambuf_iterator<char> it) {
    const std::istreambuf_iterator<char> end;
    for (; it != end; ++it) {
        if (*it == '\n') return '\n';
        if (*it == '\r') {
            // As a text stream reads it: CR LF arrives as LF. A CR standing
            // alone is looked past once more, where a following CR LF still
            // arrives as LF.
            ++it;
            if (it == end) return '\r';
            if (*it == '\n') return '\n';
            if (*it != '\r') return '\r';
            ++it;
            // Traced results: "a CR b" gives CR, "a CR CR LF" gives LF, and "a CR CR b" gives CR.
            return (it != end && *it == '\n') ? '\n' : '\r';
        }
    }
    return 0;
}

}  // namespace

char DetectLineDelimiter(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw RDFNotASCIIFormat();
    char delimiter = 0;
    // A read error leaves delimiter at 0, so it ends in the same exception as a file without a
    // line break.
    try {
        delimiter = FirstLineBreak(std::istreambuf_iterator<char>(in));
    } catch (const std::ios_base::failure&) {
    }
    if (delimiter == 0) throw RDFNotASCIIFormat();
    return delimiter;
}

std::string ParseString(const std::string& key, std::string_view value) {
    std::string_view inner;
    if (!MatchStringValue(value, &inner)) throw RDFInvalidStringValue(key, std::string(value));
    // The copy lets the result outlive the text behind the view; GetMethod returns it after its
    // local lines are gone.
    return std::string(inner);
}

double ParseDouble(const std::string& key, std::string_view value) {
    double d = 0.0;
    if (!MatchNumberValue(value) || !ConvertNumber(value, &d))
        throw RDFUnknownValue(key, std::string(value));
    return d;
}

int ParseInt(const std::string& key, std::string_view value) {
    int i = 0;
    if (!MatchNumberValue(value) || !ConvertLeadingInt(value, &i))
        throw RDFUnknownValue(key, std::string(value));
    return i;
}

KX::Vector ParseVector(const std::string& key, std::string_view value) {
    std::string_view parts[3];
    double v[3];
    if (!MatchVectorValue(value, parts)) throw RDFUnknownValue(key, std::string(value));
    // One bad component refuses the whole vector, so v is complete when it is returned.
    for (int k = 0; k < 3; ++k)
        if (!ConvertNumber(parts[k], &v[k])) throw RDFUnknownValue(key, std::string(value));
    return KX::Vector(v[0], v[1], v[2]);
}

template <class T>
T FindValue(const std::vector<std::string_view>& lines, size_t first, size_t end,
            const std::string& key, ValueParser<T> parse) {
    const std::string wanted = UpperAscii(key);
    // The first matching key decides. If its value does not parse, the parser's exception leaves
    // at once and a later line with the same key is not tried. The second bound keeps an end past
    // the last line harmless.
    for (size_t i = first; i < end && i < lines.size(); ++i) {
        std::string_view k, v;
        if (MatchKeyLine(lines[i], &k, &v) && k.size() == wanted.size() && UpperAscii(k) == wanted)
            return parse(key, v);
    }
    throw RDFKeyNotFound(key);
}

using Lines = std::vector<std::string_view>;
// The header only declares the template, so other source files can link against just the types
// instantiated here; a further value type needs its own line.
template std::string FindValue<std::string>(const Lines&, size_t, size_t, const std::string&,
                                            ValueParser<std::string>);
template double FindValue<double>(const Lines&, size_t, size_t, const std::string&, ValueParser<double>);
template int FindValue<int>(const Lines&, size_t, size_t, const std::string&, ValueParser<int>);
template KX::Vector FindValue<KX::Vector>(const Lines&, size_t, size_t, const std::string&,
                                          ValueParser<KX::Vector>);

}  // namespace Rdf

using namespace Rdf;

// ---- reading the file ---------------------------------------------------------

void RDFReader::Open(const char* pszRoadFilePath, double scale) {
    // This comes before the std::string is built, since constructing one from a null pointer is
    // undefined.
    if (pszRoadFilePath == nullptr)
        throw std::invalid_argument("RDFReader::Open : null argument <pszRoadFilePath>");
    const std::string path(pszRoadFilePath);
    if (!PathExists(pszRoadFilePath))
        throw std::invalid_argument("RDFReader::Open : file <" + path +
                                    "> is not exists on the filesystem.");
    filePath = path;
    text.clear();
    lines.clear();
    sections.clear();
    headerLines.clear();
    const char delimiter = DetectLineDelimiter(pszRoadFilePath);
    std::ifstream in(pszRoadFilePath, std::ios::binary);
    if (!in) throw std::runtime_error("CRGReader::Open : error reading data file <" + path + ">");
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(pszRoadFilePath, ec);
    // The reservation only saves reallocations, so a failed size query is ignored.
    if (!ec) text.reserve(static_cast<size_t>(bytes));
    if (!TextLineReader(in, delimiter).ReadAll(&text))
        throw std::runtime_error("CRGReader::Open : error reading data file <" + path + ">");
    // Each delimiter ends one line and the last line may have none, hence the extra one. Empty
    // lines make this an upper bound.
    lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), delimiter)) + 1);
    // From here on text must not change, because the entries of lines point into its buffer. For
    // "A", an empty line and "B", lines holds A at 0 and B at 1, so indexes count non-empty lines
    // and are not line numbers of the file.
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find(delimiter, begin);
        if (end == std::string::npos) end = text.size();
        if (end > begin) {
            const std::string_view line(text.data() + begin, end - begin);
            std::string_view name;
            if (IsHeader(line, &name)) {
                // emplace refuses a name that is already present. Names keep their letter case
                // here, and FindSection matches them exactly.
                if (!sections.emplace(std::string(name), lines.size()).second)
                    throw RDFDuplicatedSection(std::string(name));
                // The line itself is appended below, so lines.size() is already this header's
                // index. Appending in reading order keeps headerLines ascending, as the binary
                // search in SectionBody requires.
                headerLines.push_back(lines.size());
            }
            lines.push_back(line);
        }
        begin = end + 1;
    }

    // Without a UNITS section this value stands, and file lengths count as metres.
    lengthFactor = scale;
    // CheckHeaderBlock uses the section index without testing it, so the presence test has to come
    // first; the same holds for MODEL and CheckModelType below.
    if (FindSection("MDI_HEADER") == kNotFound) throw RDFUnknownFormat();
    CheckHeaderBlock();
    if (const size_t units = FindSection("UNITS"); units != kNotFound) {
        // For inches, 0.0254 metres each, and a scale of 2 the factor is 0.0508.
        lengthFactor = ReadLengthFactor(units) * scale;
        angleFactor = ReadAngleFactor(units);
    }
    if (FindSection("MODEL") == kNotFound) throw RDFUnknownFormat();
    CheckModelType();
    if (const size_t refsys = FindSection("REFSYS"); refsys != kNotFound) {
        offset = ReadOffsetVector(refsys);
        rotationAngle = ReadRotationAngle(refsys);
    }
    // This must follow the REFSYS step, because it overwrites both values instead of merging them.
    // Where a read here falls back to its default, that default replaces what REFSYS gave.
    if (const size_t section = FindSection("OFFSET"); section != kNotFound) {
        offset = ReadOffsetSection(section);
        rotationAngle = ReadRotationAngle(section);
    }
    // Counts are ints in the file; a negative one is as invalid as too few.
    const int nodes = ReadCount("NODES", "NUMBER_OF_NODES");
    const int elements = ReadCount("ELEMENTS", "NUMBER_OF_ELEMENTS");
    if (nodes < 3 || elements < 1) throw RDFInvalidNodeElementCount(nodes, elements);
    // The check above has removed negative counts, which these casts would turn into huge sizes.
    nodeCount = static_cast<size_t>(nodes);
    elementCount = static_cast<size_t>(elements);
}

std::string RDFReader::GetMethod(const char* pszFilePath) {
    if (pszFilePath == nullptr) throw ArgumentNull("RDFReader::GetMethod", "pszFilePath");
    const std::string path(pszFilePath);
    if (!PathExists(pszFilePath))
        throw ErrorReadingDataFromFile("RDFReader::GetMethod : file <" + path +
                                       "> is not exists on the filesystem.");
    const char delimiter = DetectLineDelimiter(pszFilePath);
    std::ifstream in(pszFilePath, std::ios::binary);
    if (!in)
        throw ErrorReadingDataFromFile("RDFReader::GetMethod : error reading data file <" + path + ">");
    // The lines of the first section named MODEL in any letter case; the
    // rest of the file is not read.
    TextLineReader reader(in, delimiter);
    std::vector<std::string> model;
    bool inModel = false;
    std::string_view line;
    while (reader.Next(&line)) {
        std::string_view name;
        if (IsHeader(line, &name)) {
            // The next header of whatever name ends the section. inModel stays true on this exit,
            // which is how the test after the loop knows that the section was found.
            if (inModel) break;
            inModel = UpperAscii(name) == "MODEL";
        } else if (inModel) {
            // Copies keep the lines independent of the view that each Next call sets anew.
            model.emplace_back(line);
        }
    }
    // This is tested before inModel so that a read failure is not reported as a wrong format.
    if (reader.Failed())
        throw ErrorReadingDataFromFile("RDFReader::GetMethod : error reading data file <" + path + ">");
    if (!inModel) throw RDFNotASCIIFormat();
    const std::vector<std::string_view> views(model.begin(), model.end());
    return Rdf::FindValue<std::string>(views, 0, views.size(), "METHOD", ParseString);
}

// ---- sections and values ------------------------------------------------------

size_t RDFReader::FindSection(const std::string& name) const {
    const auto it = sections.find(name);
    return it == sections.end() ? kNotFound : it->second;
}

// upper_bound gives the first header index greater than this one. With headers at 0, 2 and 5 in 9
// lines, header 2 has the body {3, 5} and header 5 has {6, 9}. Two adjacent headers give an empty
// range.
RDFReader::LineRange RDFReader::SectionBody(size_t header) const {
    const auto next = std::upper_bound(headerLines.begin(), headerLines.end(), header);
    return {header + 1, next == headerLines.end() ? lines.size() : *next};
}

template <class T>
T RDFReader::FindValue(size_t header, const char* key, ValueParser<T> parse) const {
    // header must be a real index: kNotFound + 1 wraps to 0, and the search would run over the
    // whole file. Callers therefore test for it first.
    const LineRange body = SectionBody(header);
    return Rdf::FindValue<T>(lines, body.first, body.second, key, parse);
}

void RDFReader::CheckHeaderBlock() const {
    std::string format;
    try {
        format = FindValue<std::string>(FindSection("MDI_HEADER"), "FILE_FORMAT", ParseString);
    } catch (const RDFKeyNotFound&) {
        throw RDFUnknownFormat();
    }
    if (format != "ASCII") throw RDFNotASCIIFormat();
}

void RDFReader::CheckModelType() const {
    const std::string method = FindValue<std::string>(FindSection("MODEL"), "METHOD", ParseString);
    if (method != "3D") throw RDFInvalidMethod(method);
}

double RDFReader::ReadLengthFactor(size_t units) const {
    std::string unit;
    // The fallback covers only the reading of the value. UnitFactor is called outside the try
    // block, so a unit it refuses still stops Open.
    try {
        unit = FindValue<std::string>(units, "LENGTH", ParseString);
    } catch (const RDFInvalidValue&) {
        return 1.0;
    }
    // These spellings are turned into the symbols passed to the unit table; other text is passed
    // on as it stands.
    if (unit == "meter") unit = "m";
    else if (unit == "inch") unit = "in";
    else if (unit == "mile") unit = "mi";
    return UnitFactor(L"L", "LENGTH", unit, L"m");
}

double RDFReader::ReadAngleFactor(size_t units) const {
    std::string unit;
    try {
        unit = FindValue<std::string>(units, "ANGLE", ParseString);
    } catch (const RDFInvalidValue&) {
        return 1.0;
    }
    // Cutting to three letters lets 'degree' and 'degrees' count as 'deg'.
    if (unit.size() > 3) unit.resize(3);
    if (unit == "deg") return 1.0;
    // Any other angle unit counts as radians.
    return UnitFactor(L"A", "ANGLE", "rad", L"deg");
}

KX::Vector RDFReader::ReadOffsetVector(size_t refsys) const {
    try {
        return FindValue<KX::Vector>(refsys, "OFFSET", ParseVector);
    } catch (const RDFInvalidValue&) {
        return KX::Vector();
    }
}

double RDFReader::ReadRotationAngle(size_t section) const {
    try {
        // The angle is returned in the file's unit; angleFactor is applied when the mesh transform
        // is built. The fallback of 0 means no rotation.
        return FindValue<double>(section, "ROTATION_ANGLE_XY_PLANE", ParseDouble);
    } catch (const RDFInvalidValue&) {
        return 0.0;
    }
}

KX::Vector RDFReader::ReadOffsetSection(size_t offsetSection) const {
    try {
        // The three coordinates stand or fall together: if Z raises RDFInvalidValue, the X and Y
        // already read are dropped too.
        const double x = FindValue<double>(offsetSection, "X", ParseDouble);
        const double y = FindValue<double>(offsetSection, "Y", ParseDouble);
        const double z = FindValue<double>(offsetSection, "Z", ParseDouble);
        return KX::Vector(x, y, z);
    } catch (const RDFInvalidValue&) {
        return KX::Vector();
    }
}

int RDFReader::ReadCount(const char* section, const char* key) const {
    const size_t header = FindSection(section);
    if (header == kNotFound) throw RDFUnknownFormat();
    // Nothing is caught here, unlike in the optional readers above, so a missing or unreadable
    // count stops Open.
    return FindValue<int>(header, key, ParseInt);
}

}  // namespace KX::Road
