// This file counts the users of the COSIN road library and runs its
// first-load steps.
#include "cosin/cosin_users.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "cosin/cosin_installation.h"
#include "cosin/cosin_messages.h"
#include "cosin/cri_library.h"
#include "framework/road_exceptions.h"

namespace KX::Road {

namespace {

int32_t g_users = 0;
bool g_releaseRegistered = false;

// Recursive: the loader's messages reach the caller's callback with the lock
// held. Never destroyed, so the exit handler still finds it.
std::recursive_mutex& UsersMutex() {
    static std::recursive_mutex* m = new std::recursive_mutex;
    return *m;
}

void FirstLoad() {
    CriInitBlock block{};
    block.at0 = kCriInitBlockValue;
    CriLoaderParameters parameters;
    int status = 0;
    FindCosinInstallation(&parameters.folder, &status);
    if (status != kCosinFound) throw CosinLibNotFound();

    parameters.callback = &CosinMessageBridge;
    LoadCriLibrary(parameters, &status);
    if (status != kCriLoaded && status != kCriEntriesMissing) {
        ReleaseCosinUser();
        throw CosinInitializeFailed();
    }
    // A library without one of the calls the reader makes cannot read roads.
    const CriEntryPoints* cri = GetCriEntryPoints();
    if (cri == nullptr || !cri->HasCalledEntries()) {
        UnloadCriLibrary();
        throw CosinInitializeFailed();
    }

    block.callback = &CosinMessageBridge;
    block.at340 = 1;
    cri->Init()(&block);
    if (!g_releaseRegistered) {
        std::atexit(ReleaseCosinUser);
        g_releaseRegistered = true;
    }
}

}  // namespace

void AddCosinUser() {
    std::lock_guard<std::recursive_mutex> lock(UsersMutex());
    if (g_users == 0) FirstLoad();
    ++g_users;
}

void ReleaseCosinUser() {
    std::lock_guard<std::recursive_mutex> lock(UsersMutex());
    if (g_users == 1) {
        UnloadCriLibrary();
        g_users = 0;
    } else if (g_users > 1) {
        --g_users;
    }
}

int CosinUserCount() {
    std::lock_guard<std::recursive_mutex> lock(UsersMutex());
    return g_users;
}

}  // namespace KX::Road
