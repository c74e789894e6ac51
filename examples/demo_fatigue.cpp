// Demo section: a fatigue job on a bundled bracket (three elements by the
// stress-life method with Goodman's correction, two by the strain-life method
// with Morrow's correction and Neuber's rule). The job files are copied to a
// temporary folder, where the result file is written, read back and printed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "zqpostslv/fatigue.h"

namespace {

// A cursor over the whole file held in memory. A read past the end returns zero, leaves the
// position alone and clears ok, which is never set again, so a caller can do several reads and
// test once.
struct Reader {  // little-endian fields of the result file
    std::string bytes;
    std::size_t at = 0;
    bool ok = true;
    template <class T>
    T get() {
        T v{};
        if (at + sizeof(T) > bytes.size()) {
            ok = false;
            return v;
        }
        // Copied rather than cast, because a title of arbitrary length can leave the later fields
        // unaligned.
        std::memcpy(&v, bytes.data() + at, sizeof(T));  // the demo runs on little-endian hosts
        at += sizeof(T);
        return v;
    }
};

}  // namespace

void demo_fatigue(const char* data_dir) {
    namespace fs = std::filesystem;
    std::printf("== Fatigue: rear axle bracket, 5 elements, one pass of the load block ==\n");
    std::string dir = (fs::temp_directory_path() / "zq_demo_fatigue_XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so dir holds the real folder
    // afterwards.
    if (!mkdtemp(dir.data())) {
        std::printf("cannot create a temporary folder\n");
        return;
    }
    const fs::path src = fs::path(data_dir) / "fatigue";
    const fs::path base = fs::path(dir) / "bracket";
    std::error_code ec;
    fs::copy_file(src / "bracket.zqfif", base.string() + ".zqfif", ec);
    // Skipped when the first copy failed, so ec still holds that error for the message below.
    if (!ec) fs::copy_file(src / "bracket.zqsdf", base.string() + ".zqsdf", ec);
    if (ec) {
        std::printf("cannot copy the example job: %s\n", ec.message().c_str());
        fs::remove_all(dir, ec);
        return;
    }
    std::wstring wbase;
    for (unsigned char ch : base.string()) wbase += static_cast<wchar_t>(ch);  // ASCII temp path

    try {
        runFatigueAnalysis(wbase.data());
        // If the result file cannot be opened, bytes stays empty and the first get() clears ok.
        std::ifstream f(base.string() + ".zqfrf", std::ios::binary);
        Reader r{std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>())};
        const int32_t title_len = r.get<int32_t>();
        // The length is checked for sign and against the bytes left before it is used as a size.
        std::string title = (r.ok && title_len >= 0 && std::size_t(title_len) <= r.bytes.size() - r.at)
                                ? r.bytes.substr(r.at, std::size_t(title_len)) : std::string();
        r.at += title.size();
        std::printf("%s\n", title.c_str());
        std::printf("%-8s %-6s %-12s %s\n", "element", "group", "damage", "life (passes of the block)");
        const int32_t groups = r.get<int32_t>();
        int32_t worst = 0;
        // Starting below zero lets an element with zero damage count as the worst; on a tie the
        // earlier element stays.
        double worst_damage = -1, worst_life = 0;
        for (int32_t g = 0; r.ok && g < groups; ++g) {
            // Declarators are initialised left to right, which keeps the reads in file order; as
            // arguments of one call their order would be unspecified.
            const int32_t id = r.get<int32_t>(), count = r.get<int32_t>();
            for (int32_t e = 0; r.ok && e < count; ++e) {
                const int32_t element = r.get<int32_t>();
                const double life = r.get<double>(), damage = r.get<double>();
                // Leaves before a half-read record is printed or compared; the cleared ok also
                // ends the outer loop.
                if (!r.ok) break;
                std::printf("%-8d %-6d %-12.3e %.3e\n", element, id, damage, life);
                if (damage > worst_damage) {
                    worst = element;
                    worst_damage = damage;
                    worst_life = life;
                }
            }
        }
        if (!r.ok) std::printf("the result file is shorter than its counts\n");
        std::printf("most damaged: element %d, damage %.3e, life %.3e passes\n", worst,
                    worst_damage, worst_life);
    } catch (const std::exception& e) {
        std::printf("fatigue job failed: %s\n", e.what());
    }
    // Reached after success and after a caught exception alike; the overload with ec does not
    // throw on file system errors.
    fs::remove_all(dir, ec);
}
