#pragma once

#include "data/IspRecordReader.h"
#include "search/ListedRow.h"
#include "search/RecordFilter.h"
#include "search/SearchCriteria.h"

#include <cstdint>
#include <filesystem>

namespace kumoroku {

// What a front end does around the shared record loop.
class SearchLoopHooks
{
public:
    virtual ~SearchLoopHooks() = default;
    // Every 30 records, before the record is read; the first record already
    // brings one. The window moves its progress bar and processes events here.
    virtual void progressReport() { }
    // Asked before each record is read; false stops the search there.
    virtual bool keepGoing() { return true; }
    // A listed row, counted: rowNumber is its 1-based position in the list,
    // ispCount the ISPs listed so far. Valid for the call only.
    virtual void rowListed(const ListedRow& row, std::int32_t rowNumber, std::int32_t ispCount) = 0;
};

// The record loop of one search over an expanded working copy, shared by the
// window and the command line: read, filter, format, count. Progress, stop
// requests and adding rows are the front end's, through the hooks.
class SearchRun final
{
public:
    explicit SearchRun(const SearchCriteria& criteria);

    // Opens the working copy; false when it cannot be opened (the loop then
    // ends at once, as at the end of the file).
    bool open(const std::filesystem::path& workingCopy);
    // Opens the working copy through the descriptor that wrote it (see
    // IspRecordReader::openDescriptor).
    bool openDescriptor(int descriptor);

    // Reads records until the end of the working copy, a closed copy, or
    // keepGoing() answering false.
    void runRecordLoop(SearchLoopHooks& hooks);

    // Closing a closed run does nothing.
    void close();

    std::int32_t rowNumber() const { return m_rowNumber; }
    // The ISPs listed so far; 0 before the loop.
    std::int32_t ispCount() const { return m_ispCount; }
    // Lines of the working copy passed over as far too long to be records.
    std::int64_t skippedLineCount() const { return m_reader.skippedLineCount(); }

    static constexpr std::int32_t kRecordsPerReport = 30;

private:
    RecordFilter m_filter;
    ListedRowFormatter m_rows;
    IspRecordReader m_reader;
    std::int32_t m_ispCount = 0;
    std::int32_t m_rowNumber = 0;
};

} // namespace kumoroku
