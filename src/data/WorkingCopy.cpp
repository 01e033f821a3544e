#include "data/WorkingCopy.h"

#include "platform/SzddFile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

// Two running copies of the program share one working-copy path, so:
//  - the copy is written into a sibling "<name>~<pid>-<n>", created new
//    (O_EXCL, never through a symbolic link, mode 0600), and renamed over the
//    path only once complete: a reader never sees a partial file, and a link
//    planted at the path is replaced, not written through;
//  - the writer holds an flock on its file from creation until it deletes
//    it, and remembers which file (device and inode) it put in place;
//  - deleting removes the file at the path only when it is our own, or when
//    no running copy holds its lock (a leftover of a crashed run).
// A reader that already opened the file keeps reading it after any unlink.

namespace kumoroku {

namespace {

using platform::SzddError;
using platform::SzddExistence;
using platform::SzddFile;

struct HeldCopy
{
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
    int lockFd = -1; // keeps the flock, and so the copy, claimed
};

std::mutex g_mutex;
HeldCopy g_held;
unsigned g_serial = 0;

void releaseHeld()
{
    if (g_held.lockFd >= 0)
        ::close(g_held.lockFd);
    g_held = HeldCopy {};
}

std::string siblingPrefix(const std::filesystem::path& destination)
{
    return destination.filename().string() + "~";
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Removes the regular file at path unless a running copy holds its lock.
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
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
        && ::lstat(path.c_str(), &now) == 0 && sameFile(opened, now))
        ::unlink(path.c_str());
    ::close(fd);
}

struct SizeRefused
{
};

std::int32_t resultOf(std::int64_t copied)
{
    if (copied > std::numeric_limits<std::int32_t>::max())
        return kExpandDamaged; // more than the result can tell: no data file of ours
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

} // namespace

std::int32_t ExpandDataFile(
    const std::filesystem::path& source, const std::filesystem::path& destination)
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

    SzddFile in;
    in.openRead(source);

    const std::lock_guard guard(g_mutex);
    SzddFile out;
    std::filesystem::path partial;
    for (int attempt = 0; attempt < 100 && !out.isOpen(); ++attempt) {
        partial = destination;
        partial += "~" + std::to_string(::getpid()) + '-' + std::to_string(g_serial++);
        if (!out.createNew(partial) && errno != EEXIST)
            break;
    }
    if (out.isOpen())
        ::flock(out.descriptor(), LOCK_EX);

    std::int32_t result = resultOf(SzddFile::copy(in, out));
    in.close();

    struct stat written
    {
    };
    if (result >= 0
        && (::fstat(out.descriptor(), &written) != 0
            || ::rename(partial.c_str(), destination.c_str()) != 0))
        result = kExpandCannotCreate;
    if (result < 0) {
        if (out.isOpen())
            ::unlink(partial.c_str());
        return result;
    }

    releaseHeld();
    g_held.path = destination;
    g_held.device = written.st_dev;
    g_held.inode = written.st_ino;
    g_held.lockFd = out.release();
    return result;
}

std::int32_t StreamDataFile(const std::filesystem::path& source,
    const std::function<void(std::uint64_t size)>& announce,
    const std::function<bool(std::string_view piece)>& push)
{
    switch (SzddFile::testExistence(source)) {
    case SzddExistence::FileMissing:
        return kExpandFileNotFound;
    case SzddExistence::FolderMissing:
        return kExpandFolderNotFound;
    case SzddExistence::Exists:
    case SzddExistence::Unknown:
        break;
    }
    SzddFile in;
    in.openRead(source);
    try {
        return resultOf(SzddFile::copyTo(
            in,
            [&push](const unsigned char* data, std::size_t size) {
                return push(std::string_view(reinterpret_cast<const char*>(data), size));
            },
            [&announce](std::uint64_t size) {
                // More than the result can tell: no data file of ours.
                if (size > std::numeric_limits<std::int32_t>::max())
                    throw SizeRefused();
                announce(size);
            }));
    } catch (const SizeRefused&) {
        return kExpandDamaged;
    } catch (const std::bad_alloc&) {
        return kExpandOutOfMemory;
    }
}

void DeleteWorkingCopy(const std::filesystem::path& destination)
{
    const std::lock_guard guard(g_mutex);
    if (g_held.lockFd >= 0 && g_held.path == destination) {
        struct stat now
        {
        };
        if (::lstat(destination.c_str(), &now) == 0 && now.st_dev == g_held.device
            && now.st_ino == g_held.inode)
            ::unlink(destination.c_str());
        releaseHeld();
        return;
    }
    removeIfUnclaimed(destination);
}

void RemoveStaleWorkingCopy(const std::filesystem::path& destination)
{
    const std::lock_guard guard(g_mutex);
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
        if (entry.is_regular_file(error) && !entry.is_symlink(error))
            ::unlink(entry.path().c_str());
    }
}

std::filesystem::path WorkFilePath(const std::string& temp)
{
    return std::filesystem::path(temp + "kensaku.tmp");
}

} // namespace kumoroku
