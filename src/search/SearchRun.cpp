#include "search/SearchRun.h"

namespace kumoroku {

namespace {

// Above kRecordsPerReport, so that the first record already brings a report.
constexpr std::int32_t kRecordCounterStart = 50;

} // namespace

SearchRun::SearchRun(const SearchCriteria& criteria)
    : m_filter(criteria)
    , m_rows(criteria)
{
}

bool SearchRun::open(const std::filesystem::path& workingCopy)
{
    return m_reader.open(workingCopy);
}

bool SearchRun::openDescriptor(int descriptor)
{
    return m_reader.openDescriptor(descriptor);
}

void SearchRun::runRecordLoop(SearchLoopHooks& hooks)
{
    std::int32_t recordCounter = kRecordCounterStart;
    m_rowNumber = 0;
    m_ispCount = 0;
    // One record and one row for the whole loop: their texts keep their storage.
    IspRecord record;
    ResultRow row;

    // A closed reader is at its end, so a stop that closed the copy inside a
    // hook ends the loop here too.
    while (!m_reader.atEnd()) {
        if (++recordCounter >= kRecordsPerReport) {
            hooks.progressReport();
            recordCounter = 0;
        }
        if (!hooks.keepGoing())
            return;
        if (!m_reader.read(record))
            return;
        if (!m_filter.apply(record))
            continue;

        countListedRow(record.Name, m_filter.listedBefore(), m_rowNumber, m_ispCount);
        hooks.rowListed(
            ListedRow(m_rows, record, m_filter.monthlyAmount(), row), m_rowNumber, m_ispCount);
        m_filter.remember(record);
    }
}

void SearchRun::close()
{
    m_reader.close();
}

} // namespace kumoroku
