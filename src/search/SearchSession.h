#pragma once

#include "data/WorkingCopy.h"
#include "search/ParallelSearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchFailure.h"
#include "search/SearchRun.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kumoroku {

// Both programs call this at start: past a file size limit the copy's write
// then fails with kExpandWriteFailed and the copy is removed, instead of the
// process being killed with its partial copy left behind.
void ignoreFileSizeSignal() noexcept;

// Where a whole search (SearchSession::run) puts its rows. The sequential
// engine hands them over one by one (the hooks); the parallel one as bytes
// that rowEncoder() made, whole rows in order, and only to an output that
// has an encoder.
class SearchOutput : public SearchLoopHooks
{
public:
    // Empty: the rows must come one by one, on one thread.
    virtual ParallelSearch::RowEncoder rowEncoder() const { return {}; }
    // Encoded rows; false stops the search.
    virtual bool writeRows(std::string_view rows) = 0;
};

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
    // Deletes a working copy of this program at workFile that no running
    // search claims (closing).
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

    // The whole search where no event points are needed between the steps:
    // the session picks the engine. On one thread, or for an output without
    // an encoder, the steps above through the working copy; else the data
    // file streams through the parallel engine on `threads` threads (0: one
    // for each processor), in chunks of chunkBytes (0: the engine's);
    // streamOnOneThread takes that engine for one thread too (to measure it).
    // Ends finished; the counts and failure() as above.
    void run(const SearchCriteria& criteria, SearchOutput& output, unsigned threads,
        std::size_t chunkBytes = 0, bool streamOnOneThread = false) noexcept;
    // What the system said when no search thread could be started.
    const std::string& failureDetail() const { return m_failureDetail; }

    SearchFailure failure() const { return m_failure; }
    std::int32_t expandResult() const { return m_expandResult; }
    // ISPs listed so far; 0 before the loop.
    std::int32_t ispCount() const;
    std::int32_t rowNumber() const;
    // Lines of the data passed over as far too long to be records.
    std::int64_t skippedLineCount() const;

private:
    void fail(SearchFailure failure) noexcept;
    void runStreaming(const SearchCriteria& criteria, ParallelSearch::RowEncoder encoder,
        SearchOutput& output, ParallelSearch::Options options) noexcept;

    std::filesystem::path m_dataFile;
    WorkingCopy m_copy;
    std::optional<SearchRun> m_run;
    std::optional<ParallelSearch::Outcome> m_streamed; // the parallel engine's counts
    std::string m_failureDetail;
    std::int32_t m_expandResult = 0;
    SearchFailure m_failure = SearchFailure::None;
    bool m_expanded = false;
    bool m_finished = false;
};

} // namespace kumoroku
