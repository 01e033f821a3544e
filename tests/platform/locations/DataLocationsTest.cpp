// The data and help files are looked for in real folders, in their order;
// the XDG variables are set per test.

#include "platform/DataLocations.h"

#include "support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace fs = std::filesystem;
using kumoroku::platform::dataFolders;
using kumoroku::platform::findDataFile;
using kumoroku::platform::findHelperProgram;
using kumoroku::platform::installedDataFolder;
using kumoroku::testfiles::scratch;
using kumoroku::testfiles::writeBytes;

namespace {

// Sets or clears an environment variable for one test and restores it after.
class ScopedEnv final
{
public:
    // Keeps only the pointer to the name, which must outlive the object. A value of nullopt unsets
    // the variable, while an empty string leaves it set but empty.
    ScopedEnv(const char* name, std::optional<std::string> value)
        : m_name(name)
    {
        // Copied before the change below, since setenv and unsetenv may invalidate what getenv
        // returned.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// A tree standing in for a machine: the program's folder, a home, a user data
// folder and two system data folders.
struct Tree
{
    // Members are initialised in the order of declaration, so root has to stay first: the other
    // paths are built from it.
    fs::path root = scratch();
    fs::path program = root / "opt/kumoroku/bin";
    fs::path home = root / "home/user";
    fs::path userData = root / "userdata";
    fs::path system1 = root / "share1";
    fs::path system2 = root / "share2";

    Tree()
    {
        for (const auto& folder : { program, home, userData, system1, system2 })
            fs::create_directories(folder);
    }

    // Creates the folder when needed, so a test can name a kumoroku subfolder that the constructor
    // didn't make.
    static void put(const fs::path& folder, const std::string& name = "kumoroku.dat")
    {
        fs::create_directories(folder);
        writeBytes(folder / name, "data\n");
    }
};

struct OrderCase
{
    const char* name;
    std::vector<int> holders; // 0 program, 1 user, 2 first system, 3 second system
    int expected; // -1: none holds it, the program folder's path comes back
};

class DataFileOrder : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(DataFileOrder, TheFirstFolderThatHoldsTheFileWins)
{
    Tree tree;
    const ScopedEnv dataHome("XDG_DATA_HOME", tree.userData.string());
    const ScopedEnv dataDirs("XDG_DATA_DIRS", tree.system1.string() + ":" + tree.system2.string());
    // The order matches the numbers in OrderCase. The data folders get a kumoroku subfolder, the
    // program folder doesn't.
    const std::vector<fs::path> places { tree.program, tree.userData / "kumoroku",
        tree.system1 / "kumoroku", tree.system2 / "kumoroku" };
    for (const int holder : GetParam().holders)
        Tree::put(places[static_cast<std::size_t>(holder)]);

    const fs::path expected = GetParam().expected < 0
        ? tree.program / "kumoroku.dat"
        : places[static_cast<std::size_t>(GetParam().expected)] / "kumoroku.dat";
    EXPECT_EQ(findDataFile("kumoroku.dat", tree.program), expected);
}

// Each case after the first drops the foremost holder, so the next folder in line must win:
// without 0 the answer is 1, without 0 and 1 it is 2.
INSTANTIATE_TEST_SUITE_P(Folders, DataFileOrder,
    ::testing::Values(OrderCase { "ProgramFolderFirst", { 0, 1, 2, 3 }, 0 },
        OrderCase { "UserDataBeforeSystem", { 1, 2, 3 }, 1 },
        OrderCase { "SystemFoldersInTheirOrder", { 2, 3 }, 2 },
        OrderCase { "LastSystemFolder", { 3 }, 3 }, OrderCase { "NoneHoldsIt", {}, -1 }),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DataLocations, UnsetVariablesFallBackToTheXdgDefaults)
{
    Tree tree;
    // HOME points into the tree, so the default user folder is found there and not in the home of
    // whoever runs the test.
    const ScopedEnv home("HOME", tree.home.string());
    const ScopedEnv dataHome("XDG_DATA_HOME", std::nullopt);
    // An empty list counts as unset and gives the two /usr defaults.
    const ScopedEnv dataDirs("XDG_DATA_DIRS", "");

    std::vector<fs::path> expected { tree.program, tree.home / ".local/share/kumoroku",
        "/usr/local/share/kumoroku", "/usr/share/kumoroku" };
    // The installed folder depends on the build. When it equals a default, such as
    // /usr/share/kumoroku, it must not be listed twice and four folders remain; otherwise it comes
    // fifth.
    if (std::find(expected.begin(), expected.end(), installedDataFolder()) == expected.end())
        expected.push_back(installedDataFolder());
    EXPECT_EQ(dataFolders(tree.program), expected);

    Tree::put(tree.home / ".local/share/kumoroku");
    EXPECT_EQ(findDataFile("kumoroku.dat", tree.program),
        tree.home / ".local/share/kumoroku/kumoroku.dat");
}

TEST(DataLocations, RelativeEntriesAndDuplicatesAreSkipped)
{
    Tree tree;
    const ScopedEnv dataHome("XDG_DATA_HOME", "relative/home");
    const ScopedEnv home("HOME", tree.home.string());
    // Splits into relative, an empty entry, share1 and share1/. The first two are not absolute,
    // and the last is the third again once its slash is dropped, so one system folder remains.
    const ScopedEnv dataDirs(
        "XDG_DATA_DIRS", "relative::" + tree.system1.string() + ":" + tree.system1.string() + "/");

    const std::vector<fs::path> folders = dataFolders(tree.program);
    ASSERT_GE(folders.size(), 3U);
    EXPECT_EQ(folders[0], tree.program);
    EXPECT_EQ(folders[1], tree.home / ".local/share/kumoroku");
    EXPECT_EQ(folders[2], tree.system1 / "kumoroku");
    for (const fs::path& folder : folders)
        EXPECT_TRUE(folder.is_absolute()) << folder;
    EXPECT_EQ(std::count(folders.begin(), folders.end(), tree.system1 / "kumoroku"), 1);
    EXPECT_EQ(folders.back(), installedDataFolder());
}

TEST(DataLocations, AFolderNamedLikeTheFileIsPassedOver)
{
    Tree tree;
    const ScopedEnv dataHome("XDG_DATA_HOME", tree.userData.string());
    const ScopedEnv dataDirs("XDG_DATA_DIRS", tree.system1.string());
    // A check for mere existence would stop at this folder; the search has to go on to the regular
    // file in the user data folder.
    fs::create_directories(tree.program / "kumoroku.hlp");
    Tree::put(tree.userData / "kumoroku", "kumoroku.hlp");

    EXPECT_EQ(findDataFile("kumoroku.hlp", tree.program), tree.userData / "kumoroku/kumoroku.hlp");
}

TEST(DataLocations, HelperProgramBesideTheProgramThenInItsTreeThenInstalled)
{
    Tree tree;
    const auto putProgram = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        writeBytes(path, "#!/bin/sh\n");
    };
    // This folder is never created, so nothing can be found beside the program or in its tree, and
    // the installed path comes back.
    const fs::path installed = findHelperProgram("kumoroku-help", tree.root / "empty");
    EXPECT_EQ(installed.filename(), "kumoroku-help");
    EXPECT_EQ(installed.parent_path().filename(), "kumoroku");
    EXPECT_NE(installed.parent_path(), tree.program);

    // An installed tree moved elsewhere: bin/ and its libexec folder.
    const fs::path inTree
        = (tree.program / KUMOROKU_LIBEXEC_FROM_BIN / "kumoroku-help").lexically_normal();
    putProgram(inTree);
    // A file that is not executable is not a program.
    EXPECT_EQ(findHelperProgram("kumoroku-help", tree.program), installed);
    // Adds the bit and keeps the others; without perm_options::add the file would be left with
    // owner_exec alone.
    fs::permissions(inTree, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(findHelperProgram("kumoroku-help", tree.program), inTree);

    const fs::path beside = tree.program / "kumoroku-help";
    putProgram(beside);
    fs::permissions(beside, fs::perms::owner_exec, fs::perm_options::add);
    EXPECT_EQ(findHelperProgram("kumoroku-help", tree.program), beside);
}

// The installed command line finds its data the same way: a copy of it in a
// folder without data reads the user's data folder, and one beside a data
// file reads that one.
TEST(DataLocations, CommandLineProgramUsesTheSameOrder)
{
    Tree tree;
    const fs::path program = tree.program / "kumoroku-search";
    // The program is copied so that its own folder is the tree's, which holds no data file yet.
    fs::copy_file(fs::path(KUMOROKU_BIN_DIR) / "kumoroku-search", program);
    const fs::path shipped = fs::path(KUMOROKU_SOURCE_DIR) / "resources/kumoroku.dat";
    fs::create_directories(tree.userData / "kumoroku");
    fs::copy_file(shipped, tree.userData / "kumoroku/kumoroku.dat");
    const fs::path tmp = tree.root / "tmp";
    fs::create_directories(tmp);

    const auto rows = [&](const std::string& area) {
        const fs::path out = tree.root / "out";
        // The variables are changed for the child alone, through env. With XDG_RUNTIME_DIR
        // removed, the temporary folder comes from TMPDIR inside the tree. The quotes keep paths
        // with spaces whole.
        const std::string command = "env -u XDG_RUNTIME_DIR TMPDIR='" + tmp.string()
            + "/' XDG_DATA_HOME='" + tree.userData.string() + "' XDG_DATA_DIRS='"
            + tree.system1.string() + "' '" + program.string() + "' --format tsv --area " + area
            + " >'" + out.string() + "' 2>/dev/null";
        const int status = std::system(command.c_str());
        // system() gives a wait status, not an exit code. The check matters to the last call
        // below, where a failed run would also leave no rows and pass for an empty data file.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
        return kumoroku::testfiles::readBytes(out);
    };
    EXPECT_FALSE(rows("03").empty());

    // A data file beside the program comes first, even an empty one.
    writeBytes(tree.program / "kumoroku.dat", "");
    // The user's data file is still there, so no rows means the search stopped at the empty file
    // and did not go on.
    EXPECT_TRUE(rows("03").empty());
}

} // namespace
