#include "search/RowWriter.h"

#include "platform/text/CellWidth.h"
#include "platform/text/JapaneseText.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

ResultRow rowOf(std::initializer_list<std::u16string> texts)
{
    ResultRow row;
    std::size_t i = 0;
    for (const auto& text : texts)
        row.columns.at(i++) = text;
    return row;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

TEST(CellWidth, CountsWideCharactersAsTwoCells)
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
    // Beyond Japanese text: the marks of other scripts, pictographs drawn as
    // text, ideograph blocks of later Unicode versions.
    const Case otherScripts[] = {
        { U'\u05B4', 0 }, // Hebrew point
        { U'\u094D', 0 }, // Devanagari virama
        { U'\u20DD', 0 }, // enclosing circle
        { U'\U0001F321', 1 },
        { U'\U00018D00', 2 },
    };
    for (const auto& table : { std::span<const Case>(cases), std::span<const Case>(otherScripts) })
        for (const Case& c : table)
            EXPECT_EQ(text::cellWidth(c.c), c.width) << std::hex << static_cast<unsigned>(c.c);
    EXPECT_EQ(text::textWidth(u"ABCﾈｯﾄ"), 6U);
    EXPECT_EQ(text::textWidth(u"ＡＢＣネット\U00020B9F"), 14U);
}

