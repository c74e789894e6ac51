// This file finds the COSIN installation folder from the environment or the
// user's cosin.ini.
#include "cosin/cosin_installation.h"

#include <cstdlib>
#include <fstream>
#include <string_view>

namespace KX::Road {

namespace {

constexpr std::string_view kInstallKey = "cosin_install";

// A set, non-empty environment value, or null.
const char* Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? value : nullptr;
}

}  // namespace

int ReadCosinInstallLine(std::istream& ini, std::string* folder) {
    folder->clear();
    std::string line;
    while (std::getline(ini, line)) {
        // A line ends at its first NUL byte, as it does for C string functions.
        const std::string_view text(line.c_str());
        if (text.substr(0, kInstallKey.size()) != kInstallKey) continue;
        const size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        // A value that would start at or beyond the end of the line is
        // empty or truncated: no usable value.
        const size_t start = equals + 2;
        if (start >= text.size()) return kCosinNoInstallLine;
        std::string_view value = text.substr(start);
        value = value.substr(0, value.find_first_of("\r\n"));
        if (value.empty()) return kCosinNoInstallLine;
        if (value.size() > kMaxCosinFolder) return kCosinValueTooLong;
        folder->assign(value);
        return kCosinFound;
    }
    return kCosinNoInstallLine;
}

void FindCosinInstallation(std::string* folder, int* status) {
    folder->clear();
    if (const char* prefix = Environment("COSIN_PREFIX")) {
        const std::string_view value(prefix);
        if (value.size() > kMaxCosinFolder) {
            *status = kCosinValueTooLong;
            return;
        }
        folder->assign(value);
        *status = kCosinFound;
        return;
    }
    const char* profile = Environment("USERPROFILE");
    if (profile == nullptr) profile = Environment("HOME");
    if (profile == nullptr) {
        *status = kCosinNoProfile;
        return;
    }
    std::ifstream ini(std::string(profile) + "/cosin.ini", std::ios::binary);
    if (!ini.is_open()) {
        *status = kCosinNoIniFile;
        return;
    }
    *status = ReadCosinInstallLine(ini, folder);
}

}  // namespace KX::Road
