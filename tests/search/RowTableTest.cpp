#include "search/RowTable.h"

#include "platform/text/JapaneseText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku {
namespace {

using ::testing::ElementsAre;

ResultRow rowOf(std::u16string name, std::u16string monthly, std::u16string estimate)
{
    ResultRow row;
    row.columns[0] = std::move(name);
    row.columns[3] = std::move(monthly);
    row.estimate = std::move(estimate);
    return row;
}

// Every row of the table in its order.
std::vector<ResultRow> rowsOf(const RowTable& table)
{
    std::vector<ResultRow> rows(table.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        table.copyRow(i, rows[i]);
    return rows;
}

// Each row as its name, for the order; the other texts are checked whole.
std::vector<std::string> sortedNames(const std::vector<ResultRow>& rows, int column,
    bool descending, std::vector<ResultRow>* written = nullptr)
{
    RowTable table;
    for (const ResultRow& row : rows)
        table.append(row);
    const std::vector<std::uint32_t> origin
        = table.sort(static_cast<std::size_t>(column), descending);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
        names.push_back(text::toUtf8(table.text(i, 0)));
        // The origin names where each row was before the sort.
        EXPECT_EQ(table.text(i, 0), rows[origin[i]].columns[0]);
    }
    if (written != nullptr)
        *written = rowsOf(table);
    return names;
}

// The rows as the window's list sorts them, by code units: padded amounts by
// value (a blank before a digit), then "-", then an amount too wide to be
// padded; equal rows in the order they came, also in a descending sort.
TEST(RowTable, SortsOnceStablyAsTheWindowsListDoes)
{
    const std::vector<ResultRow> rows {
        rowOf(u"a", u" 2000円", u"   8000円"),
        rowOf(u"b", u"-", u"-"),
        rowOf(u"c", u"  750円", u"  12000円"),
        rowOf(u"d", u" 2000円", u"12345678"),
        rowOf(u"e", u"-", u"-"),
        rowOf(u"f", u" 9800円", u"    750円"),
    };
    EXPECT_THAT(
        sortedNames(rows, kEstimateColumn, false), ElementsAre("f", "a", "c", "b", "e", "d"));
    EXPECT_THAT(
        sortedNames(rows, kEstimateColumn, true), ElementsAre("d", "b", "e", "c", "a", "f"));
    EXPECT_THAT(sortedNames(rows, 3, false), ElementsAre("c", "a", "d", "f", "b", "e"));
    EXPECT_THAT(sortedNames(rows, 3, true), ElementsAre("b", "e", "f", "a", "d", "c"));
    // Names by code unit: ASCII, then kana, then half-width kana.
    const std::vector<ResultRow> names {
        rowOf(u"ｿﾉ他", u"", u""),
        rowOf(u"その他", u"", u""),
        rowOf(u"Zﾈｯﾄ", u"", u""),
        rowOf(u"ABC", u"", u""),
    };
    EXPECT_THAT(sortedNames(names, 0, false), ElementsAre("ABC", "Zﾈｯﾄ", "その他", "ｿﾉ他"));
}

// Every text of a row comes back as it went in, also texts longer than the
// storage's chunks and empty ones.
TEST(RowTable, GivesBackEveryTextOfEveryRow)
{
    std::vector<ResultRow> rows(3);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < ResultRow::ColumnCount; ++c)
            rows[r].columns[c] = std::u16string(c % 3, u'x') + char16_t(u'0' + r);
        rows[r].estimate = std::u16string(1, char16_t(u'2' - r));
    }
    rows[1].columns[14] = std::u16string(200000, u'長');
    rows[2].columns[7].clear();

    std::vector<ResultRow> written;
    EXPECT_THAT(sortedNames(rows, kEstimateColumn, false, &written), ElementsAre("2", "1", "0"));
    ASSERT_EQ(written.size(), 3U);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(written[r].columns, rows[2 - r].columns) << r;
        EXPECT_EQ(written[r].estimate, rows[2 - r].estimate) << r;
    }
    // A column past the estimate leaves the order, and clear() the rows.
    RowTable table;
    for (const ResultRow& row : rows)
        table.append(row);
    table.sort(RowTable::kTexts, true);
    EXPECT_EQ(rowsOf(table)[0].columns, rows[0].columns);
    EXPECT_TRUE(table.text(0, RowTable::kTexts).empty());
    table.clear();
    EXPECT_EQ(table.size(), 0U);
}

