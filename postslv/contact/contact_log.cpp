// This file holds the process-wide diagnostics of the contact mapping: the
// debug switch and counter, the debug log stream and the profiler tables.
#include "contact/contact_log.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <locale>
#include <map>

namespace zq::contact {

namespace {

bool g_debug = false;
int32_t g_calculations = 0;
// One stream serves the whole process. While it is not open, writes only set its error state and
// the text is dropped.
std::ofstream g_log;

// Profiler tables, keyed by phase name.
struct Profiler {
    std::map<std::string, double> start_time;      // seconds
    std::map<std::string, int64_t> start_memory;   // private bytes
    std::map<std::string, double> total_time;      // seconds
    std::map<std::string, double> peak_growth;     // bytes
    std::map<std::string, int32_t> count;
};
Profiler g_profiler;

double now_seconds() {
    using clock = std::chrono::steady_clock;
    // A steady clock keeps intervals right when the system time is changed; only differences
    // between readings have a meaning.
    return std::chrono::duration<double>(clock::now().time_since_epoch()).count();
}

}  // namespace

bool debug_on() { return g_debug; }
void set_debug(bool on) { g_debug = on; }
int32_t next_calculation() { return ++g_calculations; }
void reset_calculations() { g_calculations = 0; }

std::string log_path_for(const std::string& path_pslv) {
    // A file directly under the root has its slash at 0, so the directory part is empty and the
    // result is still an absolute path.
    const size_t slash = path_pslv.rfind('/');
    if (slash == std::string::npos) return kLogFileName;
    return path_pslv.substr(0, slash) + "/" + kLogFileName;
}

void open_log(const std::string& path, const std::string& keep) {
    close_log();
    g_log.clear();
    std::error_code ec;
    // Compares file identity rather than spelling, so a link to the database is caught too. If the
    // log does not exist yet the result is false and opening goes ahead.
    if (std::filesystem::equivalent(path, keep, ec)) {
        g_log.setstate(std::ios::failbit);  // never truncate the database
        return;
    }
    g_log.open(path, std::ios::out | std::ios::trunc);
    g_log.imbue(std::locale::classic());
}

void close_log() {
    if (g_log.is_open()) g_log.close();
}

void write_log(std::string_view text) {
    g_log.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Flushed on every call so that the text is on its way to the file before a caller throws, as
    // match_parents does right after logging.
    g_log.flush();
}

void dlog_values(std::initializer_list<std::pair<std::string_view, int64_t>> lines) {
    if (!debug_on()) return;
    for (const auto& [label, value] : lines) write_log(format_line(label, value));
}

std::ostream& operator<<(std::ostream& os, const V3& v) {
    return os << v.x << ", " << v.y << ", " << v.z;
}

int64_t private_bytes() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    long long kib = 0;
    while (std::fgets(line, sizeof line, f)) {
        // The label is 8 characters long, so the number is read from line + 8. A value of 2048 kB
        // returns 2097152; without such a line the result is 0.
        if (std::strncmp(line, "RssAnon:", 8) == 0) {
            std::sscanf(line + 8, "%lld", &kib);
            break;
        }
    }
    std::fclose(f);
    return static_cast<int64_t>(kib) * 1024;
}

void profile_reset() { g_profiler = Profiler(); }

void profile_start(const std::string& name) {
    g_profiler.start_time[name] = now_seconds();
    g_profiler.start_memory[name] = private_bytes();
    // Totals are created on the first start only, so later runs of the same phase add to them.
    if (!g_profiler.total_time.count(name)) {
        g_profiler.total_time[name] = 0.0;
        g_profiler.peak_growth[name] = 0.0;
        g_profiler.count[name] = 0;
    }
}

// Needs an earlier profile_start of the same name; otherwise the map supplies 0 as start time and
// the whole clock reading is added.
void profile_stop(const std::string& name) {
    g_profiler.total_time[name] += now_seconds() - g_profiler.start_time[name];
    const double growth = static_cast<double>(private_bytes() - g_profiler.start_memory[name]);
    double& peak = g_profiler.peak_growth[name];
    // Keeps the largest growth between one start and its stop, not a sum: runs growing by 3 MB and
    // 5 MB leave 5 MB. A shrinking run changes nothing, as the peak begins at 0.
    if (growth > peak) peak = growth;
    g_profiler.count[name] += 1;
}

void profile_write_table() {
    size_t w = 0;
    for (const auto& [name, n] : g_profiler.count) w = std::max(w, name.size());
    const int width = static_cast<int>(w);
    std::ostringstream os;
    os.imbue(std::locale::classic());
    // The leading backslash takes the place of the space that opens each row, and width + 10 spans
    // the name and memory columns, so headings and values end at the same positions.
    os << '\\' << std::right << std::setw(width + 10) << "MEMORY(MB)" << std::setw(15)
       << "TIME(SEC)" << std::setw(11) << "COUNT" << '\n';
    for (const auto& [name, n] : g_profiler.count) {
        os << ' ' << std::left << std::setw(width) << name << std::right << std::setw(10)
           << g_profiler.peak_growth[name] / 1048576.0 << std::setw(15)
           << g_profiler.total_time[name] << std::setw(11) << n << '\n';
    }
    write_log(os.str());
}

}  // namespace zq::contact
