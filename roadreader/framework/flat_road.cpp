// This file implements the twelve exported kxRoad... functions: the reader
// chosen by the file extension behind an opaque handle, every exception
// turned into an integer code, and one message per failure of the functions
// that open, size, evaluate and mesh a road.
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "KXRoadReader/KXRoadReader.h"
#include "KXUtil/KXString.h"
#include "cosin/cosin_messages.h"
#include "crg/crg_message.h"
#include "framework/grid_connectivity.h"
#include "framework/reader_registry.h"
#include "framework/road_exceptions.h"
#include "framework/road_file_kinds.h"
#include "framework/road_messages.h"
#include "framework/road_settings.h"

namespace KX::Road {

namespace {

// How one flat function turns an exception into its code and its message.
// A RoadReaderException gives its own code; a code of 0 below means "as any
// other exception" (-1).
struct ErrorPolicy {
    // Must hold exactly one "%s", since Report passes a single text to it.
    const char* message;       // format of the failure message, "%s" the exception's text
    int invalidArgument;       // std::invalid_argument
    int outOfRange;            // std::out_of_range
    int runtimeError;          // std::runtime_error
    // Used whenever the code falls to -1, so also for a standard type whose entry above is 0, not
    // only for unlisted exceptions.
    const char* otherMessage;  // format for any other exception (null: message)
};

// A rejected scale (std::invalid_argument) ends as 8 and a std::runtime_error as 2;
// std::out_of_range has 0 and so becomes -1.
constexpr ErrorPolicy kOpenPolicy{"kxRoadOpen -> %s\n", 8, 0, 2, nullptr};
constexpr ErrorPolicy kFindPolicy{"kxRoadFindNumUV -> %s\n", 0, 0, 0, nullptr};
// Here an empty U range and a point array that is too small both arrive as std::out_of_range and
// give 6, while kFindPolicy turns the same empty range into -1.
constexpr ErrorPolicy kPointsPolicy{"kxRoadFindNumUV -> %s\n", 7, 6, 0, nullptr};
constexpr ErrorPolicy kMeshPolicy{"kxRoadFindNumUV -> %s\n", 0, 6, 0,
                                  "kxRoadGetDefaultRoadMesh : Unhandled exception occured.\n%s"};

// Formatting and printing may throw, and this runs inside the handlers of noexcept functions,
// where an escaping exception would end the process. A message that cannot be delivered is dropped
// and the caller still gets its code.
void Report(const char* format, const char* text) noexcept {
    try {
        PrintMessage(kMsgFatal, FormatString(format, text));
    } catch (...) {
    }
}

// Zero means success to the callers of the flat functions, so a policy entry of 0 is never
// returned but replaced by -1.
int Fail(const ErrorPolicy& policy, int code, const char* text) noexcept {
    if (code == 0) {
        Report(policy.otherMessage ? policy.otherMessage : policy.message, text);
        return -1;
    }
    Report(policy.message, text);
    return code;
}

// Runs body (returning its code); no exception leaves.
template <class F>
int Guarded(const ErrorPolicy& policy, F body) noexcept {
    // Handlers are tried in order: RoadReaderException stands first so that its own code wins over
    // the policy, and std::exception follows the three standard types because it is their base and
    // would catch them all.
    try {
        return body();
    } catch (const RoadReaderException& e) {
        Report(policy.message, e.what());
        return e.code;
    } catch (const std::invalid_argument& e) {
        return Fail(policy, policy.invalidArgument, e.what());
    } catch (const std::out_of_range& e) {
        return Fail(policy, policy.outOfRange, e.what());
    } catch (const std::runtime_error& e) {
        return Fail(policy, policy.runtimeError, e.what());
    } catch (const std::exception& e) {
        // Reached by, for example, std::bad_alloc, which is none of the types above.
        return Fail(policy, 0, e.what());
    } catch (...) {
        // A thrown object outside std::exception has no text, so that of UndefinedError is
        // borrowed; the temporary lives until Fail returns.
        return Fail(policy, 0, UndefinedError().what());
    }
}

int NullArgument(const char* message) noexcept {
    Report("%s", message);
    return 1;
}

// The file-system extension with its dot, as written and in lower case.
void Extension(const char* path, std::string* written, std::string* lower) {
    *written = std::filesystem::path(path).extension().string();
    *lower = *written;
    // Only ASCII letters change, whatever the locale: ".CRG" becomes ".crg", and the bytes of
    // other characters stay as they are.
    for (char& c : *lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

}  // namespace

}  // namespace KX::Road

using namespace KX::Road;

// A null callback leaves the CRG callback as it was, but is still handed to the Cosin settings.
int kxRoadInitialize(MessageCallback callback, int level, bool refuseRgr) {
    if (callback != nullptr) Crg::crgMsgSetCallback(callback);
    Crg::crgMsgSetLevel(level);  // 0 .. 5 only
    SetCosinMessageSettings(callback, level);
    SetRgrRefused(refuseRgr);
    return 0;
}

// Returns errno values, not the codes of the other functions. The setting lives in the
// environment, so it holds for the whole process and not for one handle.
int kxRoadSetCriPath(const wchar_t* dir) {
    if (dir == nullptr) return EINVAL;
    try {
        const std::string value = KX::ConvertWStringToString(dir, KX::GetUTF8Locale());
        // An empty path removes the variable instead of setting it to an empty value.
        const int r = value.empty() ? ::unsetenv("COSIN_PREFIX") : ::setenv("COSIN_PREFIX", value.c_str(), 1);
        // The fallback to EINVAL keeps a failed call from returning 0 when errno is not set.
        return r == 0 ? 0 : (errno != 0 ? errno : EINVAL);
    } catch (...) {
        return EINVAL;
    }
}

void kxRoadPrintMessage(int level, const char* format, ...) {
    try {
        va_list args;
        va_start(args, format);
        const std::string text = FormatStringV(format, args);
        va_end(args);
        PrintMessage(level, text);
    } catch (...) {
    }
}

int kxRoadOpen(const char* pszCrgPath, double scale, KX::IBase** pnidCrgFile, RoadInfo* info) {
    if (pszCrgPath == nullptr) return NullArgument("kxRoadOpen : pszCrgPath is NULL\n");
    if (pnidCrgFile == nullptr) return NullArgument("kxRoadOpen : pnidCrgFile is NULL\n");
    return Guarded(kOpenPolicy, [&] {
        // NaN and infinity fail isfinite. Zero must not pass either, because the grid sizing
        // divides lengths by the scale.
        if (!(std::isfinite(scale) && scale > 0))
            throw std::invalid_argument(
                FormatString("kxRoadOpen : scale <%g> is not a finite positive number.", scale));
        std::string written, lower;
        Extension(pszCrgPath, &written, &lower);
        const RoadFileKind* kind = FindRoadFileKind(lower);
        // An unknown extension and a create function that returns null end in the same error, 9;
        // the lower-case form serves the lookup, the written one the message.
        RoadReader* created = kind != nullptr ? kind->create(pszCrgPath) : nullptr;
        if (created == nullptr)
            throw RoadReaderException(FormatString("unsupported fle format <%s>", written.c_str()), 9);
        // Nothing in this function deletes the reader, so OpenAndHandOut has to take charge of it,
        // also when opening fails.
        OpenAndHandOut(created, pszCrgPath, scale, pnidCrgFile, info);
        return 0;
    });
}

// There is no return value, so a failure while closing is swallowed without a message.
void kxRoadClose(KX::IBase* handle) {
    try {
        CloseReader(handle);
    } catch (...) {
    }
}

// With targetDistance <= 0 the counts are also inputs: a value below 2 asks for the road's own
// increment, a larger one is stretched over the range. They must therefore be set before the call.
int kxRoadFindNumUV(KX::IBase* handle, double targetDistance, size_t* nU, size_t* nV, double* du,
                    double* dv, double uStart, double uEnd) {
    if (nU == nullptr) return NullArgument("kxRoadFindNumUV : nU is NULL\n");
    if (nV == nullptr) return NullArgument("kxRoadFindNumUV : nV is NULL\n");
    // Both counts are read and written in turn. With one shared variable holding 0, a U result of
    // 101 would then be read as the caller's count for V.
    if (nU == nV) {
        Report("%s", "CRGReader::FindNumberOfUV : nU and nV are same pointer\n");
        return 7;
    }
    return Guarded(kFindPolicy, [&] {
        GetReaderItf(handle)->FindNumberOfUV(targetDistance, nU, nV, du, dv, uStart, uEnd);
        return 0;
    });
}

int kxRoadGetRoadUVPoints(KX::IBase* handle, size_t nMeshPointsSize, double* parvecMeshPoints,
                          double* deltaZ, size_t* nU, size_t* nV, double targetDistance,
                          double uStart, double uEnd) {
    if (nU == nullptr) return NullArgument("kxRoadFindNumUV : nU is NULL\n");
    if (nV == nullptr) return NullArgument("kxRoadFindNumUV : nV is NULL\n");
    // deltaZ gets no such check and is passed on as it is.
    if (parvecMeshPoints == nullptr)
        return NullArgument("kxRoadGetRoadUVPoints : parvecMeshPoints is NULL\n");
    return Guarded(kPointsPolicy, [&] {
        GetReaderItf(handle)->GetUVNodes(nMeshPointsSize, parvecMeshPoints, deltaZ, nU, nV,
                                         targetDistance, uStart, uEnd, nullptr);
        return 0;
    });
}

int kxRoadGetRoadMesh(KX::IBase* handle, size_t nMeshPointsSize, double* parvecMeshPoints,
                      double* deltaZ, size_t nElementArraySize, int* parnMeshConnectivities,
                      double targetDistance, bool quad, bool withCount) {
    return Guarded(kMeshPolicy, [&] {
        // Null points are rejected inside this call, and a null connectivity array yields the
        // points alone. The mesh spans the road's full U range, as the callee passes NaN for both
        // ends.
        GetReaderItf(handle)->GetDefaultMeshInformation(nMeshPointsSize, parvecMeshPoints, deltaZ,
                                                        nElementArraySize, parnMeshConnectivities,
                                                        targetDistance, quad, withCount, nullptr);
        return 0;
    });
}

// The connectivity functions need no handle and bypass Guarded: the builder's code is returned
// directly and no message is reported here.
int kxRoadGetTriaConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount) {
    return BuildTriaConnectivity(nU, nV, conn, pnSize, withCount);
}

int kxRoadGetQuadConnectivity(size_t nU, size_t nV, int* conn, size_t* pnSize, bool withCount) {
    return BuildQuadConnectivity(nU, nV, conn, pnSize, withCount);
}

int kxRoadGetTriaConnectivityCountForGivenRoadLength(size_t nU, size_t nV, double roadLength,
                                                     double givenLength, bool withCount,
                                                     size_t* count) {
    return TriaConnectivityCountForLength(nU, nV, roadLength, givenLength, withCount, count);
}

int kxRoadGetQuadConnectivityCountForGivenRoadLength(size_t nU, size_t nV, double roadLength,
                                                     double givenLength, bool withCount,
                                                     size_t* count) {
    return QuadConnectivityCountForLength(nU, nV, roadLength, givenLength, withCount, count);
}
