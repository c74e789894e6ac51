// File-based calls of the post-solver shim (fatigue, HPC merge): the path
// without its extension, and the state of a result file before and after a job.
#pragma once

#include <string>

namespace zqb::postslv {

// path less the extension of its last component: the last '.' after the
// last '/' and what follows it; a name without a period stays unchanged.
std::wstring StripExtension(const std::wstring& path);

}  // namespace zqb::postslv
