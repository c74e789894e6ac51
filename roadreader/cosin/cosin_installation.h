// Where the COSIN installation is: the environment variable COSIN_PREFIX
// when it is set and not empty, else the "cosin_install" line of the file
// cosin.ini in the user's profile folder (USERPROFILE, else HOME; a variable
// set to an empty text counts as unset).
//
// The ini file is read line by line (any line length; a line ends at LF and
// at its first NUL byte). The first line that begins with "cosin_install" and
// contains "=" decides: its value starts two characters after the first "="
// (the form "cosin_install = /opt/cosin") and ends at the first CR or LF. A
// value that is empty, starts beyond the end of its line, or is longer than
// kMaxCosinFolder bytes means "not installed"; so does a longer COSIN_PREFIX.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace KX::Road {

inline constexpr size_t kMaxCosinFolder = 255;  // bytes of an installation folder

enum CosinLookupStatus : int {
    kCosinFound = 0,
    kCosinNoProfile = 1,      // neither USERPROFILE nor HOME is set
    kCosinNoIniFile = 2,      // the profile's cosin.ini cannot be opened
    kCosinNoInstallLine = 3,  // no "cosin_install" line with a value
    kCosinValueTooLong = 4,   // COSIN_PREFIX or the ini value is over-long
};

// The installation folder (empty unless found) and a CosinLookupStatus.
void FindCosinInstallation(std::string* folder, int* status);

// The "cosin_install" value of an ini file's text: kCosinFound with the
// folder, kCosinNoInstallLine or kCosinValueTooLong with an empty folder.
int ReadCosinInstallLine(std::istream& ini, std::string* folder);

}  // namespace KX::Road