// Rows packed on other threads come back whole (their bills too) and sorted
// as added ones do, however the bytes are cut into runs, empty texts and an empty row too.
TEST(RowTable, TakesPackedRowsInRunsCutAnywhere)
{
    std::vector<ResultRow> rows {
        rowOf(u"b", u" 2000円", u"-"),
        ResultRow {},
        rowOf(u"a", u"  750円", u"   8000円"),
    };
    rows[2].columns[15] = u"http://a.example/";
    rows[2].bill.Fees.MonthlyAmount = -1234;
    rows[2].bill.Fees.Meter = MeteredCharge { 10, 3 };
    rows[2].bill.Access = CallAccess::Local;
    // A row too long for one-unit ends.
    rows[0].columns[14] = std::u16string(70000, u'長');
    std::string packed;
    for (const ResultRow& row : rows)
        RowTable::pack(packed, row);
    std::vector<ResultRow> want;
    const std::vector<std::string> names = sortedNames(rows, 0, false, &want);
    for (std::size_t cut = 0; cut <= packed.size(); cut += cut < 400 ? 3 : 4099) {
        RowTable table;
        table.appendPacked(std::string_view(packed).substr(0, cut));
        table.appendPacked({});
        table.appendPacked(std::string_view(packed).substr(cut));
        ASSERT_EQ(table.size(), rows.size()) << cut;
        table.sort(0, false);
        const std::vector<ResultRow> got = rowsOf(table);
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].columns, want[i].columns) << cut;
            EXPECT_EQ(got[i].estimate, want[i].estimate) << cut;
            EXPECT_EQ(got[i].bill.Fees.MonthlyAmount, want[i].bill.Fees.MonthlyAmount) << cut;
            EXPECT_EQ(got[i].bill.Fees.Meter.has_value(), want[i].bill.Fees.Meter.has_value());
            EXPECT_EQ(got[i].bill.Access, want[i].bill.Access) << cut;
        }
    }
    EXPECT_THAT(names, ElementsAre("", "a", "b"));
}

// Texts of every kind (ASCII, half-width kana, other UTF-16, empty, and what
// hostile data holds: NUL, ESC, a bidirectional override, lone and paired
// surrogates) over far more values than a column's dictionary takes: each
// comes back as it went in, and the sort orders them by code units as a
// plain comparison does, wherever each text is kept.
TEST(RowTable, KeepsAndSortsManyDifferentTextsOfEveryKind)
{
    using namespace std::string_view_literals;
    constexpr std::u16string_view alphabet
        = u" -0159AZaz\u007f\uff61\uff9f\uff60\uffa0円あ長\u0080\0\x1b\u202e\xd800\xdc00\xffff"sv;
    std::mt19937 random(22);
    const auto textOf = [&](std::size_t length) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[random() % alphabet.size()];
        return text;
    };
    std::vector<ResultRow> rows(20000);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Column 0 of ever new texts, 1 of a few hundred, 2 of runs of one.
        rows[r].columns[0] = textOf(random() % 6);
        rows[r].columns[1] = u"x" + std::u16string(random() % 300, u'円');
        rows[r].columns[2] = r % 5000 < 2500 ? u"ｱ" : u"ア";
        rows[r].estimate = textOf(random() % 3);
        rows[r].bill.Fees.PlanType = static_cast<std::int32_t>(r % 4);
        rows[r].bill.Fees.MonthlyAmount = -static_cast<std::int32_t>(r);
        rows[r].bill.Fees.IncludedMinutes = std::numeric_limits<std::int64_t>::min() + r;
        if (r % 3 != 0)
            rows[r].bill.Fees.Meter = MeteredCharge { std::numeric_limits<std::int64_t>::max(),
                static_cast<std::int64_t>(r) };
        rows[r].bill.Access = static_cast<CallAccess>(r % 3);
    }
    for (const std::size_t column : { std::size_t { 0 }, std::size_t { 1 }, std::size_t { 2 },
             std::size_t { kEstimateColumn } }) {
        for (const bool descending : { false, true }) {
            std::vector<std::uint32_t> want(rows.size());
            std::iota(want.begin(), want.end(), std::uint32_t { 0 });
            std::stable_sort(want.begin(), want.end(), [&](std::uint32_t a, std::uint32_t b) {
                const std::u16string& left = rowText(rows[a], column);
                const std::u16string& right = rowText(rows[b], column);
                return descending ? right < left : left < right;
            });
            RowTable table;
            for (const ResultRow& row : rows)
                table.append(row);
            ASSERT_EQ(table.sort(column, descending), want) << column << descending;
            const std::vector<ResultRow> got = rowsOf(table);
            for (std::size_t i = 0; i < got.size(); ++i) {
                const ResultRow& row = rows[want[i]];
                ASSERT_EQ(got[i].columns, row.columns) << i;
                ASSERT_EQ(got[i].estimate, row.estimate) << i;
                ASSERT_EQ(table.text(i, column), rowText(row, column)) << i;
                ASSERT_EQ(got[i].bill.Fees.MonthlyAmount, row.bill.Fees.MonthlyAmount) << i;
                ASSERT_EQ(got[i].bill.Fees.IncludedMinutes, row.bill.Fees.IncludedMinutes) << i;
                ASSERT_EQ(got[i].bill.Fees.Meter.has_value(), row.bill.Fees.Meter.has_value());
                if (row.bill.Fees.Meter) {
                    ASSERT_EQ(got[i].bill.Fees.Meter->yen, row.bill.Fees.Meter->yen);
                    ASSERT_EQ(
                        got[i].bill.Fees.Meter->unitMinutes, row.bill.Fees.Meter->unitMinutes);
                }
                ASSERT_EQ(table.bill(i).Access, row.bill.Access) << i;
                ASSERT_EQ(table.bill(i).Fees.PlanType, row.bill.Fees.PlanType) << i;
            }
        }
    }
}

} // namespace
} // namespace kumoroku
