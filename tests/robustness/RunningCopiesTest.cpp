// kumoroku-search as separate processes sharing one temporary folder: two
// searches at the same time, a search killed in the middle, and temporary
// folders that belong to someone else.

#include "support/TestFiles.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kumoroku::robustness {
namespace {

using namespace testfiles;

namespace fs = std::filesystem;

const fs::path kSearch = fs::path(KUMOROKU_BIN_DIR) / "kumoroku-search";
const fs::path kGenerator = fs::path(KUMOROKU_BIN_DIR) / "kumoroku-datagen";

// One kumoroku-search process; its standard output is a pipe that nobody
// reads until collect(), so the search stops in its record loop, working
// copy open, as soon as the pipe is full. One thread: only that search
// goes through a working copy, as the window's does.
class Search final
{
public:
    Search(const fs::path& data, const fs::path& runtime, const fs::path& tmp, const fs::path& cwd)
    {
        int out[2];
        if (::pipe(out) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, STDERR_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            ::setenv("TMPDIR", tmp.c_str(), 1);
            if (::chdir(cwd.c_str()) != 0)
                ::_exit(126);
            ::execl(kSearch.c_str(), kSearch.c_str(), "--data", data.c_str(), "--format", "tsv",
                "--threads", "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
    }
    ~Search()
    {
        if (m_out >= 0)
            ::close(m_out);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    // Reads the output to its end and waits for the exit; the exit status.
    int collect(std::string& output)
    {
        char block[65536];
        for (ssize_t got; (got = ::read(m_out, block, sizeof block)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            output.append(block, static_cast<std::size_t>(got));
        }
        return reap();
    }

    void kill()
    {
        ::kill(m_pid, SIGKILL);
        reap();
    }

private:
    int reap()
    {
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    pid_t m_pid = -1;
    int m_out = -1;
};

// Waits until a regular file other than the one given stands at path.
bool awaitNewFile(const fs::path& path, ino_t previous = 0)
{
    for (int i = 0; i < 20000; ++i) {
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_ino != previous)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

ino_t inodeOf(const fs::path& path)
{
    struct stat info
    {
    };
    return ::lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class RunningCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!fs::exists(kSearch) || !fs::exists(kGenerator))
            GTEST_SKIP() << "kumoroku-search or kumoroku-datagen is not built";
        m_dir = scratch();
        m_runtime = m_dir / "runtime";
        fs::create_directory(m_runtime);
        fs::permissions(m_runtime, fs::perms::owner_all);
        m_data = m_dir / "kumoroku.dat";
        // Large enough that its rows overfill a pipe many times over.
        const std::string command
            = kGenerator.string() + " --records 100000 --out " + m_data.string();
        ASSERT_EQ(std::system(command.c_str()), 0);
        Search solo(m_data, m_runtime, m_dir, m_dir);
        ASSERT_EQ(solo.collect(m_expected), 0);
        ASSERT_GT(m_expected.size(), std::size_t { 1 } << 20);
        ASSERT_TRUE(entries(m_runtime).empty());
    }

    fs::path copy() const { return m_runtime / "kensaku.tmp"; }

    fs::path m_dir;
    fs::path m_runtime;
    fs::path m_data;
    std::string m_expected;
};

TEST_F(RunningCopies, TwoSearchesAtOnceEachListEveryRecordAndKeepTheOthersCopy)
{
    Search first(m_data, m_runtime, m_dir, m_dir);
    ASSERT_TRUE(awaitNewFile(copy()));
    const ino_t firstCopy = inodeOf(copy());
    // The second search puts its own copy in place while the first still reads.
    Search second(m_data, m_runtime, m_dir, m_dir);
    ASSERT_TRUE(awaitNewFile(copy(), firstCopy));
    const ino_t secondCopy = inodeOf(copy());

    std::string firstOut;
    EXPECT_EQ(first.collect(firstOut), 0);
    EXPECT_TRUE(firstOut == m_expected) << firstOut.size() << " bytes, not " << m_expected.size();
    // The first search has ended without deleting the second one's copy.
    EXPECT_EQ(inodeOf(copy()), secondCopy);

    std::string secondOut;
    EXPECT_EQ(second.collect(secondOut), 0);
    EXPECT_TRUE(secondOut == m_expected) << secondOut.size() << " bytes, not " << m_expected.size();
    EXPECT_EQ(entries(m_runtime), std::vector<std::string> {});
}

TEST_F(RunningCopies, CopyLeftByAKilledSearchIsRemovedAtTheNextStart)
{
    {
        Search killed(m_data, m_runtime, m_dir, m_dir);
        ASSERT_TRUE(awaitNewFile(copy()));
        killed.kill();
    }
    ASSERT_TRUE(fs::is_regular_file(copy())); // left behind, as after a crash

    // The next start cannot even read its data file, and still clears it.
    Search next(m_dir / "missing.dat", m_runtime, m_dir, m_dir);
    std::string out;
    EXPECT_EQ(next.collect(out), 1);
    EXPECT_EQ(entries(m_runtime), std::vector<std::string> {});
}

// A temporary folder open to others, or owned by someone else, is never
// used: the copy is made in the working directory instead, and nothing
// lands in the other folders.
TEST_F(RunningCopies, TemporaryFoldersOfOthersAreNeverUsed)
{
    fs::permissions(m_runtime, fs::perms::all);
    const fs::path base = m_dir / "tmp";
    const fs::path own = base / ("kumoroku-" + std::to_string(::geteuid()));
    fs::create_directories(own);
    if (::geteuid() == 0) {
        fs::permissions(own, fs::perms::owner_all);
        ASSERT_EQ(::chown(own.c_str(), 65534, 65534), 0);
    } else {
        fs::permissions(own, fs::perms::all);
    }
    const fs::path cwd = m_dir / "cwd";
    fs::create_directory(cwd);

    Search search(m_data, m_runtime, base, cwd);
    ASSERT_TRUE(awaitNewFile(cwd / "kensaku.tmp"));
    EXPECT_TRUE(entries(m_runtime).empty());
    EXPECT_TRUE(entries(own).empty());
    std::string out;
    EXPECT_EQ(search.collect(out), 0);
    EXPECT_TRUE(out == m_expected);
    EXPECT_TRUE(entries(cwd).empty());
}

} // namespace
} // namespace kumoroku::robustness
