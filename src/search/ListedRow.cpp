/*
 * Turns a record into the texts of its result row. The estimate's part can be made on its own: it
 * prices the plan into row.bill first and takes both the estimate and the total from that bill.
 */
#include "search/ListedRow.h"

#include "search/MonthlyEstimate.h"

namespace kumoroku {

ListedRowFormatter::ListedRowFormatter(const SearchCriteria& criteria)
    : m_minutes(criteria.EstimateMinutes)
{
    // Calls only add to an estimate, so without minutes they are left out.
    if (m_minutes && criteria.Calls)
        m_calls.emplace(criteria.AreaKey, *criteria.Calls);
}

void ListedRowFormatter::format(
    const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row) const
{
    formatResultRow(listed, monthlyAmount, row);
    formatEstimate(listed, monthlyAmount, row);
}

void ListedRowFormatter::formatEstimate(
    const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row) const
{
    // The row may still hold the total of an earlier record.
    row.totalWithCalls.clear();
    if (!m_minutes) {
        row.estimate.clear();
        return;
    }
    row.bill.Fees = planFeesOf(listed, monthlyAmount);
    row.bill.Access = m_calls ? m_calls->accessOf(listed.AccessPoints) : CallAccess::Unpriced;
    row.estimate = monthlyAmountText(monthlyEstimate(row.bill.Fees, *m_minutes));
    if (m_calls)
        row.totalWithCalls = monthlyAmountText(
            totalWithCalls(row.bill, *m_calls, *m_minutes, m_calls->inputs().NightMinutes));
}

} // namespace kumoroku
