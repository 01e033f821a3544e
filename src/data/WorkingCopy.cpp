#include "data/WorkingCopy.h"

#include "platform/SzddFile.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// Two running copies of the program share one working-copy path, so:
//  - the copy is written into a sibling "<name>~<pid>-<n>", created new
//    (O_EXCL, never through a symbolic link, mode 0600), and renamed over the
//    path only once complete: a reader never sees a partial file, and a link
//    planted at the path is replaced, not written through;
//  - the writer holds an flock on its file from creation until it deletes
//    it, and remembers which file (device and inode) it put in place;
//  - deleting removes the file at the path only when it is our own, or when
//    no running copy holds its lock (a leftover of a crashed run);
//  - the search reads the copy through a descriptor opened on the file it
//    wrote, so another search renaming its own copy over the path, or
//    deleting it, never changes what this one reads.
// Without a private temporary folder the copy goes to the current folder,
// where a file of that name may be the user's: there nothing is replaced,
// and only files marked as ours (an extended attribute) count as leftovers.

namespace kumoroku {

namespace {

using platform::SzddError;
using platform::SzddExistence;
using platform::SzddFile;

constexpr char kMarkName[] = "user.kumoroku";
constexpr char kMarkValue[] = "working-copy";

// Names the copies that this process writes, whichever WorkingCopy writes them.
std::atomic<unsigned> g_serial = 0;

// The last close of a deleted copy is where the kernel frees its pages: for a
// copy of a gigabyte or more, long enough to hold up the window. So the copy's
// last descriptors are closed on a thread of their own, which is joined
// before the next copy is made and at exit. One for the process: copies are
// made one after another, and the pages of one are freed before the next.
class BackgroundCloser
{
public:
    BackgroundCloser() = default;
    BackgroundCloser(const BackgroundCloser&) = delete;
    BackgroundCloser& operator=(const BackgroundCloser&) = delete;
    ~BackgroundCloser() { wait(); }

    void close(int first, int second)
    {
        const std::lock_guard guard(m_mutex);
        waitLocked();
        m_owner = ::getpid();
        try {
            m_thread = std::make_unique<std::thread>([first, second] { closeBoth(first, second); });
        } catch (const std::exception&) {
            m_thread.reset();
            closeBoth(first, second);
        }
    }

    void wait()
    {
        const std::lock_guard guard(m_mutex);
        waitLocked();
    }

private:
    void waitLocked()
    {
        if (!m_thread)
            return;
        if (m_owner == ::getpid()) {
            m_thread->join();
            m_thread.reset();
        } else {
            // A forked child: the thread is the parent's and not here to join.
            // Its descriptors stay as they are: whether the parent closed them
            // before the fork is unknown, and their numbers may be reused.
            static_cast<void>(m_thread.release());
        }
    }

    static void closeBoth(int first, int second)
    {
        if (first >= 0)
            ::close(first);
        if (second >= 0)
            ::close(second);
    }

