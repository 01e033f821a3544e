#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
};

// The working copy's path: the temporary folder's text (ending in '/') followed
// by "kensaku.tmp"; with no temporary folder, the bare name, so the copy is
// made in the current directory.
std::filesystem::path WorkFilePath(const std::string& temp);

// Expands the data file (SZDD-compressed or plain) into a complete working
// copy at destination. Returns its size in bytes, or a negative result code;
// any negative result means no usable working copy exists (a failure that has
// no code of its own gives kExpandDamaged) and that no partial copy is left.
// The copy is written beside destination and renamed into place when complete;
// in a folder open to others a file already at destination is never replaced
// (the copy then keeps its own name beside it). A source whose size or
// modification time changes while it is copied gives kExpandDamaged.
// After a success the process keeps descriptors of the copy open, its claim
// on it against other running copies, until DeleteWorkingCopy.
std::int32_t ExpandDataFile(
    const std::filesystem::path& source, const std::filesystem::path& destination);

// The copy that the last successful ExpandDataFile into destination wrote,
// open for reading, or -1 once it is deleted. Reading through it reads this
// search's own copy, whatever another running copy has put at the path since.
// The descriptor stays ours: readers take a duplicate.
int WorkingCopyDescriptor(const std::filesystem::path& destination);

// The data file's content (expanded when SZDD-compressed) handed over in
// memory instead of a working copy: first its size to announce, then the
// bytes in pieces to push (false there gives up). ExpandDataFile's results and
// codes, a source that changed while it was read included; a failure can come
// after pieces were pushed.
std::int32_t StreamDataFile(const std::filesystem::path& source,
    const std::function<void(std::uint64_t size)>& announce,
    const std::function<bool(std::string_view piece)>& push);

// Deletes the working copy at destination; a missing file is no error. Never
// deletes a copy that another running copy of the program is reading, nor, in
// a folder open to others, a file that this program did not make. The path
// is gone on return; the copy's descriptors are closed on a thread of its own
// (freeing a large copy's pages takes a while), which the next ExpandDataFile
// and the end of the process wait for.
void DeleteWorkingCopy(const std::filesystem::path& destination);

// Waits until the descriptors of every copy deleted so far are closed.
void AwaitWorkingCopiesClosed();

// At start-up: removes a working copy that a crashed run left behind. In a
// folder open to others only a file that this program made is removed.
void RemoveStaleWorkingCopy(const std::filesystem::path& destination);

} // namespace kumoroku