TEST(CliUtf8, EncodesPairsAndReplacesLoneSurrogates)
{
    std::string out;
    text::appendUtf8(out, u"a\u00E9\u3042\U0001F600");
    EXPECT_EQ(out, "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
    out.clear();
    const char16_t lone[] = { u'x', 0xD800, u'y', 0xDC00 };
    text::appendUtf8(out, std::u16string_view(lone, 4));
    EXPECT_EQ(out, "x\xEF\xBF\xBDy\xEF\xBF\xBD");
}

TEST(CliTsv, KeepsTextsAndEscapesWhatWouldBreakTheLine)
{
    std::string out;
    appendRow(out, RowDialect::ScriptTsv,
        rowOf({ u"ABCﾈｯ\\ﾄ", u"      0円", u"固定", u"a\tb", u"c\r\nd", u"\x1B[2J\b\x7F\x01\x1F",
            u"\u0085\u202E" }));
    appendRow(out, RowDialect::ScriptTsv, ResultRow {});
    // C0 controls and DEL as \xHH, C1 and the bidi overrides as \uHHHH.
    EXPECT_EQ(out,
        "ABCﾈｯ\\\\ﾄ\t      0円\t固定\ta\\tb\tc\\r\\nd\t\\x1B[2J\\x08\\x7F\\x01\\x1F\t"
        "\\u0085\\u202E\t\t\t\t\t\t\t\t\t\n"
        "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n");
}

// A text that starts in ASCII is written eight units at a time up to its
// first unit that needs more than a byte or an escape: one such unit at every
// place of texts of every length up to five blocks gives what it gives alone.
TEST(CliTsv, AsciiRunsEndAtTheFirstOtherUnit)
{
    const auto tsv = [](std::u16string_view text) {
        std::string out;
        const std::u16string_view cells[] = { text };
        appendRow(out, RowDialect::ScriptTsv, cells);
        return out.substr(0, out.size() - 1);
    };
    for (const char16_t other :
        { u'\\', u'"', u'\x1F', u'\x7F', u'\x80', u'\u0085', u'ネ', u'\xD800' }) {
        const std::string alone = tsv(std::u16string_view(&other, 1));
        for (std::size_t length = 1; length <= 40; ++length) {
            for (std::size_t at = 0; at < length; ++at) {
                std::u16string text(length, u'a');
                text[at] = other;
                // The printable ASCII edges stay plain.
                text[0] = at == 0 ? other : u' ';
                const std::string expected = (at == 0 ? "" : " ")
                    + std::string(at == 0 ? 0 : at - 1, 'a') + alone
                    + std::string(length - at - 1, 'a');
                EXPECT_EQ(tsv(text), expected)
                    << "unit " << static_cast<int>(other) << " at " << at << " of " << length;
            }
        }
    }
    EXPECT_EQ(tsv(u" ~~~~~~~~~~~~~~~~ "), " ~~~~~~~~~~~~~~~~ ");
}

// One rule in every dialect: what a terminal or a viewer would act on never
// comes out raw; each format keeps only the TABs and line breaks it can hold.
TEST(RowWriter, NoDialectWritesARawControl)
{
    using namespace std::string_literals;
    const std::u16string cell = u"a\x1B[1m\a\0\x7F\u0085\u202E\u2066z"s;
    const std::string shown = "a\\x1B[1m\\x07\\x00\\x7F\\u0085\\u202E\\u2066z";
    const std::u16string_view cells[] = { cell, u"t\tr\rn\n" };
    const struct
    {
        RowDialect dialect;
        std::string written;
    } cases[] = {
        { RowDialect::SpreadsheetCsv, shown + ",\"t\tr\rn\n\"\r\n" },
        { RowDialect::SpreadsheetTsv, shown + "\t\"t\tr\rn\n\"\r\n" },
        { RowDialect::Csv, shown + ",\"t\tr\rn\n\"\r\n" },
        { RowDialect::ScriptTsv, shown + "\tt\\tr\\rn\\n\n" },
    };
    for (const auto& c : cases) {
        std::string out;
        appendRow(out, c.dialect, cells);
        EXPECT_EQ(out, c.written) << static_cast<int>(c.dialect);
    }
    std::string json;
    appendJsonRow(json, rowOf({ cell }), true);
    EXPECT_NE(
        json.find("\"a\\u001b[1m\\u0007\\u0000\\u007f\\u0085\\u202e\\u2066z\""), std::string::npos);
}

TEST(CliCsv, HeaderAndQuotingFollowRfc4180)
{
    std::string out;
    appendHeaderRow(out, RowDialect::Csv);
    EXPECT_EQ(out,
        "プロバイダー名,入会金,区分,料金(月あたり),料金,,基本時間,従量課金,アナログ,ISDN1,ISDN2,"
        "ホームページ容量,CGI,支払方法,備考,URL\r\n");

    out.clear();
    appendRow(out, RowDialect::Csv, rowOf({ u" 64", u"a,b", u"say \"hi\"", u"two\nlines", u"\\" }));
    EXPECT_EQ(out, " 64,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\\,,,,,,,,,,,\r\n");
}

// A row far longer than any usual one (a huge remark) is written whole and
// after what the buffer already holds, in every format, with escapes and
// quotes at its start and its end.
TEST(RowWriter, WritesHugeRowsAfterEarlierOutput)
{
    constexpr std::size_t kUnits = 1200;
    const std::u16string huge = u"\x1B" + std::u16string(kUnits, u'ネ') + u"\"\u202E";
    // Beside it, a run of C1 controls: the longest escape for every unit.
    const std::u16string controls(kUnits, u'\u0085');
    std::string ne;
    std::string escapes;
    for (std::size_t i = 0; i < kUnits; ++i) {
        ne += "ネ";
        escapes += "\\u0085";
    }
    const ResultRow row = rowOf({ huge, controls, huge });
    const std::string quoted = "\"\\x1B" + ne + "\"\"\\u202E\"";
    const struct
    {
        RowDialect dialect;
        std::string cell;
        char separator;
        std::string lineEnd;
    } cases[] = {
        { RowDialect::ScriptTsv, "\\x1B" + ne + "\"\\u202E", '\t', "\n" },
        { RowDialect::Csv, quoted, ',', "\r\n" },
        { RowDialect::SpreadsheetTsv, quoted, '\t', "\r\n" },
    };
    for (const auto& c : cases) {
        std::string out = "before\n";
        appendRow(out, c.dialect, row);
        const std::string expected = "before\n" + c.cell + c.separator + escapes + c.separator
            + c.cell + std::string(13, c.separator) + c.lineEnd;
        EXPECT_TRUE(out == expected) << static_cast<int>(c.dialect) << ": " << out.size()
                                     << " bytes, not " << expected.size();
    }
    std::string json = "[";
    appendJsonRow(json, row, true);
    const std::string cell = "\"\\u001b" + ne + "\\\"\\u202e\"";
    EXPECT_TRUE(json.starts_with("[\n{\"Name\":" + cell + ",\"JoinFeeText\":\"" + escapes
        + "\",\"PlanTypeText\":" + cell + ","));
    EXPECT_TRUE(json.ends_with(",\"Url\":\"\"}"));
}

// The script TSV written straight from a listed record is the line its row
// gives, for every kind of column and for hostile texts: controls, bidi
// overrides, backslashes, lone and paired surrogates, and texts long enough
// to spill out of the line's stack buffer, in one column or over several.
TEST(CliTsv, ARecordWrittenStraightIsTheLineOfItsRow)
{
    using namespace std::string_literals;
    const auto record = [](auto change) {
        IspRecord r;
        r.Name = u"ABCﾈｯﾄ";
        r.Url = u"http://abc.example/";
        r.PlanType = 2;
        r.JoinFee = 2000;
        r.Fee = 1800;
        r.PeriodMonths = 1;
        r.BaseHours = 20.0F;
        r.MeterYen = u"10";
        r.MeterMinutes = u"3";
        r.AnalogSpeed = u"33600";
        r.IsdnSpeeds = u"64/128";
        r.HomepageMB = 5;
        r.CgiFlag = 1;
        r.CardPay = u"1";
        r.BankPay = u"2";
        r.AccessPoints = u"03_";
        r.Remarks = u"備考";
        change(r);
        return r;
    };
    const std::u16string hostile
        = u"a\\b\t\x1B[2J\0\x7F\u0085\u202E\u2066\t\r\n\xD800z\xDFFF"s + u"\xD83D\xDE00";
    const std::vector<IspRecord> records {
        record([](IspRecord&) {}),
        record([&](IspRecord& r) {
            r.Name = hostile;
            r.Remarks = hostile;
            r.Url = hostile;
            r.AnalogSpeed = hostile;
            r.MeterYen = hostile;
            r.MeterMinutes = hostile;
        }),
        record([](IspRecord& r) {
            r.PlanType = 3;
            r.MeterYen = u"300";
            r.MeterMinutes = u"";
            r.HomepageMB = 999;
            r.CardPay = u"3";
            r.BankPay = u"3";
        }),
        record([](IspRecord& r) {
            r.PlanType = 1;
            r.JoinFee = -12;
            r.Fee = 123456789;
            r.PeriodMonths = 12;
            r.MeterYen = u"";
            r.HomepageMB = 123456;
            r.CardPay = u"";
            r.BankPay = u"";
            r.IsdnSpeeds = u"57.6";
        }),
        record([](IspRecord& r) {
            r.PlanType = 2;
            r.BaseHours = 1.5F;
            r.PeriodMonths = 3;
            r.MeterMinutes = u"1";
        }),
        record([](IspRecord& r) {
            r.BaseHours = -0.0F;
            r.PeriodMonths = -5;
        }),
        record([](IspRecord& r) { r.BaseHours = 12345.0F; }),
        record([](IspRecord& r) { r.PlanType = 7; }),
        // Beyond the stack buffer over several columns, and in one.
        record([](IspRecord& r) {
            r.Name = std::u16string(400, u'ネ');
            r.Remarks = std::u16string(400, u'\u0085');
            r.Url = std::u16string(400, u'\\');
        }),
        record([](IspRecord& r) { r.Remarks = std::u16string(5000, u'\x1B'); }),
        // Long texts that the stack buffer just holds, and the short cells
        // after them.
        record([](IspRecord& r) {
            r.Name = std::u16string(300, u'ネ');
            r.MeterYen = std::u16string(310, u'\x1B');
            r.AnalogSpeed = std::u16string(316, u'ネ');
        }),
    };

    SearchCriteria estimated;
    estimated.AreaKey = u"03_";
    estimated.EstimateMinutes = 40 * 60;
    estimated.Calls = CallChargeInputs {};
    const SearchCriteria listedOnly;
    const struct
    {
        const SearchCriteria& criteria;
        RowColumns columns;
    } cases[] = {
        { listedOnly, RowColumns::Listed },
        { estimated, RowColumns::WithEstimate },
        { estimated, RowColumns::WithTotal },
    };
    for (const auto& c : cases) {
        const ListedRowFormatter formatter(c.criteria);
        for (std::size_t i = 0; i < records.size(); ++i) {
            for (const std::int32_t amount : { 0, 1500, -3 }) {
                ResultRow scratch;
                const ListedRow listed(formatter, records[i], amount, scratch);
                std::string straight = "before\n";
                appendRow(straight, RowDialect::ScriptTsv, listed, c.columns);
                ResultRow other;
                const ListedRow viaRow(formatter, records[i], amount, other);
                std::string written = "before\n";
                appendRow(written, RowDialect::ScriptTsv, viaRow.row(), c.columns);
                EXPECT_TRUE(straight == written)
                    << "record " << i << ", amount " << amount << ", columns "
                    << static_cast<int>(c.columns) << ":\n"
                    << straight.substr(0, 400) << "\n"
                    << written.substr(0, 400);
            }
        }
    }
}

// A spreadsheet opening the file must not run a cell as a formula, but plain
// numbers and the "-" of a plan without a fee stay values.
TEST(CliCsv, GuardsCellsThatASpreadsheetWouldRun)
{
    struct Case
    {
        std::u16string cell;
        std::string written;
    };
    const Case cases[] = {
        { u"=1+2", "'=1+2" },
        { u"+A1", "'+A1" },
        { u"-A1", "'-A1" },
        { u"@SUM(A1)", "'@SUM(A1)" },
        { u"\t=1", "'\t=1" },
        { u"\r=1", "\"'\r=1\"" },
        { u"=HYPERLINK(\"x\",1)", "\"'=HYPERLINK(\"\"x\"\",1)\"" },
        { u"＝1", "'＝1" },
        { u"-", "-" },
        { u"+", "+" },
        { u"-5", "-5" },
        { u"+2.5", "+2.5" },
        { u"-.5", "-.5" },
        { u"-1,000", "\"'-1,000\"" },
        { u"-5-5", "'-5-5" },
        { u"      0円", "      0円" },
        { u"a=b", "a=b" },
    };
    for (const Case& c : cases) {
        std::string out;
        appendRow(out, RowDialect::Csv, rowOf({ c.cell }));
        EXPECT_EQ(out.substr(0, out.size() - 17), c.written) << text::toUtf8(c.cell);
    }
}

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

TEST(CliJson, ParsesBackToTheTextsWithARealParser)
{
    ResultRow hostile = rowOf({ std::u16string(u"\x1B[2J\0\x7F\u0085", 7), u"\"\\/\b\f\n\r\t",
        u"\u202Eabc", u"\U0001F600ネット", u"=1+2" });
    const char16_t lone[] = { u'x', 0xD800 };
    hostile.columns[15] = std::u16string(lone, 2);
    std::string out;
    appendJsonOpen(out);
    appendJsonRow(out, hostile, true);
    appendJsonRow(out, ResultRow {}, false);
    appendJsonClose(out, false);

    const nlohmann::json parsed = nlohmann::json::parse(out);
    ASSERT_TRUE(parsed.is_array());
    ASSERT_EQ(parsed.size(), 2U);
    for (std::size_t c = 0; c < ResultRow::ColumnCount; ++c) {
        const std::string name(kColumnNames[c]);
        EXPECT_EQ(parsed[0].at(name), text::toUtf8(hostile.columns[c])) << name;
        EXPECT_EQ(parsed[1].at(name), "") << name;
    }
    EXPECT_EQ(parsed[0].at("Url"), "x\uFFFD");
    EXPECT_EQ(nlohmann::json::parse("[]\n"), nlohmann::json::array());
}

// With hours given, the estimate is one more column after the sixteen; without
// them, every format writes exactly what it wrote before, whatever the row holds.
TEST(CliEstimateColumn, FollowsTheSixteenInEveryFormat)
{
    ResultRow row = rowOf({ u"ABCﾈｯﾄ", u"      0円" });
    row.columns[15] = u"http://abc.example/";
    row.estimate = u"   8000円";

    std::string tsv;
    appendRow(tsv, RowDialect::ScriptTsv, row, RowColumns::WithEstimate);
    const std::vector<std::string> fields = split(tsv, '\t');
    ASSERT_EQ(fields.size(), 17U) << tsv;
    EXPECT_EQ(fields[15], "http://abc.example/");
    EXPECT_EQ(fields[16], "   8000円\n");

    std::string csv;
    appendHeaderRow(csv, RowDialect::Csv, RowColumns::WithEstimate);
    appendRow(csv, RowDialect::Csv, row, RowColumns::WithEstimate);
    EXPECT_TRUE(csv.ends_with(",備考,URL,月額目安\r\n"
                              "ABCﾈｯﾄ,      0円,,,,,,,,,,,,,,http://abc.example/,   8000円\r\n"))
        << csv;

    std::string json;
    appendJsonOpen(json);
    appendJsonRow(json, row, true, RowColumns::WithEstimate);
    appendJsonClose(json, false);
    const nlohmann::json parsed = nlohmann::json::parse(json);
    ASSERT_EQ(parsed.size(), 1U);
    EXPECT_EQ(parsed[0].size(), 17U);
    EXPECT_EQ(parsed[0].at("MonthlyEstimate"), "   8000円");
    EXPECT_TRUE(json.ends_with(R"("Url":"http://abc.example/","MonthlyEstimate":"   8000円"})"
                               "\n]\n"))
        << json;

    TableBuilder table(testfiles::testFolder().string());
    table.showColumns(RowColumns::WithEstimate);
    table.add(row);
    row.estimate = u"-";
    table.add(row);
    const std::vector<std::string> lines = split(table.take(), '\n');
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_TRUE(lines[0].ends_with("URL                  月額目安")) << lines[0];
    EXPECT_TRUE(lines[1].ends_with("-------------------  ---------")) << lines[1];
    EXPECT_TRUE(lines[2].ends_with("http://abc.example/     8000円")) << lines[2];
    EXPECT_TRUE(lines[3].ends_with("http://abc.example/  -")) << lines[3];

    // A row holding an estimate, written without the column.
    row = rowOf({ u"ABCﾈｯﾄ", u"      0円" });
    row.estimate = u"   8000円";
    std::string unchanged;
    appendRow(unchanged, RowDialect::ScriptTsv, row);
    appendRow(unchanged, RowDialect::Csv, row);
    appendJsonRow(unchanged, row, true);
    appendHeaderRow(unchanged, RowDialect::Csv);
    std::string before;
    const ResultRow bare = rowOf({ u"ABCﾈｯﾄ", u"      0円" });
    appendRow(before, RowDialect::ScriptTsv, bare);
    appendRow(before, RowDialect::Csv, bare);
    appendJsonRow(before, bare, true);
    appendHeaderRow(before, RowDialect::Csv);
    EXPECT_EQ(unchanged, before);
    std::vector<ResultRow> rows { row };
    EXPECT_EQ(formatTable(rows), formatTable({ bare }));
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
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_TRUE(lines[0].starts_with("プロバイダー名"));
    EXPECT_TRUE(lines[1].starts_with("--------------  "));
    EXPECT_NE(lines[4].find("x\\ty"), std::string::npos);

    const auto offsetOf = [](const std::string& line, const std::string& text) {
        const std::string before = line.substr(0, line.find(text));
        std::u16string wide;
        // The lines are UTF-8 made by appendUtf8; decode just enough for widths.
        for (std::size_t i = 0; i < before.size();) {
            const auto byte = static_cast<unsigned char>(before[i]);
            const std::size_t length = byte < 0x80 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
            char32_t c = length == 1 ? byte : byte & (0x3F >> (length - 1));
            for (std::size_t k = 1; k < length; ++k)
                c = (c << 6) | (static_cast<unsigned char>(before[i + k]) & 0x3F);
            wide += static_cast<char16_t>(c);
            i += length;
        }
        return text::textWidth(wide);
    };
    const std::size_t column2 = offsetOf(lines[0], "区分");
    EXPECT_EQ(offsetOf(lines[2], "固定"), column2);
    EXPECT_EQ(offsetOf(lines[3], "従量"), column2);
    EXPECT_EQ(offsetOf(lines[4], "他"), column2);
    EXPECT_EQ(offsetOf(lines[3], "   3000円"), offsetOf(lines[0], "入会金"));
}

// The bytes a terminal would act on: C0 controls, DEL, and the C1 controls
// and bidi overrides as UTF-8.
bool holdsTerminalControls(const std::string& table)
{
    const std::u16string shown = text::fromUtf8(table);
    return std::any_of(shown.begin(), shown.end(), [](char16_t c) {
        return (c < 0x20 && c != u'\n') || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E)
            || (c >= 0x2066 && c <= 0x2069);
    });
}

