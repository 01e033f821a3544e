#include "data/WorkingCopy.h"

#include "platform/SzddWriter.h"
#include "support/TestFiles.h"

#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace kumoroku;
using kumoroku::platform::SzddWriter;

namespace {

using namespace kumoroku::testfiles;

std::string sampleText(std::size_t lines)
{
    std::string out = "\x96\xbc\x91\x4f,Url\r\n"; // 名前 header
    for (std::size_t i = 0; i < lines; ++i)
        out += "plan" + std::to_string(i) + ",http://www.sample" + std::to_string(i % 7)
            + ".example/,0,1,2000,1,,,0,56000,64/128,10,1,0,,1,1,03_045_,0,\r\n";
    return out;
}

// Everything in dir but the names given: leftovers of an expansion.
std::vector<std::string> leftovers(const fs::path& dir, std::initializer_list<std::string> known)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            names.push_back(name);
    }
    return names;
}

// Runs body in a child process and returns its exit status, so that faults
// that change the process (a file size limit, a lost privilege) stay there.
int inChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

TEST(ExpandDataFile, CopiesPlainAndExpandsCompressedData)
{
    const fs::path dir = scratch();
    const std::string text = sampleText(3000);
    writeBytes(dir / "plain.dat", text);
    writeBytes(dir / "empty.dat", "");
    ASSERT_TRUE(SzddWriter::writeFile(dir / "packed.dat", text, 't'));
    struct Case
    {
        const char* file;
        const std::string& content;
    };
    const std::string none;
    AwaitWorkingCopiesClosed();
    const std::size_t descriptors = openDescriptors();
    std::size_t withOneCopy = 0;
    for (const Case c :
        { Case { "plain.dat", text }, Case { "empty.dat", none }, Case { "packed.dat", text } }) {
        SCOPED_TRACE(c.file);
        const fs::path copy = dir / "kensaku.tmp";
        EXPECT_EQ(ExpandDataFile(dir / c.file, copy), static_cast<std::int32_t>(c.content.size()));
        // The copy deleted before this one is closed by now.
        if (withOneCopy == 0)
            withOneCopy = openDescriptors();
        EXPECT_EQ(openDescriptors(), withOneCopy);
        EXPECT_TRUE(readBytes(copy) == c.content);
        EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
        DeleteWorkingCopy(copy);
        EXPECT_FALSE(fs::exists(copy));
    }
    AwaitWorkingCopiesClosed();
    EXPECT_EQ(openDescriptors(), descriptors);
    EXPECT_TRUE(leftovers(dir, { "plain.dat", "empty.dat", "packed.dat" }).empty());
}

TEST(ExpandDataFile, ReplacesAnEarlierCopyAndALinkPlantedAtThePath)
{
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", "new");
    writeBytes(dir / "kensaku.tmp", "a much longer copy from an earlier run");
    EXPECT_EQ(ExpandDataFile(dir / "kumoroku.dat", dir / "kensaku.tmp"), 3);
    EXPECT_EQ(readBytes(dir / "kensaku.tmp"), "new");
    DeleteWorkingCopy(dir / "kensaku.tmp");

    writeBytes(dir / "victim", "untouched");
    fs::create_symlink(dir / "victim", dir / "kensaku.tmp");
    EXPECT_EQ(ExpandDataFile(dir / "kumoroku.dat", dir / "kensaku.tmp"), 3);
    EXPECT_FALSE(fs::is_symlink(dir / "kensaku.tmp"));
    EXPECT_EQ(readBytes(dir / "kensaku.tmp"), "new");
    EXPECT_EQ(readBytes(dir / "victim"), "untouched");
    DeleteWorkingCopy(dir / "kensaku.tmp");
}

TEST(ExpandDataFile, BareNameIsMadeInTheCurrentFolder)
{
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", "abc");
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    EXPECT_EQ(ExpandDataFile("kumoroku.dat", "kensaku.tmp"), 3);
    EXPECT_EQ(readBytes(dir / "kensaku.tmp"), "abc");
    DeleteWorkingCopy("kensaku.tmp");
    EXPECT_FALSE(fs::exists(dir / "kensaku.tmp"));
    fs::current_path(before);
}

struct Fault
{
    const char* name;
    // Sets up the fault in dir; returns the source and the destination.
    std::function<std::pair<fs::path, fs::path>(const fs::path& dir)> arrange;
    std::int32_t expected;
};

void PrintTo(const Fault& fault, std::ostream* os)
{
    *os << fault.name;
}

