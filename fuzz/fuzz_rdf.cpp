// libFuzzer target of the RDF road reader: the input is written as an .rdf
// file, opened through kxRoadOpen and, when it opens, meshed into arrays of
// the sizes it reports. Checked beyond "no crash": every result code is one
// the reader documents for these calls, a mesh names only nodes of the road,
// and every line's hand matchers agree with the ECMAScript patterns they
// stand for (on lines short enough for std::regex).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "KXRoadReader/KXRoadReader.h"
#include "rdf/rdf_syntax.h"

namespace {

int DropMessage(int, char*) { return 0; }

#define NUM R"([+-]?\d+(?:\.\d*(?:[eE][+-]?\d+)?)?)"

void CheckLine(std::string_view text) {
    using namespace KX::Road::Rdf;
    static const std::regex header(R"(^\s*\[(\w+)\]\s*$)");
    static const std::regex key(R"(^\s*(\w+)\s*=\s*(['"]([\s\S]+)['"]|)" NUM R"(|()" NUM R"()\s+()" NUM
                                R"()\s+()" NUM R"())\s*(\$[\s\S]*)?$)");
    static const std::regex node(R"(^\s*(\d+)\s+()" NUM R"()\s+()" NUM R"()\s+()" NUM R"()($|\s+[\s\S]*$))");
    static const std::regex element(R"(^\s*(\d+)\s+(\d+)\s+(\d+)($|\s+[\s\S]*$))");
    const std::string line(text);
    std::smatch m;
    std::string_view a, b, parts[3];
    if (MatchSectionHeader(line, &a) != std::regex_match(line, m, header) || (!m.empty() && a != m.str(1)))
        std::abort();
    if (MatchKeyLine(line, &a, &b) != std::regex_match(line, m, key) ||
        (!m.empty() && (a != m.str(1) || b != m.str(2))))
        std::abort();
    if (MatchNodeLine(line, &a, parts) != std::regex_match(line, m, node) || (!m.empty() && a != m.str(1)))
        std::abort();
    if (MatchElementLine(line, parts) != std::regex_match(line, m, element)) std::abort();
}

bool OpenCode(int code) {
    return code == 0 || code == 2 || code == 8 || (code >= 151 && code <= 162 && code != 161);
}

bool MeshCode(int code) { return code == 0 || code == 6 || code == 155 || (code >= 157 && code <= 160); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_rdf_" + std::to_string(::getpid()) + ".rdf";
    static const bool initialised = (kxRoadInitialize(&DropMessage, 5, false), true);
    (void)initialised;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    size_t begin = 0;
    while (begin <= text.size()) {
        size_t end = text.find_first_of("\r\n", begin);
        if (end == std::string_view::npos) end = text.size();
        if (end - begin <= 96) CheckLine(text.substr(begin, end - begin));
        begin = end + 1;
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    KX::IBase* road = nullptr;
    KX::Road::RoadInfo info;
    const int code = kxRoadOpen(path.c_str(), 1.0, &road, &info);
    if (!OpenCode(code)) std::abort();
    if (code != 0) return 0;
    // A count larger than the file's lines cannot be met: it fails on the
    // first missing line, so one point and one triangle of room suffice.
    const size_t points = info.defaultPointCount <= size ? info.defaultPointCount : 1;
    const size_t ints = info.defaultTriaCount <= size ? 4 * info.defaultTriaCount : 4;
    std::vector<double> xyz(3 * points);
    std::vector<int> conn(ints, -1);
    const bool withCount = size % 2 == 1;
    const int mesh = kxRoadGetRoadMesh(road, points, xyz.data(), nullptr, ints, conn.data(), 0.0,
                                       false, withCount);
    if (!MeshCode(mesh)) std::abort();
    if (mesh == 0) {
        const size_t stride = withCount ? 4 : 3;
        for (size_t t = 0; t < info.defaultTriaCount; ++t) {
            if (withCount && conn[stride * t] != 3) std::abort();
            for (size_t k = stride - 3; k < stride; ++k) {
                const int n = conn[stride * t + k];
                if (n < 0 || static_cast<size_t>(n) >= info.defaultPointCount) std::abort();
            }
        }
    }
    size_t nU = 0, nV = 0;
    if (kxRoadFindNumUV(road, 1.0, &nU, &nV, nullptr, nullptr, 0.0, 1.0) != 161) std::abort();
    kxRoadClose(road);
    return 0;
}
