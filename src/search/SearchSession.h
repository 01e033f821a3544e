#pragma once

#include "search/SearchCriteria.h"
#include "search/SearchRun.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kumoroku {

// Why a search ended other than at the end of its data or on a stop.
enum class SearchFailure
{
    None,
    DataFileNotFound,
    DataFolderNotFound,
    DataFileUnreadable,
    CopyNotCreated, // the temporary folder cannot be written
    DataFileDamaged, // damaged, cut short, or changed while it was copied
    CopyNotWritten, // disk full, file size limit
    OutOfMemory,
    UnknownCompression,
    CopyNotOpened,
    CopyNotRead,
};

// Both programs call this at start: past a file size limit the copy's write
// then fails with kExpandWriteFailed and the copy is removed, instead of the
// process being killed with its partial copy left behind.
void ignoreFileSizeSignal() noexcept;

// The failure that an ExpandDataFile result stands for; None for a size.
SearchFailure expandFailure(std::int32_t expandResult);

// One search from its working copy to its clean-up, shared by the window and
// the command line. The front end calls the steps in order and does its own
// work between them (messages, event processing):
//   expand() -> open() -> runRecordLoop() -> finish()
// A step that fails is recorded in failure() and the later steps do nothing;
// no exception leaves the session. finish() closes and deletes the working
// copy, whatever ended the search; the destructor runs it too.
class SearchSession final
{
public:
    SearchSession(std::filesystem::path dataFile, std::filesystem::path workFile);
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // At start-up: removes a working copy that a crashed run left at workFile.
    static void removeStaleCopy(const std::filesystem::path& workFile) noexcept;
    // Deletes whatever working copy of this program is at workFile (closing).
    static void deleteCopy(const std::filesystem::path& workFile) noexcept;

    // Expands the data file into the working copy; false on failure (the
    // expansion's result code is in expandResult()).
    bool expand() noexcept;
    // Opens the copy that expand() wrote, for reading with the criteria.
    bool open(const SearchCriteria& criteria) noexcept;
    // Reads records until the end, a stop (keepGoing() false, or finish()
    // from inside a hook) or a failure; an exception from a hook ends the
    // search as a failure too, out of memory as OutOfMemory.
    void runRecordLoop(SearchLoopHooks& hooks) noexcept;
    // Closes and deletes the working copy; running it again does nothing.
    void finish() noexcept;

    SearchFailure failure() const { return m_failure; }
    std::int32_t expandResult() const { return m_expandResult; }
    // ISPs listed so far; 0 before the loop.
    std::int32_t ispCount() const { return m_run ? m_run->ispCount() : 0; }
    std::int32_t rowNumber() const { return m_run ? m_run->rowNumber() : 0; }
    // Lines of the working copy passed over as far too long to be records.
    std::int64_t skippedLineCount() const { return m_run ? m_run->skippedLineCount() : 0; }

private:
    void fail(SearchFailure failure) noexcept;

    std::filesystem::path m_dataFile;
    std::filesystem::path m_workFile;
    std::optional<SearchRun> m_run;
    std::int32_t m_expandResult = 0;
    SearchFailure m_failure = SearchFailure::None;
    bool m_expanded = false;
    bool m_finished = false;
};

} // namespace kumoroku