std::vector<Fault> faults()
{
    return {
        { "missingFile",
            [](const fs::path& d) {
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandFileNotFound },
        { "missingFolder",
            [](const fs::path& d) {
                return std::pair { d / "gone" / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandFolderNotFound },
        { "sourceIsAFolder",
            [](const fs::path& d) {
                fs::create_directory(d / "kumoroku.dat");
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandCannotRead },
        { "destinationFolderMissing",
            [](const fs::path& d) {
                writeBytes(d / "kumoroku.dat", "data");
                return std::pair { d / "kumoroku.dat", d / "gone" / "kensaku.tmp" };
            },
            kExpandCannotCreate },
        { "destinationIsAFolder",
            [](const fs::path& d) {
                writeBytes(d / "kumoroku.dat", "data");
                fs::create_directory(d / "kensaku.tmp");
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandCannotCreate },
        { "damagedData",
            [](const fs::path& d) {
                const std::string packed = SzddWriter::compress(sampleText(2000));
                writeBytes(d / "kumoroku.dat", packed.substr(0, packed.size() / 2));
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandDamaged },
        { "unknownAlgorithm",
            [](const fs::path& d) {
                std::string packed = SzddWriter::compress(sampleText(10));
                packed[8] = 'Q';
                writeBytes(d / "kumoroku.dat", packed);
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandUnknownAlgorithm },
        // Sparse: 2 GiB that take no room, refused before any byte is copied.
        { "tooLargePlain",
            [](const fs::path& d) {
                writeBytes(d / "kumoroku.dat", "data");
                fs::resize_file(d / "kumoroku.dat", std::uintmax_t { 2 } << 30);
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandTooLarge },
        { "tooLargeCompressed",
            [](const fs::path& d) {
                // A header that declares 2 GiB, with room enough to hold them.
                std::string packed = SzddWriter::compress(sampleText(10));
                packed[13] = '\x80';
                packed[10] = packed[11] = packed[12] = '\0';
                writeBytes(d / "kumoroku.dat", packed);
                fs::resize_file(d / "kumoroku.dat", std::uintmax_t { 256 } << 20);
                return std::pair { d / "kumoroku.dat", d / "kensaku.tmp" };
            },
            kExpandTooLarge },
    };
}

class ExpandFault : public ::testing::TestWithParam<Fault>
{
};

TEST_P(ExpandFault, GivesItsCodeLeavesNoCopyAndNoOpenFile)
{
    const fs::path dir = scratch();
    const auto [source, destination] = GetParam().arrange(dir);
    const std::size_t descriptors = openDescriptors();
    EXPECT_EQ(ExpandDataFile(source, destination), GetParam().expected);
    EXPECT_EQ(openDescriptors(), descriptors);
    // The caller's clean-up after a negative result.
    DeleteWorkingCopy(destination);
    EXPECT_TRUE(leftovers(dir, { "kumoroku.dat", "kensaku.tmp" }).empty());
    EXPECT_FALSE(fs::is_regular_file(destination));
}

// Streaming reads the same sources as expanding and fails them alike.
TEST_P(ExpandFault, StreamingTheSourceGivesTheSameCode)
{
    if (std::string_view(GetParam().name).starts_with("destination"))
        GTEST_SKIP() << "streaming writes no copy";
    if (std::string_view(GetParam().name).starts_with("tooLarge"))
        GTEST_SKIP() << "streaming takes any size";
    const fs::path dir = scratch();
    const fs::path source = GetParam().arrange(dir).first;
    const std::size_t descriptors = openDescriptors();
    EXPECT_EQ(StreamDataFile(
                  source, [](std::uint64_t, bool, const struct stat&) {},
                  [](std::string_view) { return true; }),
        GetParam().expected);
    EXPECT_EQ(openDescriptors(), descriptors);
}

INSTANTIATE_TEST_SUITE_P(Faults, ExpandFault, ::testing::ValuesIn(faults()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// What is announced as opened is the file whose bytes come, even when
// another file takes its path before the announcement is looked at.
TEST(StreamDataFile, AnnouncesTheFileItOpenedNotWhatStandsAtThePathLater)
{
    const fs::path dir = scratch();
    const fs::path source = dir / "kumoroku.dat";
    const std::string packed = SzddWriter::compress(sampleText(50), 't');
    writeBytes(source, packed);
    writeBytes(dir / "other.dat", "other");
    struct stat before
    {
    };
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    struct stat opened
    {
    };
    EXPECT_EQ(StreamDataFile(
                  source,
                  [&](std::uint64_t, bool, const struct stat& file) {
                      fs::rename(dir / "other.dat", source);
                      opened = file;
                  },
                  [](std::string_view) { return true; }),
        static_cast<std::int32_t>(sampleText(50).size()));
    EXPECT_TRUE(SameUnchangedFile(before, opened));
    struct stat now
    {
    };
    ASSERT_EQ(::stat(source.c_str(), &now), 0);
    EXPECT_FALSE(SameUnchangedFile(before, now));
}

// The size that a working copy refuses streams through whole.
TEST(StreamDataFile, TakesAPlainFileOfTwoGibibytesAndMore)
{
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", "data");
    const std::uint64_t size = (std::uint64_t { 2 } << 30) + 3;
    fs::resize_file(dir / "kumoroku.dat", size);
    std::uint64_t announced = 0;
    std::uint64_t pushed = 0;
    EXPECT_EQ(
        StreamDataFile(
            dir / "kumoroku.dat", [&](std::uint64_t s, bool, const struct stat&) { announced = s; },
            [&](std::string_view piece) {
                pushed += piece.size();
                return true;
            }),
        std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(announced, size);
    EXPECT_EQ(pushed, size);
}

TEST(ExpandDataFile, UnreadableFileGivesMinusThree)
{
    const fs::path dir = scratch();
    writeBytes(dir / "kumoroku.dat", "secret");
    fs::permissions(dir / "kumoroku.dat", fs::perms::owner_read | fs::perms::owner_write);
    const bool root = ::geteuid() == 0;
    if (!root)
        fs::permissions(dir / "kumoroku.dat", fs::perms::none);
    // Root reads everything: lose the privilege in a child first.
    const int status = inChild([&] {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 100;
        return -ExpandDataFile(dir / "kumoroku.dat", dir / "kensaku.tmp");
    });
    EXPECT_EQ(status, -kExpandCannotRead);
    EXPECT_TRUE(leftovers(dir, { "kumoroku.dat" }).empty());
}

TEST(ExpandDataFile, FailedWriteGivesMinusSix)
{
    const fs::path dir = scratch();
    const std::string text = sampleText(2000);
    writeBytes(dir / "plain.dat", text);
    ASSERT_TRUE(SzddWriter::writeFile(dir / "packed.dat", text));
    for (const char* name : { "plain.dat", "packed.dat" }) {
        const int status = inChild([&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit { 4096, 4096 };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 100;
            return -ExpandDataFile(dir / name, dir / "kensaku.tmp");
        });
        EXPECT_EQ(status, -kExpandWriteFailed) << name;
    }
    EXPECT_TRUE(leftovers(dir, { "plain.dat", "packed.dat" }).empty());
}

// A pipe to hold a child at a point until the parent lets it go on.
struct Gate
{
    int toChild[2] {};
    int toParent[2] {};
    Gate()
    {
        EXPECT_EQ(::pipe(toChild), 0);
        EXPECT_EQ(::pipe(toParent), 0);
    }
    ~Gate()
    {
        for (int fd : { toChild[0], toChild[1], toParent[0], toParent[1] })
            ::close(fd);
    }
    static void signal(int fd) { EXPECT_EQ(::write(fd, "x", 1), 1); }
    static void await(int fd)
    {
        char c = 0;
        EXPECT_EQ(::read(fd, &c, 1), 1);
    }
};

TEST(WorkingCopy, SecondRunningCopyNeitherCorruptsNorDeletesTheFirstOnesFile)
{
    const fs::path dir = scratch();
    const fs::path copy = dir / "kensaku.tmp";
    const std::string first = sampleText(20000);
    const std::string second = "the other copy's data\r\n";
    ASSERT_TRUE(SzddWriter::writeFile(dir / "first.dat", first));
    writeBytes(dir / "second.dat", second);

    WorkingCopy ours(copy);
    ASSERT_EQ(
        ours.ExpandDataFile(dir / "first.dat").result(), static_cast<std::int32_t>(first.size()));
    std::ifstream reading(copy, std::ios::binary);
    std::string seen(first.size() / 2, '\0');
    reading.read(seen.data(), static_cast<std::streamsize>(seen.size()));

    Gate gate;
    const pid_t other = ::fork();
    if (other == 0) {
        WorkingCopy theirs(copy);
        const bool expanded = theirs.ExpandDataFile(dir / "second.dat").ok();
        Gate::signal(gate.toParent[1]);
        Gate::await(gate.toChild[0]);
        ::_exit(expanded ? 0 : 1);
    }
    Gate::await(gate.toParent[0]);

    // The other copy's search has replaced the path with its own file: ours is
    // still whole behind our open handle, and theirs is not ours to delete.
    seen.append(std::istreambuf_iterator<char>(reading), {});
    EXPECT_TRUE(seen == first);
    ours.remove();
    DeleteWorkingCopy(copy);
    RemoveStaleWorkingCopy(copy);
    EXPECT_EQ(readBytes(copy), second);

    Gate::signal(gate.toChild[1]);
    int status = 0;
    ::waitpid(other, &status, 0);
    EXPECT_EQ(status, 0);
    // It ended without deleting its copy, as a crash would: now it is stale.
    RemoveStaleWorkingCopy(copy);
    EXPECT_FALSE(fs::exists(copy));
}

TEST(WorkingCopy, StaleRemovalKeepsWhatALivingRunOwns)
{
    const fs::path dir = scratch();
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string deadSibling = "kensaku.tmp~" + std::to_string(dead) + "-0";
    const std::string liveSibling = "kensaku.tmp~" + std::to_string(::getppid()) + "-0";
    for (const std::string& name :
        { deadSibling, liveSibling, std::string("kensaku.tmp"), std::string("kensaku.tmp.keep") })
        writeBytes(dir / name, "x");

    RemoveStaleWorkingCopy(dir / "kensaku.tmp");
    EXPECT_FALSE(fs::exists(dir / deadSibling));
    EXPECT_FALSE(fs::exists(dir / "kensaku.tmp"));
    EXPECT_TRUE(fs::exists(dir / liveSibling));
    EXPECT_TRUE(fs::exists(dir / "kensaku.tmp.keep"));

    // Our own working copy, in use, survives a start-up clean-up.
    writeBytes(dir / "kumoroku.dat", "data");
    WorkingCopy copy(dir / "kensaku.tmp");
    ASSERT_EQ(copy.ExpandDataFile(dir / "kumoroku.dat").result(), 4);
    RemoveStaleWorkingCopy(dir / "kensaku.tmp");
    DeleteWorkingCopy(dir / "kensaku.tmp");
    EXPECT_TRUE(fs::exists(dir / "kensaku.tmp"));
    copy.remove();
    copy.remove(); // a missing copy is no error
    DeleteWorkingCopy(dir / "kensaku.tmp");
    EXPECT_FALSE(fs::exists(dir / "kensaku.tmp"));
}

TEST(WorkFilePath, FollowsTheTemporaryFolderOrStandsAloneWithoutOne)
{
    EXPECT_EQ(WorkFilePath("/run/user/1000/"), fs::path("/run/user/1000/kensaku.tmp"));
    // No safe temporary folder: the copy is made in the current directory.
    EXPECT_EQ(WorkFilePath(""), fs::path("kensaku.tmp"));
}

} // namespace

// A data file cut short while it is copied (an update being written, say)
// must not pass for a complete, shorter copy.
TEST(ExpandDataFile, SourceCutShortDuringTheCopyFails)
{
    const fs::path dir = scratch();
    const fs::path source = dir / "kumoroku.dat";
    const std::string text = sampleText(300000); // ~30 MB: the copy takes a while
    std::int32_t result = 0;
    // A cut that lands only after the whole copy was made proves nothing:
    // then the round is run again.
    for (int round = 0; round < 5; ++round) {
        writeBytes(source, text);
        // The moment the copy's own file appears, cut the source in half.
        const pid_t cutter = ::fork();
        if (cutter == 0) {
            for (int i = 0; i < 2000000; ++i) {
                if (leftovers(dir, { "kumoroku.dat" }).size() == 1) {
                    ::truncate(source.c_str(), static_cast<off_t>(text.size() / 2));
                    ::_exit(0);
                }
            }
            ::_exit(1);
        }
        result = ExpandDataFile(source, dir / "kensaku.tmp");
        int status = 0;
        ::waitpid(cutter, &status, 0);
        ASSERT_EQ(status, 0);
        if (result != static_cast<std::int32_t>(text.size()))
            break;
        DeleteWorkingCopy(dir / "kensaku.tmp");
    }
    EXPECT_EQ(result, kExpandDamaged);
    EXPECT_EQ(leftovers(dir, { "kumoroku.dat" }), std::vector<std::string> {});
}

// The data file read into memory: its size first, then its content, plain
// or expanded. A source that changes while it is read is damaged, as for
// the working copy: cut short, grown past its size, or rewritten.
TEST(StreamDataFile, HandsOverTheContentAndFailsASourceChangedWhileRead)
{
    const fs::path dir = scratch();
    const fs::path source = dir / "kumoroku.dat";
    const std::string text = sampleText(20000); // ~2 MB: many pieces
    std::string got;
    std::uint64_t announced = 0;
    bool plain = false;
    const auto stream = [&](const std::function<void()>& atFirstPiece) {
        got.clear();
        announced = 0;
        bool first = true;
        return StreamDataFile(
            source,
            [&](std::uint64_t size, bool plainFile, const struct stat&) {
                announced = size;
                plain = plainFile;
            },
            [&](std::string_view piece) {
                if (first)
                    atFirstPiece();
                first = false;
                got += piece;
                return true;
            });
    };

    const std::string packed = SzddWriter::compress(text, 't');
    for (const std::string* content : { &text, &packed }) {
        writeBytes(source, *content);
        EXPECT_EQ(stream([] {}), static_cast<std::int32_t>(text.size()));
        EXPECT_EQ(announced, text.size());
        EXPECT_EQ(plain, content == &text);
        EXPECT_TRUE(got == text);
    }

    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        { "cut short", [&] { ::truncate(source.c_str(), static_cast<off_t>(text.size() / 2)); } },
        { "grown", [&] { std::ofstream(source, std::ios::app) << text; } },
        { "rewritten",
            [&] {
                const timespec later[2] = { { 0, UTIME_OMIT }, { 1000000000, 0 } };
                ::utimensat(AT_FDCWD, source.c_str(), later, 0);
            } },
    };
    for (const auto& c : changes) {
        writeBytes(source, text);
        EXPECT_EQ(stream(c.change), kExpandDamaged) << c.name;
    }
    EXPECT_EQ(StreamDataFile(
                  dir / "absent.dat", [](std::uint64_t, bool, const struct stat&) {},
                  [](std::string_view) { return true; }),
        kExpandFileNotFound);
    // A push that gives up fails the read.
    EXPECT_LT(StreamDataFile(
                  source, [](std::uint64_t, bool, const struct stat&) {},
                  [](std::string_view) { return false; }),
        0);
}

// Without a private temporary folder the copy goes to the current folder,
// where a file of that name may be the user's own.
TEST(WorkingCopy, InASharedFolderAUsersFileOfThatNameIsNeverReplacedOrDeleted)
{
    const fs::path dir = scratch();
    fs::permissions(dir,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
            | fs::perms::others_read | fs::perms::others_exec);
    const fs::path copy = dir / "kensaku.tmp";
    writeBytes(dir / "kumoroku.dat", "data\r\n");
    writeBytes(copy, "the user's own notes");

    RemoveStaleWorkingCopy(copy);
    {
        WorkingCopy ours(copy);
        ASSERT_EQ(ours.ExpandDataFile(dir / "kumoroku.dat").result(), 6);
        // The search reads its own copy, beside the user's file.
        const int fd = ours.descriptor();
        ASSERT_GE(fd, 0);
        char bytes[16] {};
        EXPECT_EQ(::pread(fd, bytes, sizeof bytes, 0), 6);
        EXPECT_EQ(std::string(bytes), "data\r\n");
        EXPECT_EQ(readBytes(copy), "the user's own notes");
        ours.remove();
        EXPECT_EQ(ours.descriptor(), -1);
    }
    DeleteWorkingCopy(copy);
    RemoveStaleWorkingCopy(copy);
    EXPECT_EQ(readBytes(copy), "the user's own notes");
    EXPECT_EQ(leftovers(dir, { "kumoroku.dat", "kensaku.tmp" }), std::vector<std::string> {});

    // A copy of ours that a crashed run left there does go.
    fs::remove(copy);
    EXPECT_EQ(inChild([&] {
        // Ends as a crash would, without deleting its copy.
        WorkingCopy crashed(copy);
        const bool expanded = crashed.ExpandDataFile(dir / "kumoroku.dat").size() == 6;
        ::_exit(expanded ? 0 : 1);
        return 1;
    }),
        0);
    ASSERT_TRUE(fs::exists(copy));
    RemoveStaleWorkingCopy(copy);
    EXPECT_FALSE(fs::exists(copy));
}
