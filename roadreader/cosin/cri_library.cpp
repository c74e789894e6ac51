// This file loads and unloads the COSIN road library and looks up its entry
// points.
#include "cosin/cri_library.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "crg/crg_message.h"
#include "framework/road_exceptions.h"

namespace KX::Road {

// Finds the COSIN library on disk, loads it and fills a process-wide table with the addresses of
// its entry points. LoadCriLibrary tries the given folder as a file, then the fixed subpath below
// it, and looks up each name here by its index. The order must therefore match CriEntry.
// GetCriEntryPoints hands out the table until UnloadCriLibrary clears it.
const char* const kCriEntryNames[kCriEntryCount] = {
    "criClose",
    "criEvaluateRoadCourse",
    "criEvaluateRoadHeight",
    "criGenerateRGR",
    "criGetInstallationInfo",
    "criGetRoadProperties",
    "criGetRoadSize",
    "criInit",
    "criLoadRoadData",
    "criSetTireSide",
    "criUpdateRoadData",
};

// A library that lacks only some of the other entries passes, even though loading reported
// kCriEntriesMissing.
bool CriEntryPoints::HasCalledEntries() const {
    return Init() && LoadRoadData() && GetRoadSize() && EvaluateRoadCourse() &&
           EvaluateRoadHeight();
}

namespace {

// The leading slash joins it to a folder; the loader skips it when there is no folder to name.
constexpr const char* kLibraryInFolder = "/lib/linux64/libcri.so";
constexpr int kLoaderMessageLevel = 3;

struct CriLibrary {
    void* module = nullptr;
    CriEntryPoints table{};
};

CriLibrary g_library;  // module null: the table is unset
bool g_unloadRegistered = false;

void Send(const CriLoaderParameters& p, const std::string& text) {
    if (p.callback != nullptr) p.callback(kLoaderMessageLevel, text.c_str());
}

// The module of path, or null with the reason. Only the absolute path of an
// existing regular file is loaded.
void* OpenModule(const std::string& path, std::string* reason) {
    struct stat st;
    if (path.empty() || path[0] != '/') {
        *reason = "not an absolute path";
        return nullptr;
    }
    // stat follows symbolic links, so a link to a regular file passes. A directory fails here,
    // which sends an ordinary installation folder on to the second attempt.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = "no such file";
        return nullptr;
    }
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the library's symbols out of later symbol resolution.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* error = ::dlerror();
        *reason = error != nullptr ? error : "";
    }
    return module;
}

}  // namespace

void LoadCriLibrary(const CriLoaderParameters& parameters, int* status) {
    *status = kCriLoaded;
    // Reports kCriLoaded even if the first load found entries missing.
    if (g_library.module != nullptr) return;
    if (!g_unloadRegistered) {
        // Exit handlers run in reverse order, so a handler registered after this load runs before
        // this one, which then finds nothing left to unload.
        std::atexit(UnloadCriLibrary);
        g_unloadRegistered = true;
    }

    // The folder may name the library itself.
    std::string path = parameters.folder;
    std::string reason;
    void* module = nullptr;
    if (!path.empty()) module = OpenModule(path, &reason);
    if (module == nullptr) {
        // For the folder /opt/cosin this is /opt/cosin/lib/linux64/libcri.so. With no folder the
        // path only serves the error message.
        path = parameters.folder.empty() ? std::string(kLibraryInFolder + 1)
                                         : parameters.folder + kLibraryInFolder;
        if (parameters.folder.empty())
            reason = "no COSIN installation folder";
        else
            module = OpenModule(path, &reason);
    }
    if (module == nullptr) {
        Send(parameters, FormatString("Error: could not open %s: %s", path.c_str(), reason.c_str()));
        *status = kCriNotLoaded;
        return;
    }
    Crg::crgMsgPrint(kMsgNotice, "LoadCriLibrary : COSIN road library <%s> loaded.\n", path.c_str());

    // From here GetCriEntryPoints returns the table while it is still being filled, so no other
    // thread may use it yet.
    g_library.module = module;
    const char* missing[kCriEntryCount];
    int missingCount = 0;
    for (int e = 0; e < kCriEntryCount; ++e) {
        g_library.table.entry[e] = ::dlsym(module, kCriEntryNames[e]);
        if (g_library.table.entry[e] == nullptr) missing[missingCount++] = kCriEntryNames[e];
    }
    if (missingCount == 0) return;

    Send(parameters, "Warning: The outdated CRI shared library located at");
    Send(parameters, FormatString("    %s", path.c_str()));
    Send(parameters,
         "is not compatible with the interface implementation of the calling solver because of "
         "missing symbols:");
    for (int k = 0; k < missingCount; ++k) Send(parameters, FormatString("    %s", missing[k]));
    Send(parameters,
         "Missing symbols could cause an undefined interface behavior if actually used by the "
         "calling solver.");
    Send(parameters, "Consider to update your cosin software version");
    Send(parameters, "");
    *status = kCriEntriesMissing;
}

void UnloadCriLibrary() {
    if (g_library.module == nullptr) return;
    void* module = g_library.module;
    // Cleared before dlclose, so the table no longer holds addresses into the module when it is
    // unmapped.
    g_library = CriLibrary();
    ::dlclose(module);
}

const CriEntryPoints* GetCriEntryPoints() {
    return g_library.module != nullptr ? &g_library.table : nullptr;
}

}  // namespace KX::Road
