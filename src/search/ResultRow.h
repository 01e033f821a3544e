#pragma once

#include "data/IspRecord.h"
#include "search/CallCharge.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kumoroku {

// The sixteen texts of one row of the result list, in column order.
struct ResultRow
{
    static constexpr int ColumnCount = 16;
    std::array<std::u16string, ColumnCount> columns;
    // Beyond the sixteen: the monthly estimate at the hours the user gave
    // (see MonthlyEstimate.h); empty when no hours were given.
    std::u16string estimate;
    // After it: the estimate with the month's telephone charges (see
    // CallCharge.h); empty when they were not asked for.
    std::u16string totalWithCalls;
    // What the estimate and the total were worked out from, to work them out
    // at other hours; set with the estimate.
    PlanBill bill;
};

// The texts of a row by column: the sixteen, then the estimate, then the
// total with the calls.
inline constexpr std::size_t kRowTexts = ResultRow::ColumnCount + 2;

// The estimate's column, after the sixteen, with its header and its name in
// machine-readable output.
inline constexpr int kEstimateColumn = ResultRow::ColumnCount;
inline constexpr std::u16string_view kEstimateHeader = u"月額目安";
inline constexpr std::string_view kEstimateName = "MonthlyEstimate";
inline constexpr int kTotalColumn = kEstimateColumn + 1;
inline constexpr std::u16string_view kTotalHeader = u"電話代込み";
inline constexpr std::string_view kTotalName = "TotalWithCalls";

// Inline: the writers ask for every text of every row.
inline const std::u16string& rowText(const ResultRow& row, std::size_t column)
{
    if (column < row.columns.size())
        return row.columns[column];
    return column == kEstimateColumn ? row.estimate : row.totalWithCalls;
}

inline std::u16string& rowText(ResultRow& row, std::size_t column)
{
    return const_cast<std::u16string&>(rowText(std::as_const(row), column));
}

// Header texts of the result list's columns.
inline constexpr std::array<std::u16string_view, ResultRow::ColumnCount> kColumnHeaders {
    u"プロバイダー名",
    u"入会金",
    u"区分",
    u"料金(月あたり)",
    u"料金",
    u"",
    u"基本時間",
    u"従量課金",
    u"アナログ",
    u"ISDN1",
    u"ISDN2",
    u"ホームページ容量",
    u"CGI",
    u"支払方法",
    u"備考",
    u"URL",
};

// Names of the columns, for machine-readable output.
inline constexpr std::array<std::string_view, ResultRow::ColumnCount> kColumnNames {
    "Name",
    "JoinFeeText",
    "PlanTypeText",
    "MonthlyFeeText",
    "FeeText",
    "PeriodText",
    "BaseHoursText",
    "MeterText",
    "AnalogText",
    "Isdn1Text",
    "Isdn2Text",
    "HomepageText",
    "CgiText",
    "PaymentText",
    "Remarks",
    "Url",
};

// True when the metered charge column shows the plan's charge as one per
// call ("300円/回"), which no time online prices.
bool showsChargePerCall(const IspRecord& listed);

// Formats a listed record (Name already in half-width form) with the monthly
// amount that the filter computed.
ResultRow formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount);
// The same into an existing row, reusing its texts' storage: a search formats
// every listed record into one row.
void formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row);

// A number as an amount of the given width: blanks, the digits and 円, or the
// bare digits when they do not fit; such texts sort by value.
std::u16string amountText(std::int64_t value, std::size_t width);

} // namespace kumoroku