// A line ends at its last text: the padding and the gaps after it, and that
// text's own trailing blanks, are left off; blanks before another text stay.
TEST(CliTable, LinesEndAtTheirLastText)
{
    const std::vector<ResultRow> rows {
        rowOf({ u"a  " }),
        rowOf({ u"", u"x  " }),
        ResultRow {},
        rowOf({ u"振込 ", u"b" }),
    };
    const std::vector<std::string> lines = split(formatTable(rows), '\n');
    ASSERT_EQ(lines.size(), 6U);
    // The first column is as wide as its header, 14 cells, and two blanks
    // part the columns.
    EXPECT_EQ(lines[2], "a");
    EXPECT_EQ(lines[3], std::string(16, ' ') + "x");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "振込 " + std::string(11, ' ') + "b");
}

TEST(CliTable, ShowsControlsAndBidiOverridesEscaped)
{
    struct Case
    {
        std::u16string text;
        std::string shown;
    };
    const Case cases[] = {
        { u"\x1B[31mred\x1B[0m", "\\x1B[31mred\\x1B[0m" },
        { u"\x1B]0;title\x07", "\\x1B]0;title\\x07" },
        { u"ab\b\x7F", "ab\\x08\\x7F" },
        { u"x\ty\r\n", "x\\ty\\r\\n" },
        { std::u16string(u"\0z", 2), "\\x00z" },
        { u"\u009B2J\u0085", "\\u009B2J\\u0085" },
        { u"\u202Eevil\u202C", "\\u202Eevil\\u202C" },
        { u"\u2066a\u2069\u202A", "\\u2066a\\u2069\\u202A" },
        { u"C:\\dir ネット", "C:\\dir ネット" },
    };
    for (const Case& c : cases) {
        const std::string table = formatTable({ rowOf({ c.text, u"x" }) });
        EXPECT_FALSE(holdsTerminalControls(table)) << table;
        const std::string row = split(table, '\n').at(2);
        EXPECT_EQ(row.substr(0, row.find("  ")), c.shown);
    }
}

