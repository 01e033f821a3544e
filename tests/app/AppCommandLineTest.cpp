// The window program's own command line: --help and --version answer without
// a display, like kumoroku-search's; anything Qt leaves over is a usage error.

#include "Version.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace fs = std::filesystem;
using kumoroku::testfiles::readBytes;
using kumoroku::testfiles::scratch;

namespace {

struct Case
{
    const char* name;
    const char* arguments;
    const char* environment; // DISPLAY and WAYLAND_DISPLAY are always unset
    int status;
    const char* stdoutHas;
    const char* stderrHas;
};

class AppCommandLine : public ::testing::TestWithParam<Case>
{
};

TEST_P(AppCommandLine, AnswersAsTheCommandLineDoes)
{
    const Case& c = GetParam();
    const fs::path dir = scratch();
    const std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") + c.environment
        + " '" + KUMOROKU_BIN_DIR + "/kumoroku' " + c.arguments + " >'" + (dir / "out").string()
        + "' 2>'" + (dir / "err").string() + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    EXPECT_NE(readBytes(dir / "out").find(c.stdoutHas), std::string::npos)
        << readBytes(dir / "out");
    EXPECT_NE(readBytes(dir / "err").find(c.stderrHas), std::string::npos)
        << readBytes(dir / "err");
}

const std::string versionLine = std::string("kumoroku ") + kumoroku::kVersion + "\n";
const std::string noDisplayLine
    = std::string("kumoroku: no display found; to run it under a virtual X server: xvfb-run -a ")
    + KUMOROKU_BIN_DIR + "/kumoroku\n";

INSTANTIATE_TEST_SUITE_P(Arguments, AppCommandLine,
    ::testing::Values(Case { "Version", "--version", "", 0, versionLine.c_str(), "" },
        Case { "Help", "--help", "", 0, "$XDG_DATA_HOME/kumoroku", "" },
        Case { "HelpAfterQtOption", "-style fusion -h", "", 0, "Usage: kumoroku", "" },
        Case { "ShortHelp", "-h", "", 0, "Usage: kumoroku", "" },
        // Abbreviated, as kumoroku-search takes them; answered once Qt is up.
        Case { "AbbreviatedVersion", "--vers", "QT_QPA_PLATFORM=offscreen", 0, versionLine.c_str(),
            "" },
        Case { "UnknownOption", "--frobnicate", "QT_QPA_PLATFORM=offscreen", 2, "",
            "kumoroku: unknown option '--frobnicate'\n"
            "Try 'kumoroku --help' for more information.\n" },
        Case { "Operand", "-- file", "QT_QPA_PLATFORM=offscreen", 2, "",
            "kumoroku: unexpected argument 'file'\n" },
        // One line that says what is missing, not Qt's abort and core dump.
        Case { "NoDisplay", "", "-u QT_QPA_PLATFORM", 1, "", noDisplayLine.c_str() }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