    std::mutex m_mutex;
    std::unique_ptr<std::thread> m_thread;
    pid_t m_owner = 0;
};

BackgroundCloser g_closer;

std::string siblingPrefix(const std::filesystem::path& destination)
{
    return destination.filename().string() + "~";
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A folder that only this user can enter: whatever carries our names in it
// was made by us.
bool isPrivateFolder(const std::filesystem::path& file)
{
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    struct stat info
    {
    };
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

bool isMarked(int fd)
{
    char value[sizeof kMarkValue] {};
    return ::fgetxattr(fd, kMarkName, value, sizeof value) == sizeof kMarkValue - 1
        && std::string_view(value, sizeof kMarkValue - 1) == std::string_view(kMarkValue);
}

// Removes the regular file at path unless a running copy holds its lock, or
// it may be someone else's.
void removeIfUnclaimed(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat opened
    {
    };
    struct stat now
    {
    };
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode)
        && (isPrivateFolder(path) || isMarked(fd)) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.c_str(), &now) == 0 && sameFile(opened, now))
        ::unlink(path.c_str());
    ::close(fd);
}

struct SizeRefused
{
};

// The one refusal of content too large to search, before any of it is read:
// the working copy's size and row numbers are int32. The streaming engine
// holds only a ring of chunks and takes any size.
void refuseTooLarge(std::uint64_t size)
{
    if (size > kMaxDataSize)
        throw SizeRefused();
}

// The same size and modification time: not cut short, grown or rewritten.
bool sameSizeAndTime(const struct stat& a, const struct stat& b)
{
    return a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec
        && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The source no longer has the size and time it had when it was opened.
bool changedSince(int fd, const struct stat& before)
{
    struct stat after
    {
    };
    return ::fstat(fd, &after) != 0 || !sameSizeAndTime(after, before);
}

// The source opened for reading, with its size and time at that moment.
struct OpenedSource
{
    SzddFile file;
    struct stat before
    {
    };
    bool known = false;

    // Zero, or the result for a file or folder that is not there.
    std::int32_t open(const std::filesystem::path& source)
    {
        switch (SzddFile::testExistence(source)) {
        case SzddExistence::FileMissing:
            return kExpandFileNotFound;
        case SzddExistence::FolderMissing:
            return kExpandFolderNotFound;
        case SzddExistence::Exists:
        case SzddExistence::Unknown: // the open below fails and tells
            break;
        }
        file.openRead(source);
        known = file.isOpen() && ::fstat(file.descriptor(), &before) == 0;
        return 0;
    }

    // Cut short or rewritten since it was opened.
    bool changed() const { return known && changedSince(file.descriptor(), before); }
};

std::int32_t resultOf(std::int64_t copied)
{
    if (copied > std::numeric_limits<std::int32_t>::max())
        return kExpandDamaged; // grew past the bound while it was copied
    if (copied >= 0)
        return static_cast<std::int32_t>(copied);
    switch (static_cast<SzddError>(copied)) {
    case SzddError::BadSource:
        return kExpandCannotRead;
    case SzddError::BadDestination:
        return kExpandCannotCreate;
    case SzddError::Read:
        return kExpandDamaged;
    case SzddError::Write:
        return kExpandWriteFailed;
    case SzddError::OutOfMemory:
        return kExpandOutOfMemory;
    case SzddError::UnknownAlgorithm:
        return kExpandUnknownAlgorithm;
    }
    // Every failure must stay negative: the caller reads the sign only.
    return kExpandDamaged;
}

enum class Placed
{
    AtPath,
    OwnName, // a file at the path that may not be replaced stays
    Failed,
};

// Puts the complete copy at destination.
Placed placeCopy(const std::filesystem::path& partial, const std::filesystem::path& destination)
{
    if (isPrivateFolder(destination))
        return ::rename(partial.c_str(), destination.c_str()) == 0 ? Placed::AtPath
                                                                   : Placed::Failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::renameat2(AT_FDCWD, partial.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE)
            == 0)
            return Placed::AtPath;
        if (errno == EINVAL || errno == ENOSYS) {
            // No atomic no-replace rename here: a hard link never replaces either.
            if (::link(partial.c_str(), destination.c_str()) == 0) {
                ::unlink(partial.c_str());
                return Placed::AtPath;
            }
        }
        if (errno != EEXIST)
            return Placed::Failed;
        // A leftover of ours may go; anything else stays where it is.
        removeIfUnclaimed(destination);
    }
    return Placed::OwnName;
}

} // namespace

WorkingCopy::WorkingCopy(std::filesystem::path destination)
    : m_destination(std::move(destination))
{
}

WorkingCopy::~WorkingCopy()
{
    remove();
}

ExpandOutcome WorkingCopy::ExpandDataFile(const std::filesystem::path& source)
{
    remove();
    const std::filesystem::path& destination = m_destination;
    OpenedSource opened;
    if (const std::int32_t missing = opened.open(source); missing < 0)
        return ExpandOutcome(missing);
    SzddFile& in = opened.file;

    g_closer.wait();
    SzddFile out;
    std::filesystem::path partial;
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        // Appended piece by piece: GCC's -O3 warns (-Wrestrict) on the chain.
        std::string suffix = "~";
        suffix += std::to_string(::getpid());
        suffix += '-';
        suffix += std::to_string(g_serial++);
        partial = destination;
        partial += suffix;
        if (!out.createNew(partial) && errno != EEXIST)
            break;
    }
    if (out.isOpen()) {
        ::flock(out.descriptor(), LOCK_EX);
        // Where extended attributes are not supported, a leftover in a
        // shared folder simply stays.
        ::fsetxattr(out.descriptor(), kMarkName, kMarkValue, sizeof kMarkValue - 1, 0);
    }

    std::int32_t result = 0;
    try {
        result = resultOf(SzddFile::copy(in, out, refuseTooLarge));
    } catch (const SizeRefused&) {
        result = kExpandTooLarge;
    }
    if (result >= 0 && opened.changed())
        result = kExpandDamaged; // cut short or rewritten while copied
    in.close();

    struct stat written
    {
    };
    struct stat reopened
    {
    };
    int readFd = -1;
    if (result >= 0) {
        readFd = ::open(partial.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (readFd < 0 || ::fstat(out.descriptor(), &written) != 0
            || ::fstat(readFd, &reopened) != 0 || !sameFile(written, reopened))
            result = kExpandCannotCreate;
    }
    std::filesystem::path placed = destination;
    if (result >= 0) {
        switch (placeCopy(partial, destination)) {
        case Placed::AtPath:
            break;
        case Placed::OwnName:
            placed = partial;
            break;
        case Placed::Failed:
            result = kExpandCannotCreate;
            break;
        }
    }
    if (result < 0) {
        if (readFd >= 0)
            ::close(readFd);
        if (out.isOpen())
            ::unlink(partial.c_str());
        return ExpandOutcome(result);
    }

    m_placed = placed;
    m_device = written.st_dev;
    m_inode = written.st_ino;
    m_lockFd = out.release();
    m_readFd = readFd;
    return ExpandOutcome(result);
}