// A 1 MB name must not pad every row of the table to its width.
TEST(CliTable, CutsTextsWiderThanATerminalLine)
{
    constexpr std::size_t kMax = TableBuilder::kMaxColumnWidth;
    const std::u16string huge(1 << 20, u'x');
    std::vector<ResultRow> rows { rowOf({ huge, u"1" }) };
    for (int i = 0; i < 1000; ++i)
        rows.push_back(rowOf({ u"a", u"2" }));
    const std::string table = formatTable(rows);
    EXPECT_LT(table.size(), 300U * 1000);
    const std::vector<std::string> lines = split(table, '\n');
    EXPECT_EQ(lines[2].substr(0, lines[2].find("  ")), std::string(kMax - 1, 'x') + "…");
    EXPECT_TRUE(lines[3].starts_with("a" + std::string(kMax - 1, ' ') + "  2"));

    struct Case
    {
        std::u16string text;
        std::u16string shown;
    };
    const std::u16string fits(kMax, u'y');
    const Case cases[] = {
        { fits, fits }, // exactly as wide as the cap: kept whole
        { std::u16string(kMax / 2, u'ネ'), std::u16string(kMax / 2, u'ネ') },
        // A wide character that would end past the cell before the ellipsis
        // goes whole.
        { u"y" + std::u16string(kMax, u'ネ'), u"y" + std::u16string(kMax / 2 - 1, u'ネ') + u"…" },
        // So does an escape.
        { std::u16string(kMax - 3, u'y') + u"\x1B", std::u16string(kMax - 3, u'y') + u"…" },
        { std::u16string(kMax - 1, u'y') + u"\U0001F600", std::u16string(kMax - 1, u'y') + u"…" },
    };
    for (const Case& c : cases) {
        const std::string row = split(formatTable({ rowOf({ c.text, u"z" }) }), '\n').at(2);
        EXPECT_EQ(row.substr(0, row.find("  ")), text::toUtf8(c.shown)) << text::toUtf8(c.text);
        EXPECT_LE(text::textWidth(text::fromUtf8(row.substr(0, row.find("  ")))), kMax);
    }
}

