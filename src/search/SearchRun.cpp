#include "search/SearchRun.h"

#include "search/MonthlyEstimate.h"

namespace kumoroku {

namespace {

// Above kRecordsPerReport, so that the first record already brings a report.
constexpr std::int32_t kRecordCounterStart = 50;

} // namespace

ListedRowFormatter::ListedRowFormatter(const SearchCriteria& criteria)
    : m_minutes(criteria.EstimateMinutes)
{
    if (m_minutes && criteria.Calls)
        m_calls.emplace(criteria.AreaKey, *criteria.Calls);
}

void ListedRowFormatter::format(
    const IspRecord& listed, const RecordFilter& filter, ResultRow& row) const
{
    formatResultRow(listed, filter.monthlyAmount(), row);
    row.totalWithCalls.clear();
    if (!m_minutes) {
        row.estimate.clear();
        return;
    }
    row.bill.Fees = planFeesOf(listed, filter.monthlyAmount());
    row.bill.Access = m_calls ? m_calls->accessOf(listed.AccessPoints) : CallAccess::Unpriced;
    row.estimate = monthlyAmountText(monthlyEstimate(row.bill.Fees, *m_minutes));
    if (m_calls)
        row.totalWithCalls = monthlyAmountText(
            totalWithCalls(row.bill, *m_calls, *m_minutes, m_calls->inputs().NightMinutes));
}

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

        m_rows.format(record, m_filter, row);
        countListedRow(record.Name, m_filter.listedBefore(), m_rowNumber, m_ispCount);
        hooks.rowListed(row, m_rowNumber, m_ispCount);
        m_filter.remember(record);
    }
}

void SearchRun::close()
{
    m_reader.close();
}

} // namespace kumoroku
