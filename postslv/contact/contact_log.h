// Process-wide diagnostics of the contact mapping: the debug switch, the
// calculation counter, the debug log DEBUG_ContactResultMapping.txt and the
// timing and memory profiler. One set per loaded library, not guarded: one
// mapping runs at a time.
//
// Log lines are formatted in the classic locale with the stream defaults
// (integers in decimal, reals with 6 significant digits); 3-vectors are
// written as "x, y, z". Every line is flushed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace zq::contact {

inline constexpr const char* kLogFileName = "DEBUG_ContactResultMapping.txt";
inline constexpr std::string_view kDashes35 = "-----------------------------------";
inline constexpr std::string_view kDashes70 =
    "----------------------------------------------------------------------";
inline constexpr std::string_view kEquals57 =
    "=========================================================";

bool debug_on();
void set_debug(bool on);
int32_t next_calculation();    // increments the counter and returns it
void reset_calculations();

// The log file of a database path: its folder (the part before the last '/')
// followed by "/DEBUG_ContactResultMapping.txt"; the bare file name for a path
// without '/', so the log goes to the current folder and never replaces the
// database.
std::string log_path_for(const std::string& path_pslv);
// Closes the log if open, then opens path for writing, truncating it, unless
// path names the same file as keep (the database). A failed or refused open
// leaves the stream failed: lines are lost.
void open_log(const std::string& path, const std::string& keep);
void close_log();
// Appends text (whole lines) to the log and flushes.
void write_log(std::string_view text);

// A 3-vector written as "x, y, z".
struct V3 {
    double x, y, z;
    explicit V3(const double* p) : x(p[0]), y(p[1]), z(p[2]) {}
    V3(double a, double b, double c) : x(a), y(b), z(c) {}
};
std::ostream& operator<<(std::ostream& os, const V3& v);

// One log line (with its newline) from its parts, formatted as the log does.
template <class... A>
std::string format_line(const A&... parts) {
    std::ostringstream os;
    os.imbue(std::locale::classic());
    (os << ... << parts);
    os << '\n';
    return os.str();
}

// Writes one line when the debug switch is on.
template <class... A>
void dlog(const A&... parts) {
    if (debug_on()) write_log(format_line(parts...));
}

// Writes one line per (label, value) pair when the debug switch is on.
void dlog_values(std::initializer_list<std::pair<std::string_view, int64_t>> lines);

// Profiler phases, keyed by name: start(name) records the time and the
// process's private bytes; stop(name) adds the elapsed time, keeps the peak
// growth of private bytes and counts the call. write_table() writes the table
// of all phases, in ascending name order, to the log.
void profile_reset();
void profile_start(const std::string& name);
void profile_stop(const std::string& name);
void profile_write_table();

// Private (anonymous resident) bytes of the process, from /proc/self/status;
// 0 when unavailable.
int64_t private_bytes();

}  // namespace zq::contact