// Rows beyond the memory allowance go to a spool no one else can open, and
// the table comes out the same; without a spool they stay in memory.
TEST(CliTable, SpoolsRowsToANamelessPrivateFile)
{
    const std::filesystem::path folder = testfiles::scratch();
    std::vector<ResultRow> rows;
    rows.reserve(3000);
    for (int i = 0; i < 3000; ++i)
        rows.push_back(
            rowOf({ u"プロバイダー" + std::u16string(static_cast<std::size_t>(i % 37), u'x'),
                u"\x1B" + text::fromUtf8(std::to_string(i)), u"固定" }));
    const std::string expected = formatTable(rows);

    TableBuilder spooled(folder.string(), 4096);
    TableBuilder missingFolder((folder / "missing").string(), 4096);
    for (const ResultRow& row : rows) {
        spooled.add(row);
        missingFolder.add(row);
    }
    EXPECT_TRUE(spooled.spooled());
    EXPECT_FALSE(missingFolder.spooled());
    EXPECT_EQ(testfiles::entries(folder), std::vector<std::string> {});
    EXPECT_EQ(spooled.take(), expected);
    EXPECT_EQ(missingFolder.take(), expected);

    // The builder is empty again and can build another table.
    spooled.add(rows[5]);
    EXPECT_EQ(spooled.take(), formatTable({ rows[5] }));
}

} // namespace
} // namespace kumoroku