void WorkingCopy::remove() noexcept
{
    if (m_lockFd < 0)
        return;
    struct stat now
    {
    };
    if (::lstat(m_placed.c_str(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode)
        ::unlink(m_placed.c_str());
    g_closer.close(m_lockFd, m_readFd);
    m_lockFd = m_readFd = -1;
    m_placed.clear();
}

bool WorkingCopy::release() noexcept
{
    if (m_placed != m_destination) {
        remove();
        return false;
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_readFd >= 0)
        ::close(m_readFd);
    m_lockFd = m_readFd = -1;
    return true;
}

std::int32_t ExpandDataFile(
    const std::filesystem::path& source, const std::filesystem::path& destination)
{
    WorkingCopy copy(destination);
    const ExpandOutcome outcome = copy.ExpandDataFile(source);
    if (outcome && !copy.release())
        return kExpandCannotCreate;
    return outcome.result();
}

std::int32_t StreamDataFile(const std::filesystem::path& source,
    const std::function<void(std::uint64_t size, bool plain, const struct stat& opened)>& announce,
    const std::function<bool(std::string_view piece)>& push,
    const std::function<char*(std::size_t& size)>& room)
{
    OpenedSource opened;
    if (const std::int32_t missing = opened.open(source); missing < 0)
        return missing;
    SzddFile& in = opened.file;
    // Without the magic the file is passed through as it is.
    std::array<unsigned char, platform::kSzddMagic.size()> head {};
    const bool plain = !in.isOpen()
        || ::pread(in.descriptor(), head.data(), head.size(), 0)
            != static_cast<ssize_t>(head.size())
        || head != platform::kSzddMagic;
    std::uint64_t announced = 0;
    std::uint64_t pushed = 0;
    bool grew = false;
    std::int32_t result = kExpandDamaged;
    try {
        const std::int64_t copied = SzddFile::copyTo(
            in,
            [&](const unsigned char* data, std::size_t size) {
                // A plain file that grew since its size was taken.
                if (size > announced - pushed) {
                    grew = true;
                    return false;
                }
                pushed += size;
                return push(std::string_view(reinterpret_cast<const char*>(data), size));
            },
            [&](std::uint64_t size) {
                announce(size, plain, opened.before);
                announced = size;
            },
            room ? SzddFile::Room(
                [&](std::size_t& size) { return reinterpret_cast<unsigned char*>(room(size)); })
                 : SzddFile::Room());
        // Streamed, the content has no bound: its size is all that is capped.
        result = copied > std::numeric_limits<std::int32_t>::max()
            ? std::numeric_limits<std::int32_t>::max()
            : resultOf(copied);
    } catch (const std::bad_alloc&) {
        return kExpandOutOfMemory;
    }
    if (grew || (result >= 0 && opened.changed()))
        result = kExpandDamaged; // cut short or rewritten while read
    return result;
}

bool SameUnchangedFile(const struct stat& before, const struct stat& now)
{
    return sameFile(before, now) && sameSizeAndTime(before, now);
}

void DeleteWorkingCopy(const std::filesystem::path& destination)
{
    removeIfUnclaimed(destination);
}

void AwaitWorkingCopiesClosed()
{
    g_closer.wait();
}

void RemoveStaleWorkingCopy(const std::filesystem::path& destination)
{
    removeIfUnclaimed(destination);

    // Siblings of a run that died while writing: their pid is gone.
    const std::string prefix = siblingPrefix(destination);
    const std::filesystem::path folder
        = destination.has_parent_path() ? destination.parent_path() : ".";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end == name.c_str() + prefix.size() || *end != '-' || pid <= 0 || pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        removeIfUnclaimed(entry.path());
    }
}

std::filesystem::path WorkFilePath(const std::string& temp)
{
    return std::filesystem::path(temp + "kensaku.tmp");
}

} // namespace kumoroku
