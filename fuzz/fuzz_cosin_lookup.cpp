// libFuzzer target of the COSIN installation lookup: the input chooses which
// of COSIN_PREFIX, USERPROFILE and HOME are set, the value of COSIN_PREFIX
// and the contents of cosin.ini. Every variable it touches is set for the run
// and restored after it, so runs do not depend on the process environment.
//
// Input: byte 0 holds flags (1 COSIN_PREFIX set, 2 USERPROFILE set, 4 HOME
// set, 8 cosin.ini written, 16 USERPROFILE set but empty); then the value of
// COSIN_PREFIX up to the first NUL byte; the rest is cosin.ini.
//
// Checked beyond "no crash": the status is one of the lookup's, a folder
// comes with status 0 only and within the length limit, the environment
// decides before the ini file, and a folder read from the ini file is the
// value of its first line that begins with "cosin_install" and holds "=".
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "cosin/cosin_installation.h"

namespace {

using namespace KX::Road;

struct SavedVariable {
    const char* name;
    std::optional<std::string> value;
};

SavedVariable Save(const char* name) {
    const char* v = std::getenv(name);
    return {name, v != nullptr ? std::optional<std::string>(v) : std::nullopt};
}

void Restore(const SavedVariable& s) {
    if (s.value)
        ::setenv(s.name, s.value->c_str(), 1);
    else
        ::unsetenv(s.name);
}

const std::string& Folder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/fuzz_cosin_lookup_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) std::abort();
        return std::string(made);
    }();
    return folder;
}

// Whether folder is the value of the first install line of the ini text
// (lines end at LF, and at their first NUL byte).
bool IsFirstInstallValue(std::string_view ini, const std::string& folder) {
    size_t begin = 0;
    while (begin < ini.size()) {
        size_t end = ini.find('\n', begin);
        if (end == std::string_view::npos) end = ini.size();
        std::string_view line = ini.substr(begin, end - begin);
        line = line.substr(0, line.find('\0'));
        begin = end + 1;
        const size_t equals = line.find('=');
        if (line.rfind("cosin_install", 0) != 0 || equals == std::string_view::npos) continue;
        const std::string_view rest = equals + 2 < line.size() ? line.substr(equals + 2) : "";
        return rest.substr(0, folder.size()) == folder &&
               (rest.size() == folder.size() || rest[folder.size()] == '\r');
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const unsigned flags = data[0];
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t nul = rest.find('\0');
    const std::string prefix(rest.substr(0, nul));
    const std::string_view ini = nul == std::string_view::npos ? "" : rest.substr(nul + 1);

    const SavedVariable saved[] = {Save("COSIN_PREFIX"), Save("USERPROFILE"), Save("HOME")};
    const std::string iniPath = Folder() + "/cosin.ini";
    if (flags & 8) {
        FILE* f = std::fopen(iniPath.c_str(), "wb");
        if (f == nullptr) std::abort();
        std::fwrite(ini.data(), 1, ini.size(), f);
        std::fclose(f);
    } else {
        std::remove(iniPath.c_str());
    }
    const auto set = [](const char* name, bool on, const std::string& value) {
        if (on)
            ::setenv(name, value.c_str(), 1);
        else
            ::unsetenv(name);
    };
    set("COSIN_PREFIX", flags & 1, prefix);
    set("USERPROFILE", flags & (2 | 16), flags & 16 ? std::string() : Folder());
    set("HOME", flags & 4, Folder());

    std::string folder = "before";
    int status = -1;
    FindCosinInstallation(&folder, &status);
    for (const SavedVariable& s : saved) Restore(s);

    if (status < kCosinFound || status > kCosinValueTooLong) std::abort();
    if ((status == kCosinFound) == folder.empty()) std::abort();
    if (folder.size() > kMaxCosinFolder || folder.find('\0') != std::string::npos) std::abort();

    const bool profile = ((flags & 2) && !(flags & 16)) || (flags & 4);
    if ((flags & 1) && !prefix.empty()) {
        const bool fits = prefix.size() <= kMaxCosinFolder;
        if (status != (fits ? kCosinFound : kCosinValueTooLong)) std::abort();
        if (fits && folder != prefix) std::abort();
    } else if (!profile) {
        if (status != kCosinNoProfile) std::abort();
    } else if (!(flags & 8)) {
        if (status != kCosinNoIniFile) std::abort();
    } else {
        if (status == kCosinNoProfile || status == kCosinNoIniFile) std::abort();
        if (folder.find_first_of("\r\n") != std::string::npos) std::abort();
        if (status == kCosinFound && !IsFirstInstallValue(ini, folder)) std::abort();
        // The file and the same text in memory read alike.
        std::istringstream text{std::string(ini)};
        std::string again;
        if (ReadCosinInstallLine(text, &again) != status || again != folder) std::abort();
    }
    return 0;
}
