/*
 * Checks which folder clsSystemFolder().Temp() gives for different XDG_RUNTIME_DIR and TMPDIR
 * settings: a private runtime folder first, then a per-user folder under TMPDIR, and an empty
 * string when that folder can't be accepted. Each test builds its folders under scratch(), sets
 * both variables through EnvVar guards and then asks a new clsSystemFolder. The guards have to be
 * named variables, since they restore the environment as soon as they are destroyed.
 */
#include "platform/SystemFolder.h"

#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using kumoroku::clsSystemFolder;

namespace {

using namespace kumoroku::testfiles;

// Sets or clears an environment variable for one test, then restores it.
class EnvVar final
{
public:
    EnvVar(const char* name, const std::optional<std::string>& value)
        : m_name(name)
    {
        // The old value is copied before set() runs, because changing the variable may invalidate
        // the pointer getenv gave. A variable that was unset leaves m_old empty, so the destructor
        // unsets it again.
        if (const char* old = std::getenv(name))
            m_old = old;
        set(value);
    }
    ~EnvVar() { set(m_old); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(m_name, value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the guard; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

std::string ownFolderName()
{
    return "kumoroku-" + std::to_string(::geteuid());
}

TEST(SystemFolderTemp, UsesAPrivateRuntimeFolder)
{
    const fs::path dir = scratch();
    const EnvVar tmp("TMPDIR", (dir / "system").string());
    for (const std::string& given : { dir.string(), dir.string() + "//" }) {
        const EnvVar runtime("XDG_RUNTIME_DIR", given);
        EXPECT_EQ(clsSystemFolder().Temp(), dir.string() + "/");
    }
}

TEST(SystemFolderTemp, RuntimeFolderThatIsNotPrivateFallsBackToOurOwnTempFolder)
{
    const fs::path dir = scratch();
    fs::create_directory(dir / "open");
    // Mode 0755: others can read and enter it, so it doesn't count as private.
    fs::permissions(dir / "open",
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    fs::create_directory_symlink(dir, dir / "link");
    const EnvVar tmp("TMPDIR", dir.string());
    const std::string expected = dir.string() + "/" + ownFolderName() + "/";
    for (const std::optional<std::string>& runtime :
        std::initializer_list<std::optional<std::string>> { (dir / "open").string(),
            (dir / "link").string(), (dir / "missing").string(), std::string("relative"),
            std::nullopt }) {
        SCOPED_TRACE(runtime.value_or("(unset)"));
        const EnvVar xdg("XDG_RUNTIME_DIR", runtime);
        EXPECT_EQ(clsSystemFolder().Temp(), expected);
    }
    struct stat info
    {
    };
    // Nothing in this test creates the folder: Temp() made it on the first pass and accepted it
    // again on the later ones.
    ASSERT_EQ(::lstat((dir / ownFolderName()).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
}

TEST(SystemFolderTemp, RefusesOurTempFolderWhenItIsNotOurs)
{
    const fs::path dir = scratch();
    const EnvVar xdg("XDG_RUNTIME_DIR", std::nullopt);
    const EnvVar tmp("TMPDIR", dir.string());
    const fs::path own = dir / ownFolderName();

    fs::create_directory(own);
    fs::permissions(own, fs::perms::all);
    EXPECT_EQ(clsSystemFolder().Temp(), "") << "open to others";

    fs::remove(own);
    fs::create_directory(dir / "elsewhere");
    // The target is private, so only the link itself can be the reason for refusal.
    fs::permissions(dir / "elsewhere", fs::perms::owner_all);
    fs::create_directory_symlink(dir / "elsewhere", own);
    EXPECT_EQ(clsSystemFolder().Temp(), "") << "a symbolic link";

    // Only root can give a folder away. Mode 0700 leaves the owner as the sole difference.
    if (::geteuid() == 0) {
        fs::remove(own);
        fs::create_directory(own);
        fs::permissions(own, fs::perms::owner_all);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
        EXPECT_EQ(clsSystemFolder().Temp(), "") << "another user's";
    }
}

TEST(SystemFolderTemp, PathOf255CharactersIsTheLongestGiven)
{
    const fs::path dir = scratch();
    const EnvVar xdg("XDG_RUNTIME_DIR", std::nullopt);
    const std::string tail = "/" + ownFolderName() + "/";
    for (const std::size_t length : { std::size_t { 255 }, std::size_t { 256 } }) {
        // Pad the base with folders of up to 100 characters to reach length.
        std::string base = dir.string() + "/" + std::to_string(length);
        while (base.size() + tail.size() < length) {
            // The 1 is for the slash. With a base of 40 characters and a tail of 15, length 255
            // adds 100, then 98 letters: 40 + 101 + 99 + 15 = 255.
            const std::size_t part
                = std::min<std::size_t>(100, length - tail.size() - base.size() - 1);
            base += "/" + std::string(std::max<std::size_t>(part, 1), 'p');
        }
        ASSERT_EQ(base.size() + tail.size(), length);
        fs::create_directories(base);
        const EnvVar tmp("TMPDIR", base);
        EXPECT_EQ(clsSystemFolder().Temp(), length == 255 ? base + tail : "") << length;
    }
}

} // namespace
