/*
 * Checks how rows are written for spreadsheets, as CSV and as TSV. Each cell is written as a row
 * of its own in both dialects and compared with the expected text. What goes before the first row
 * is checked apart, since appendRow() writes rows only.
 */
#include "search/RowWriter.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

std::string exported(RowDialect dialect, std::vector<std::u16string_view> cells)
{
    std::string out;
    appendRow(out, dialect, cells);
    return out;
}

struct CellCase
{
    const char* label;
    std::u16string_view cell;
    // Both expected texts leave out the line end, which the test adds.
    const char* csv;
    const char* tsv;
};

class SpreadsheetCellTest : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(SpreadsheetCellTest, writesTheCellAsASpreadsheetReadsIt)
{
    const CellCase& c = GetParam();
    EXPECT_EQ(exported(RowDialect::SpreadsheetCsv, { c.cell }), std::string(c.csv) + "\r\n");
    EXPECT_EQ(exported(RowDialect::SpreadsheetTsv, { c.cell }), std::string(c.tsv) + "\r\n");
}

// Quotes go round a cell that holds the dialect's own separator, a quote or a line break, so a
// comma matters in CSV only. A cell that begins like a formula also gets an apostrophe, or the
// spreadsheet would compute it. Signed numbers such as -5 and a lone minus stay as they are, but
// "-." is no number and is treated like a formula.
const CellCase kCells[] = {
    { "Plain", u"ABCﾈｯﾄ", "ABCﾈｯﾄ", "ABCﾈｯﾄ" },
    { "PaddedAmount", u"   4000円", "   4000円", "   4000円" },
    { "Comma", u"a,b", "\"a,b\"", "a,b" },
    { "Tab", u"a\tb", "a\tb", "\"a\tb\"" },
    { "Quote", u"say \"hi\"", "\"say \"\"hi\"\"\"", "\"say \"\"hi\"\"\"" },
    { "LineBreak", u"a\r\nb", "\"a\r\nb\"", "\"a\r\nb\"" },
    { "Formula", u"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\"", "\"'=HYPERLINK(\"\"x\"\")\"" },
    { "PlusFormula", u"+1+2", "\"'+1+2\"", "\"'+1+2\"" },
    { "MinusFormula", u"-A1", "\"'-A1\"", "\"'-A1\"" },
    { "AtFormula", u"@SUM(A1)", "\"'@SUM(A1)\"", "\"'@SUM(A1)\"" },
    { "LeadingTab", u"\t=1", "\"'\t=1\"", "\"'\t=1\"" },
    { "LeadingCr", u"\r=1", "\"'\r=1\"", "\"'\r=1\"" },
    { "NegativeNumber", u"-5", "-5", "-5" },
    { "SignedFraction", u"+2.5", "+2.5", "+2.5" },
    { "LoneMinus", u"-", "-", "-" },
    { "SignAndPoint", u"-.", "\"'-.\"", "\"'-.\"" },
    { "Empty", u"", "", "" },
};

INSTANTIATE_TEST_SUITE_P(Cells, SpreadsheetCellTest, ::testing::ValuesIn(kCells),
    [](const ::testing::TestParamInfo<CellCase>& testCase) { return testCase.param.label; });

TEST(SpreadsheetDialect, csvStartsWithAByteOrderMarkAndTsvWithNothing)
{
    EXPECT_EQ(rowsStart(RowDialect::SpreadsheetCsv), "\xEF\xBB\xBF");
    EXPECT_EQ(rowsStart(RowDialect::SpreadsheetTsv), "");
    // No byte order mark here: rowsStart() has to be written once, before the first row.
    EXPECT_EQ(exported(RowDialect::SpreadsheetCsv, { u"名前", u"URL" }), "名前,URL\r\n");
    EXPECT_EQ(exported(RowDialect::SpreadsheetTsv, { u"名前", u"URL" }), "名前\tURL\r\n");
}

} // namespace
} // namespace kumoroku
