// Fuzz target: a whole fatigue job (runFatigueAnalysis) on arbitrary fatigue
// input and stress data files.
//
// Input: the bytes of job.zqfif, then the line "%%zqsdf" (with its line feed),
// then the bytes of job.zqsdf. Without the marker line there is no stress data
// file. Checked: the job returns 0 or throws std::runtime_error and nothing
// else; a job that cannot open its input or stress data file creates no
// result file; a job that returns 0 has written a complete result file (the
// title of the input file, then every group with exactly its elements).
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "zqpostslv/fatigue.h"

namespace {

constexpr std::string_view kMarker = "\n%%zqsdf\n";

// The first line of the input file as the job takes it for its title.
std::string FirstLine(std::string_view fif) {
    const size_t nl = fif.find('\n');
    if (nl == std::string_view::npos) return std::string(fif);
    std::string line(fif.substr(0, nl));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

bool ReadI32(std::string_view bytes, size_t& at, int32_t& v) {
    if (bytes.size() - at < 4) return false;
    uint32_t u = 0;
    for (int k = 0; k < 4; ++k) u |= uint32_t(static_cast<unsigned char>(bytes[at + k])) << (8 * k);
    v = static_cast<int32_t>(u);
    at += 4;
    return true;
}

// Walks the result file's layout: title, groups with their element records;
// true when it ends exactly after the last record.
bool CompleteResult(std::string_view frf, const std::string& title) {
    size_t at = 0;
    int32_t length, groups;
    if (!ReadI32(frf, at, length) || length < 0 || static_cast<size_t>(length) != title.size())
        return false;
    if (frf.size() - at < title.size() || frf.substr(at, title.size()) != title) return false;
    at += title.size();
    if (!ReadI32(frf, at, groups) || groups < 0) return false;
    for (int32_t g = 0; g < groups; ++g) {
        int32_t id, count;
        if (!ReadI32(frf, at, id) || !ReadI32(frf, at, count) || count < 0) return false;
        const uint64_t bytes = uint64_t(count) * 20;  // int32 id, double life, double damage
        if (frf.size() - at < bytes) return false;
        at += static_cast<size_t>(bytes);
    }
    return at == frf.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const zqfuzz::ScratchDir& dir = zqfuzz::ScratchDir::Get();
    const std::string base = dir.Path("job");
    const std::string fif_path = base + ".zqfif", sdf_path = base + ".zqsdf", frf_path = base + ".zqfrf";
    for (const std::string& p : {fif_path, sdf_path, frf_path}) zqfuzz::Remove(p);

    const auto sections = zqfuzz::SplitSections(data, size, kMarker);
    const std::string_view fif = sections[0];
    zqfuzz::WriteFile(fif_path, fif);
    if (sections.size() > 1) {
        // Everything after the first marker is the stress data file.
        const size_t start = fif.size() + kMarker.size();
        zqfuzz::WriteFile(sdf_path, std::string_view(reinterpret_cast<const char*>(data) + start,
                                                     size - start));
    }

    std::wstring wide(base.begin(), base.end());  // the scratch path is ASCII
    int rc = -1;
    std::string message;
    bool failed = false;
    try {
        rc = runFatigueAnalysis(wide.data());
    } catch (const std::runtime_error& e) {
        failed = true;
        message = e.what();
    } catch (...) {
        ZQ_FUZZ_CHECK(false, "an exception other than std::runtime_error left runFatigueAnalysis");
    }

    if (failed) {
        ZQ_FUZZ_CHECK(!message.empty(), "a failure without a message");
        const bool not_opened = message.rfind("Cannot open FATIGUE INPUT FILE(.zqfif).", 0) == 0 ||
                                message.rfind("Cannot open Stress DATA FILE(.zqsdf).", 0) == 0;
        if (not_opened)
            ZQ_FUZZ_CHECK(!zqfuzz::Exists(frf_path), "a result file created although an input is missing");
        return 0;
    }
    ZQ_FUZZ_CHECK(rc == 0, "runFatigueAnalysis returned neither 0 nor a failure");
    ZQ_FUZZ_CHECK(CompleteResult(zqfuzz::ReadFile(frf_path), FirstLine(fif)),
                  "a job that returned 0 left an incomplete or inconsistent result file");
    return 0;
}
