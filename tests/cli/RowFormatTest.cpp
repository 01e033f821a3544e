/*
 * Checks how result rows are written as TSV, CSV, JSON and an aligned text table, along with the
 * cell widths and the UTF-8 encoding beneath them. Most tests build rows with rowOf(), append to a
 * string and compare it whole, so each separator, escape and line ending is fixed. The table test
 * instead measures where columns begin, in terminal cells.
 */
#include "cli/RowFormat.h"

#include "cli/CellWidth.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace kumoroku::cli {
namespace {

// Fills the columns from the left and leaves the rest empty; at() throws if a test passes more
// texts than a row has columns.
ResultRow rowOf(std::initializer_list<std::u16string> texts)
{
    ResultRow row;
    std::size_t i = 0;
    for (const auto& text : texts)
        row.columns.at(i++) = text;
    return row;
}

// A separator at the very end adds no empty part, so "a\nb\n" splits into two.
std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

TEST(CliCellWidth, CountsWideCharactersAsTwoCells)
{
    struct Case
    {
        char32_t c;
        int width;
    };
    const Case cases[] = {
        { U'A', 1 },
        { U'\u00E9', 1 },
        { U'ｱ', 1 }, // half-width katakana
        { U'ﾞ', 1 },
        { U'ア', 2 },
        { U'あ', 2 },
        { U'漢', 2 },
        { U'\u3000', 2 },
        { U'Ａ', 2 },
        { U'｢', 1 },
        { U'￥', 2 },
        { U'○', 1 }, // ambiguous: narrow
        { U'\u3099', 0 },
        { U'\U00020B9F', 2 },
        { U'\uAC00', 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cellWidth(c.c), c.width) << std::hex << static_cast<unsigned>(c.c);
    // Three letters and three half-width katakana, one cell each.
    EXPECT_EQ(textWidth(u"ABCﾈｯﾄ"), 6U);
    // Six wide characters make 12 cells, and the surrogate pair counts once as a wide character,
    // which makes 14.
    EXPECT_EQ(textWidth(u"ＡＢＣネット\U00020B9F"), 14U);
}

TEST(CliUtf8, EncodesPairsAndReplacesLoneSurrogates)
{
    std::string out;
    appendUtf8(out, u"a\u00E9\u3042\U0001F600");
    EXPECT_EQ(out, "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    out.clear();
    const char16_t lone[] = { u'x', 0xD800, u'y', 0xDC00 };
    appendUtf8(out, std::u16string_view(lone, 4));
    EXPECT_EQ(out, "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

// The backslash is doubled as well, so that an escaped tab cannot be confused with a typed
// backslash and t. Sixteen columns always give 15 tabs, even in an empty row.
TEST(CliTsv, KeepsTextsAndEscapesWhatWouldBreakTheLine)
{
    std::string out;
    appendTsvRow(out, rowOf({ u"ABCﾈｯ\\ﾄ", u"      0円", u"固定", u"a\tb", u"c\r\nd" }));
    appendTsvRow(out, ResultRow {});
    EXPECT_EQ(out,
        "ABCﾈｯ\\\\ﾄ\t      0円\t固定\ta\\tb\tc\\r\\nd\t\t\t\t\t\t\t\t\t\t\t\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n");
}

// A comma, quote or line break puts a field in quotes, with inner quotes doubled; a leading blank
// or a backslash does not.
TEST(CliCsv, HeaderAndQuotingFollowRfc4180)
{
    std::string out;
    appendCsvHeader(out);
    EXPECT_EQ(out,
        "プロバイダー名,入会金,区分,料金(月あたり),料金,,基本時間,従量課金,アナログ,ISDN1,ISDN2,"
        "ホームページ容量,CGI,支払方法,備考,URL\r\n");

    out.clear();
    appendCsvRow(out, rowOf({ u" 64", u"a,b", u"say \"hi\"", u"two\nlines", u"\\" }));
    EXPECT_EQ(out, " 64,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\\,,,,,,,,,,,\r\n");
}

// The flag given to appendJsonRow() marks the first row, which has no separator before it. The one
// given to appendJsonClose() says that no row was written, which yields "[]" on a single line.
TEST(CliJson, WritesAnArrayOfObjectsKeyedByColumnName)
{
    std::string empty;
    appendJsonOpen(empty);
    appendJsonClose(empty, true);
    EXPECT_EQ(empty, "[]\n");

    ResultRow first = rowOf({ u"A\"\\\u0001\n", u"      0円" });
    first.columns[15] = u"http://a.example/";
    std::string out;
    appendJsonOpen(out);
    appendJsonRow(out, first, true);
    appendJsonRow(out, ResultRow {}, false);
    appendJsonClose(out, false);

    EXPECT_EQ(out,
        "[\n"
        R"({"Name":"A\"\\\u0001\n","JoinFeeText":"      0円","PlanTypeText":"","MonthlyFeeText":"",)"
        R"("FeeText":"","PeriodText":"","BaseHoursText":"","MeterText":"","AnalogText":"",)"
        R"("Isdn1Text":"","Isdn2Text":"","HomepageText":"","CgiText":"","PaymentText":"",)"
        R"("Remarks":"","Url":"http://a.example/"},)"
        "\n"
        R"({"Name":"","JoinFeeText":"","PlanTypeText":"","MonthlyFeeText":"","FeeText":"",)"
        R"("PeriodText":"","BaseHoursText":"","MeterText":"","AnalogText":"","Isdn1Text":"",)"
        R"("Isdn2Text":"","HomepageText":"","CgiText":"","PaymentText":"","Remarks":"","Url":""})"
        "\n]\n");
}

// Every line of the table must put each column at the same cell offset.
TEST(CliTable, AlignsColumnsInTerminalCells)
{
    const std::vector<ResultRow> rows {
        rowOf({ u"ＡＢＣネット", u"      0円", u"固定" }),
        rowOf({ u"ABCﾈｯﾄ", u"   3000円", u"従量" }),
        rowOf({ u"x\ty", u"12345678", u"他" }),
    };
    const std::string table = formatTable(rows);
    const std::vector<std::string> lines = split(table, '\n');
    // Header, rule and three rows.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_TRUE(lines[0].starts_with("プロバイダー名"));
    // The header's seven wide characters take 14 cells, more than any name below, so they set the
    // column's width.
    EXPECT_TRUE(lines[1].starts_with("--------------  "));
    EXPECT_NE(lines[4].find("x\\ty"), std::string::npos);

    // Gives the cell at which a text begins, since byte offsets differ between narrow and wide
    // characters. If the text is missing, the width of the whole line comes back.
    const auto offsetOf = [](const std::string& line, const std::string& text) {
        const std::string before = line.substr(0, line.find(text));
        std::u16string wide;
        // The lines are UTF-8 made by appendUtf8; decode just enough for widths.
        for (std::size_t i = 0; i < before.size();) {
            const auto byte = static_cast<unsigned char>(before[i]);
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            // Strips the length marker from the lead byte: for E5 8C BA the mask is 0x0F, leaving
            // 5, and the loop adds six bits per byte to reach U+533A.
            char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(before[i + k]) & 0x3F);
            // One UTF-16 unit per character, so the rows above must stay within the Basic
            // Multilingual Plane.
            wide += static_cast<char16_t>(c);
            i += length;
        }
        return textWidth(wide);
    };
    const std::size_t column2 = offsetOf(lines[0], "区分");
    EXPECT_EQ(offsetOf(lines[2], "固定"), column2);
    EXPECT_EQ(offsetOf(lines[3], "従量"), column2);
    EXPECT_EQ(offsetOf(lines[4], "他"), column2);
    // The amount is searched with its leading blanks, because they belong to the cell and mark
    // where the column begins.
    EXPECT_EQ(offsetOf(lines[3], "   3000円"), offsetOf(lines[0], "入会金"));
}

} // namespace
} // namespace kumoroku::cli
