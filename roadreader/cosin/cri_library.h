// The COSIN road library (lib/linux64/libcri.so of the COSIN installation),
// loaded at run time: the module, the table of its 11 entry points and the
// signatures of the five that the reader calls. Process-wide; loaded and
// unloaded from one thread at a time (the reader's calls read the table from
// worker threads while it stays set).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace KX::Road {

// How the library reports a message: its level and text (no line end).
using CriMessageFn = void (*)(int level, const char* text);

// criInit's parameter block, the library's wire format: 864 bytes,
// little-endian. Fields are named by offset; only the library gives them a
// meaning. Value-initialised it is all zero.
struct CriInitBlock {
    int32_t at0;          // 20214
    int32_t reserved4;
    CriMessageFn callback;  // offset 8
    unsigned char reserved16[320];  // 16 .. 335
    int32_t at336;        // 0
    int32_t at340;        // 1 once the callback is in place
    int32_t at344;        // 0
    unsigned char reserved348[516];  // 348 .. 863
};
static_assert(sizeof(CriInitBlock) == 864);
static_assert(offsetof(CriInitBlock, callback) == 8 && offsetof(CriInitBlock, at336) == 336 &&
              offsetof(CriInitBlock, at340) == 340 && offsetof(CriInitBlock, at344) == 344);

inline constexpr int32_t kCriInitBlockValue = 20214;  // at0

// The entry points in the table's order.
enum CriEntry : int {
    kCriClose,
    kCriEvaluateRoadCourse,
    kCriEvaluateRoadHeight,
    kCriGenerateRGR,
    kCriGetInstallationInfo,
    kCriGetRoadProperties,
    kCriGetRoadSize,
    kCriInit,
    kCriLoadRoadData,
    kCriSetTireSide,
    kCriUpdateRoadData,
    kCriEntryCount
};
// Their symbol names, in the same order.
extern const char* const kCriEntryNames[kCriEntryCount];

// The calls the reader makes. Lengths are in the road file's units; the
// outputs not named here are ignored, the final int of each evaluation is
// set to 0 before the call.
using CriInitFn = int (*)(CriInitBlock* block);  // result unused
// Loads the road file under roadId; *status 0 means success.
using CriLoadRoadDataFn = void (*)(int roadId, int* status, const char* path);
// Fills at least 8 doubles: [0], [1] U start and end, [2], [3] V start and
// end, [6], [7] the grid's interval counts along U and V.
using CriGetRoadSizeFn = void (*)(int roadId, double* size);
// The reference line at u: point (x0, y0) and direction (dx, dy).
using CriEvaluateRoadCourseFn = void (*)(int roadId, double u, double* x0, double* y0,
                                         double* out3, double* dx, double* dy, double* out6,
                                         double* out7, int* out8);
// The surface height z and the height offset dz at (x, y); the second
// argument is 0.0.
using CriEvaluateRoadHeightFn = void (*)(int roadId, double zero, double x, double y, double* z,
                                         double* out2, double* out3, double* dz, double* out5,
                                         int* out6);

// The table of the loaded library: each entry found, null where it lacks one.
struct CriEntryPoints {
    void* entry[kCriEntryCount];

    CriInitFn Init() const { return reinterpret_cast<CriInitFn>(entry[kCriInit]); }
    CriLoadRoadDataFn LoadRoadData() const {
        return reinterpret_cast<CriLoadRoadDataFn>(entry[kCriLoadRoadData]);
    }
    CriGetRoadSizeFn GetRoadSize() const {
        return reinterpret_cast<CriGetRoadSizeFn>(entry[kCriGetRoadSize]);
    }
    CriEvaluateRoadCourseFn EvaluateRoadCourse() const {
        return reinterpret_cast<CriEvaluateRoadCourseFn>(entry[kCriEvaluateRoadCourse]);
    }
    CriEvaluateRoadHeightFn EvaluateRoadHeight() const {
        return reinterpret_cast<CriEvaluateRoadHeightFn>(entry[kCriEvaluateRoadHeight]);
    }
    // Whether the five entry points the reader calls are all there.
    bool HasCalledEntries() const;
};

// What the loader is given: where its messages go and the installation
// folder (empty: none).
struct CriLoaderParameters {
    CriMessageFn callback = nullptr;
    std::string folder;
};

enum CriLoadStatus : int {
    kCriLoaded = 0,          // with every entry point
    kCriNotLoaded = 1,       // the table stays unset: a later call tries again
    kCriEntriesMissing = 2,  // loaded; the missing names were reported
};

// Loads the library once per process: the folder itself when it is the
// absolute path of an existing file, else <folder>/lib/linux64/libcri.so,
// which must be one too (nothing is loaded from a relative path or the
// current folder). Reports a failure, and missing entry points, through the
// callback at level 3 and the path loaded through the message printer. When
// the table is already set, returns at once with kCriLoaded. The first call
// registers UnloadCriLibrary to run at exit.
void LoadCriLibrary(const CriLoaderParameters& parameters, int* status);

// Frees the module and unsets the table (nothing when it is not set).
void UnloadCriLibrary();

// The table of the loaded library, or null when none is loaded.
const CriEntryPoints* GetCriEntryPoints();

}  // namespace KX::Road
