#pragma once

#include "data/IspRecord.h"
#include "search/CallCharge.h"
#include "search/RecordFilter.h"
#include "search/ResultRow.h"
#include "search/SearchCriteria.h"

#include <cstdint>
#include <optional>

namespace kumoroku {

// The rows of one search's listed records: the sixteen texts, the monthly
// estimate when hours are asked for, and its total with the telephone
// charges when those are.
class ListedRowFormatter final
{
public:
    explicit ListedRowFormatter(const SearchCriteria& criteria);

    // listed has just been accepted by filter.
    void format(const IspRecord& listed, const RecordFilter& filter, ResultRow& row) const
    {
        format(listed, filter.monthlyAmount(), row);
    }
    void format(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row) const;
    // The estimate, the total and their bill alone; the sixteen stay as they are.
    void formatEstimate(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row) const;

private:
    std::optional<std::int32_t> m_minutes;
    std::optional<CallCharge> m_calls;
};

// A record the filter has just listed, as the search hands it on: a writer
// that knows how writes its row straight from the record; anything else asks
// for the row, formatted once into the scratch row when first asked for.
class ListedRow final
{
public:
    ListedRow(const ListedRowFormatter& formatter, const IspRecord& record,
        std::int32_t monthlyAmount, ResultRow& scratch)
        : m_formatter(formatter)
        , m_record(record)
        , m_monthlyAmount(monthlyAmount)
        , m_scratch(scratch)
    {
    }
    ListedRow(const ListedRow&) = delete;
    ListedRow& operator=(const ListedRow&) = delete;

    const IspRecord& record() const { return m_record; }
    std::int32_t monthlyAmount() const { return m_monthlyAmount; }

    const ResultRow& row() const
    {
        if (!m_formatted) {
            m_formatter.format(m_record, m_monthlyAmount, m_scratch);
            m_formatted = m_estimated = true;
        }
        return m_scratch;
    }
    // A row whose estimate, total and bill are set; the sixteen may not be.
    const ResultRow& estimate() const
    {
        if (!m_estimated) {
            m_formatter.formatEstimate(m_record, m_monthlyAmount, m_scratch);
            m_estimated = true;
        }
        return m_scratch;
    }

private:
    const ListedRowFormatter& m_formatter;
    const IspRecord& m_record;
    std::int32_t m_monthlyAmount;
    ResultRow& m_scratch;
    mutable bool m_formatted = false;
    mutable bool m_estimated = false;
};

} // namespace kumoroku
