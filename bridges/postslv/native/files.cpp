// This file contains the shim's fatigue, HPC-merge and kinematic calls: the
// jobs run on the path without its extension, a failed fatigue job removes
// the result file it created or changed, and the kinematic functions take
// checked copies of one point's arrays.
#include "native/files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "native/host_checks.h"
#include "native/zqb_postslv.h"
#include "utf8_codec.h"
#include "zqb_text.h"
#include "zqpostslv/fatigue.h"
#include "zqpostslv/hpc_merge.h"
#include "zqpostslv/kinematics.h"

using zqb::Guard;
using zqb::Require;
using zqb::postslv::Refuse;
using zqb::postslv::RequireLength;

namespace zqb::postslv {

std::wstring StripExtension(const std::wstring& path) {
    const size_t slash = path.rfind(L'/');
    const size_t name = slash == std::wstring::npos ? 0 : slash + 1;
    const size_t dot = path.rfind(L'.');
    // A period before the last component belongs to a directory: in "/a.b/job" the name starts at
    // 5 and the period is at 2, so the path stays whole. "/a/job.x.dat" loses only ".dat".
    if (dot == std::wstring::npos || dot < name) return path;
    return path.substr(0, dot);
}

}  // namespace zqb::postslv

namespace {

// What identifies one state of a file: a job that creates, truncates or
// writes it changes at least one of these.
struct FileState {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{}, ctime{};
};

FileState state_of(const std::string& path) {
    struct stat st;
    FileState s;
    // Any failure of stat, not just a missing file, is reported as a file that does not exist.
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime = st.st_mtim;
    s.ctime = st.st_ctim;
    return s;
}

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Two absent files are equal; the other fields are compared only when both exist, as they carry no
// information otherwise.
bool same(const FileState& a, const FileState& b) {
    if (a.exists != b.exists) return false;
    return !a.exists || (a.dev == b.dev && a.ino == b.ino && a.size == b.size && same(a.mtime, b.mtime) &&
                         same(a.ctime, b.ctime));
}

std::wstring base_of(const char16_t* path) { return zqb::postslv::StripExtension(zqb::MarshalString(path)); }

// Copies n values of a host array from offset, refused as name when they do not fit.
template <size_t N>
void take(const double* data, int64_t length, int64_t offset, const char* name, double (&to)[N]) {
    // A negative offset must be refused first, since it would lower the length asked for below. N
    // comes from the destination: nine values from offset 3 need an array of at least 12.
    // RequireLength counts a null array as empty, so the copy never starts from null.
    if (offset < 0) Refuse(name);
    RequireLength(data, length, offset + static_cast<int64_t>(N), name);
    std::copy(data + offset, data + offset + N, to);
}

}  // namespace

ZQB_API int32_t zqb_postslv_run_fatigue(ZqbStatus* status, const char16_t* path, int32_t* result) {
    return Guard(status, [&] {
        Require(result, "result");
        std::wstring base = base_of(path);
        const std::string result_file = utf8codec::FromWide(base + L".zqfrf");
        // Taken before the job starts, as it is the only way to tell an older result from one this
        // run has touched.
        const FileState before = state_of(result_file);
        try {
            *result = runFatigueAnalysis(base.data());
        } catch (...) {
            // The job opens and truncates its result file only after reading the
            // first lines of its inputs: a result it never opened stays.
            if (const FileState after = state_of(result_file); after.exists && !same(before, after))
                ::unlink(result_file.c_str());
            // The removal does not replace the error: the job's own exception goes on to Guard.
            throw;
        }
    });
}

// Strips the extension as the fatigue call does, but tracks no result file: if the job throws, its
// files stay as it left them.
ZQB_API int32_t zqb_postslv_convert_hpc(ZqbStatus* status, const char16_t* path, int32_t* result) {
    return Guard(status, [&] {
        Require(result, "result");
        std::wstring base = base_of(path);
        *result = convert_result_from_hpc_to_post(base.data());
    });
}

ZQB_API int32_t zqb_postslv_recover_original_position(ZqbStatus* status, const double* dirty, int64_t ndirty,
                                                      const double* reference, int64_t nreference,
                                                      const double* si0, int64_t nsi0, const double* sf,
                                                      int64_t nsf, double* original, int64_t noriginal) {
    return Guard(status, [&] {
        // The job works on local copies and a local result, so the host's output is written only
        // after the call has returned, and it may overlap an input.
        double x[3], origin[3], R[9], b[3], s[3], out[3];
        take(dirty, ndirty, 0, "dirty_position", x);
        // reference packs two things: the origin in values 0 to 2 and the nine values of R in 3 to
        // 11, so it must hold at least 12.
        take(reference, nreference, 0, "reference", origin);
        take(reference, nreference, 3, "reference", R);
        take(si0, nsi0, 0, "si0", b);
        take(sf, nsf, 0, "sf", s);
        // The output is checked before the calculation, so an array that is too short is refused
        // with nothing written.
        RequireLength(original, noriginal, 3, "orignal_position");
        recover_ori_position(x, origin, R, b, s, out);
        std::copy(out, out + 3, original);
    });
}

ZQB_API int32_t zqb_postslv_update_deformation_scale(ZqbStatus* status, const double* reference,
                                                     int64_t nreference, const double* si0, int64_t nsi0,
                                                     const double* original, int64_t noriginal,
                                                     const double* sf, int64_t nsf, double* dirty,
                                                     int64_t ndirty) {
    return Guard(status, [&] {
        double origin[3], R[9], b[3], x[3], s[3], d[3], out[3];
        take(reference, nreference, 0, "reference", origin);
        take(reference, nreference, 3, "reference", R);
        take(si0, nsi0, 0, "si0", b);
        take(original, noriginal, 0, "original_position", x);
        take(sf, nsf, 0, "sf", s);
        RequireLength(dirty, ndirty, 3, "dirty_position");
        // The order matters: this call fills d from the original position, and the scaling below
        // takes d together with the factors in s.
        deformation_vector(x, origin, R, b, d);
        deformation_scaling(origin, R, b, d, s, out);
        std::copy(out, out + 3, dirty);
    });
}

ZQB_API int32_t zqb_postslv_deformation_vector(ZqbStatus* status, const double* ri, int64_t nri, int32_t ori,
                                               const double* rc, int64_t nrc, int32_t orc, const double* ac,
                                               int64_t nac, int32_t oac, const double* si0, int64_t nsi0,
                                               int32_t osi0, double* d, int64_t nd, int32_t od) {
    // Each array comes with its own offset, so the host can pass one point out of a larger array
    // without slicing it.
    return Guard(status, [&] {
        double x[3], origin[3], R[9], b[3], out[3];
        take(ri, nri, ori, "ri", x);
        take(rc, nrc, orc, "rc", origin);
        take(ac, nac, oac, "ac", R);
        take(si0, nsi0, osi0, "si0", b);
        // RequireLength alone would let a small negative offset through: with od at -1 it would
        // ask for only 2 values, and the copy would start before the array.
        if (od < 0) Refuse("d");
        // Widened before the addition, because od + 3 could overflow 32 bits for an offset near
        // the maximum.
        RequireLength(d, nd, int64_t{od} + 3, "d");
        deformation_vector(x, origin, R, b, out);
        std::copy(out, out + 3, d + od);
    });
}
