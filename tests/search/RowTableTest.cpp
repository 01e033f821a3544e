#include "cli/RowSorter.h"

#include "platform/text/JapaneseText.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::cli {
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

// Each row as its name, for the order; the other texts are checked whole.
std::vector<std::string> sortedNames(const std::vector<ResultRow>& rows, int column,
    bool descending, std::vector<ResultRow>* written = nullptr)
{
    RowSorter sorter(column, descending);
    for (const ResultRow& row : rows)
        sorter.add(row);
    std::vector<std::string> names;
    sorter.write([&](const ResultRow& row) {
        names.push_back(text::toUtf8(row.columns[0]));
        if (written != nullptr)
            written->push_back(row);
    });
    EXPECT_EQ(sorter.size(), 0U);
    return names;
}

// The rows as the window's list sorts them, by code units: padded amounts by
// value (a blank before a digit), then "-", then an amount too wide to be
// padded; equal rows in the order they came, also in a descending sort.
TEST(CliRowSorter, SortsOnceStablyAsTheWindowsListDoes)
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
TEST(CliRowSorter, GivesBackEveryTextOfEveryRow)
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
    // Written once: the sorter is empty afterwards.
    RowSorter empty(0, false);
    int calls = 0;
    empty.write([&](const ResultRow&) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Rows packed on other threads come back whole and sorted as added ones do,
// however the bytes are cut into runs, empty texts and an empty row too.
TEST(CliRowSorter, TakesPackedRowsInRunsCutAnywhere)
{
    std::vector<ResultRow> rows {
        rowOf(u"b", u" 2000円", u"-"),
        ResultRow {},
        rowOf(u"a", u"  750円", u"   8000円"),
    };
    rows[2].columns[15] = u"http://a.example/";
    std::string packed;
    for (const ResultRow& row : rows)
        RowSorter::pack(packed, row);
    std::vector<ResultRow> want;
    const std::vector<std::string> names = sortedNames(rows, 0, false, &want);
    for (std::size_t cut = 0; cut <= packed.size(); cut += 3) {
        RowSorter sorter(0, false);
        sorter.addPacked(std::string_view(packed).substr(0, cut));
        sorter.addPacked({});
        sorter.addPacked(std::string_view(packed).substr(cut));
        ASSERT_EQ(sorter.size(), rows.size()) << cut;
        std::vector<ResultRow> got;
        sorter.write([&](const ResultRow& row) { got.push_back(row); });
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].columns, want[i].columns) << cut;
            EXPECT_EQ(got[i].estimate, want[i].estimate) << cut;
        }
    }
    EXPECT_THAT(names, ElementsAre("", "a", "b"));
}

} // namespace
} // namespace kumoroku::cli
