// Tests of the COSIN installation lookup: COSIN_PREFIX, the profile folders
// and the "cosin_install" line of cosin.ini, with the values that mean "not
// installed".
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "cosin/cosin_installation.h"
#include "cosin_test_util.h"

namespace {

using namespace KX::Road;
using cosintest::InOwnProcess;

TEST(ReadCosinInstallLine, TheFirstInstallLineGivesTheFolder) {
    // A value of exactly kMaxCosinFolder characters is still accepted; the table adds one "b" to
    // it to reach kCosinValueTooLong.
    const std::string longValue(kMaxCosinFolder, 'a');
    const struct {
        // A std::string rather than a char pointer, because two rows contain a NUL byte. They are
        // built with explicit lengths, 20 and 24, since a plain literal would be cut at the NUL.
        std::string ini;
        int status;
        std::string folder;
    } cases[] = {
        {"cosin_install = D:\\cosin\r\n", kCosinFound, "D:\\cosin"},
        {"cosin_install = /opt/cosin", kCosinFound, "/opt/cosin"},  // no line end
        {"[paths]\ncosin_install = /opt/a\ncosin_install = /opt/b\n", kCosinFound, "/opt/a"},
        // the value starts two characters after the "="
        {"cosin_install=/opt/a\n", kCosinFound, "opt/a"},
        {"cosin_install_dir = /x \n", kCosinFound, "/x "},
        {"cosin_install = /x\rrest\n", kCosinFound, "/x"},
        // a line without "=" is passed over
        {"cosin_install /x\ncosin_install = /y\n", kCosinFound, "/y"},
        {" cosin_install = /x\n", kCosinNoInstallLine, ""},
        {"other = 1\n", kCosinNoInstallLine, ""},
        {"", kCosinNoInstallLine, ""},
        // the first install line decides, also when its value is unusable
        {"cosin_install =\ncosin_install = /y\n", kCosinNoInstallLine, ""},
        {"cosin_install =", kCosinNoInstallLine, ""},
        {"cosin_install=", kCosinNoInstallLine, ""},
        {"cosin_install = \r\n", kCosinNoInstallLine, ""},
        {"cosin_install = " + longValue + "\n", kCosinFound, longValue},
        {"cosin_install = " + longValue + "b\n", kCosinValueTooLong, ""},
        // a line ends at its first NUL byte
        {std::string("cosin_install\0 = /x\n", 20), kCosinNoInstallLine, ""},
        {std::string("cosin_install = /x\0tail\n", 24), kCosinFound, "/x"},
        // lines of any length; no line starts inside a long one
        {std::string(5000, 'x') + "\ncosin_install = /z\n", kCosinFound, "/z"},
        {std::string(1023, 'x') + "cosin_install = /w\n", kCosinNoInstallLine, ""},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        // Adds the row index to a failure message, as the rows have no names of their own.
        SCOPED_TRACE(k);
        std::istringstream ini(cases[k].ini);
        // The rows that find nothing expect an empty folder, so this start value proves that the
        // function clears the output instead of leaving it alone.
        std::string folder = "old";
        EXPECT_EQ(ReadCosinInstallLine(ini, &folder), cases[k].status);
        EXPECT_EQ(folder, cases[k].folder);
    }
}

TEST(FindCosinInstallation, EnvironmentProfileAndIniFile) {
    // The rows change environment variables, which belong to the whole process, so they run in a
    // child. A failed expectation there reaches the parent as exit code 1.
    InOwnProcess([] {
        // Two profile folders, one with a cosin.ini and one without, tell a missing file apart
        // from a missing profile.
        roadtest::TempDir withIni, withoutIni;
        // The comment line comes first so that the lookup has to read past a line that is not an
        // install line.
        withIni.Write("cosin.ini", "; COSIN\ncosin_install = /opt/cosin\n");
        // The table stores c_str() pointers into these strings, so they must stay alive and
        // unchanged until the loop ends.
        const std::string withIniPath = withIni.Path("");
        const std::string withoutIniPath = withoutIni.Path("");
        // One character over the limit. The last row points one character further in, which leaves
        // exactly kMaxCosinFolder characters and is accepted.
        const std::string longPrefix(kMaxCosinFolder + 1, 'p');
        // The rows fix the order of precedence: a non-empty COSIN_PREFIX wins over the profile,
        // and HOME counts only when USERPROFILE is unset or empty. A USERPROFILE folder without
        // cosin.ini therefore gives kCosinNoIniFile even though HOME has the file.
        const struct {
            const char* prefix;       // COSIN_PREFIX; null: unset
            const char* userProfile;  // USERPROFILE
            const char* home;         // HOME
            int status;
            std::string folder;
        } cases[] = {
            {"/cosin/prefix", withIniPath.c_str(), nullptr, kCosinFound, "/cosin/prefix"},
            {"", withIniPath.c_str(), nullptr, kCosinFound, "/opt/cosin"},  // empty: ignored
            {nullptr, withIniPath.c_str(), withoutIniPath.c_str(), kCosinFound, "/opt/cosin"},
            {nullptr, nullptr, withIniPath.c_str(), kCosinFound, "/opt/cosin"},
            {nullptr, "", withIniPath.c_str(), kCosinFound, "/opt/cosin"},
            {nullptr, withoutIniPath.c_str(), withIniPath.c_str(), kCosinNoIniFile, ""},
            {nullptr, nullptr, nullptr, kCosinNoProfile, ""},
            {longPrefix.c_str(), withIniPath.c_str(), nullptr, kCosinValueTooLong, ""},
            {longPrefix.c_str() + 1, nullptr, nullptr, kCosinFound, longPrefix.substr(1)},
        };
        for (size_t k = 0; k < std::size(cases); ++k) {
            SCOPED_TRACE(k);
            // Each row sets or unsets all three variables, so nothing carries over from the row
            // before. Null and "" stay distinct, since an unset and an empty variable are separate
            // cases in the table.
            const auto set = [](const char* name, const char* value) {
                if (value != nullptr)
                    ::setenv(name, value, 1);
                else
                    ::unsetenv(name);
            };
            set("COSIN_PREFIX", cases[k].prefix);
            set("USERPROFILE", cases[k].userProfile);
            set("HOME", cases[k].home);
            // No row expects "old", so a lookup that fails without clearing the folder is noticed.
            std::string folder = "old";
            int status = -1;
            FindCosinInstallation(&folder, &status);
            EXPECT_EQ(status, cases[k].status);
            EXPECT_EQ(folder, cases[k].folder);
        }
    });
}

}  // namespace
