#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace kumoroku {

// Result codes of ExpandDataFile; zero or more is the size of the copy.
enum ExpandResult : std::int32_t
{
    kExpandFileNotFound = -1,
    kExpandFolderNotFound = -2,
    kExpandCannotRead = -3,
    kExpandCannotCreate = -4,
    kExpandDamaged = -5,
    kExpandWriteFailed = -6,
    kExpandOutOfMemory = -7,
    kExpandUnknownAlgorithm = -8,
    kExpandTooLarge = -9, // 2 GiB of content or more (kMaxDataSize), for a working copy
};

// The most content, in bytes, that a search takes: a size and a row count
// must fit the results' int32.
inline constexpr std::uint64_t kMaxDataSize = 0x7FFF'FFFF;

// The working copy's path: the temporary folder's text (ending in '/') followed
// by "kensaku.tmp"; with no temporary folder, the bare name, so the copy is
// made in the current directory.
std::filesystem::path WorkFilePath(const std::string& temp);

// What an expansion gives: the copy's size in bytes, or the code of why no
// usable copy exists.
class ExpandOutcome final
{
public:
    constexpr explicit ExpandOutcome(std::int32_t result)
        : m_result(result)
    {
    }
    constexpr bool ok() const { return m_result >= 0; }
    constexpr explicit operator bool() const { return ok(); }
    // ok() only.
    constexpr std::int32_t size() const { return m_result; }
    // !ok() only.
    constexpr ExpandResult error() const { return static_cast<ExpandResult>(m_result); }
    // Both in one, as ExpandDataFile's codes: a size or a negative code.
    constexpr std::int32_t result() const { return m_result; }

private:
    std::int32_t m_result;
};

// The working copy of one search at one path, owned by its session. Two
// copies at different paths, or two searches of other running copies of the
// program at one path, never touch each other's file.
class WorkingCopy final
{
public:
    explicit WorkingCopy(std::filesystem::path destination);
    // Deletes the copy (remove()).
    ~WorkingCopy();
    WorkingCopy(const WorkingCopy&) = delete;
    WorkingCopy& operator=(const WorkingCopy&) = delete;

    const std::filesystem::path& path() const { return m_destination; }

    // Expands the data file (SZDD-compressed or plain) into a complete
    // working copy at path(); a copy made before is deleted first. On a
    // failure no partial copy is left (a failure that has no code of its own
    // gives kExpandDamaged). Content over kMaxDataSize is refused before any
    // of it is copied. The copy is written beside path() and renamed
    // into place when complete; in a folder open to others a file already at
    // path() is never replaced (the copy then keeps its own name beside it).
    // A source whose size or modification time changes while it is copied
    // gives kExpandDamaged. The copy stays claimed against other running
    // copies of the program (a lock) until remove().
    ExpandOutcome ExpandDataFile(const std::filesystem::path& source);

    // The copy that ExpandDataFile wrote, open for reading, or -1 without
    // one. Reading through it reads this search's own copy, whatever another
    // running copy has put at the path since. The descriptor stays ours:
    // readers take a duplicate.
    int descriptor() const { return m_readFd; }

    // Deletes the copy; without one, does nothing. The path is gone on
    // return (where the file there is still ours); the descriptors are
    // closed on a thread of their own (freeing a large copy's pages takes a
    // while), which the next ExpandDataFile and the end of the process wait
    // for.
    void remove() noexcept;

    // Gives up the claim and leaves the copy at path() for the caller to
    // delete, as the design's routine does (see the free ExpandDataFile);
    // false, and the copy deleted, when it stands under a name of its own.
    bool release() noexcept;

private:
    std::filesystem::path m_destination;
    std::filesystem::path m_placed; // where the copy stands: the path, or its own name
    dev_t m_device = 0;
    ino_t m_inode = 0;
    int m_lockFd = -1; // keeps the flock, and so the copy, claimed
    int m_readFd = -1; // what the search reads
};

// The design's routine over a WorkingCopy: expands source into destination
// and leaves the copy there, unclaimed, for DeleteWorkingCopy. Returns the
// copy's size or a negative code.
std::int32_t ExpandDataFile(
    const std::filesystem::path& source, const std::filesystem::path& destination);

// The data file's content (expanded when SZDD-compressed) handed over in
// memory instead of a working copy: first its size to announce (and whether
// the file is plain, its bytes passed through as they are, and the file as it
// was opened, all zero if that could not be asked: the file read, whatever
// stands at the path by then), then the bytes in pieces to push (false there
// gives up). ExpandDataFile's results and codes, a source that changed while
// it was read included, but with no bound on the size (zero or more is the
// size, capped at INT32_MAX); a failure can come after pieces were pushed.
// A plain file is read straight into the room that room gives (see
// SzddFile::Room), when it gives one, and the piece pushed is then those
// bytes.
std::int32_t StreamDataFile(const std::filesystem::path& source,
    const std::function<void(std::uint64_t size, bool plain, const struct stat& opened)>& announce,
    const std::function<bool(std::string_view piece)>& push,
    const std::function<char*(std::size_t& size)>& room = {});

// True when now is the file before was taken of, neither cut short, grown
// nor rewritten since: the test the expansion applies to its source.
bool SameUnchangedFile(const struct stat& before, const struct stat& now);

// Deletes a working copy of this program at destination that no running
// copy claims; a missing file is no error. Never deletes, in a folder open to
// others, a file that this program did not make.
void DeleteWorkingCopy(const std::filesystem::path& destination);

// Waits until the descriptors of every copy removed so far are closed.
void AwaitWorkingCopiesClosed();

// At start-up: removes a working copy that a crashed run left behind. In a
// folder open to others only a file that this program made is removed.
void RemoveStaleWorkingCopy(const std::filesystem::path& destination);

} // namespace kumoroku
