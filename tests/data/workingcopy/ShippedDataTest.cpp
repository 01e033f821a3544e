/*
 * Holds the shipped data file to two checks: its bytes must equal a fresh run of kumoroku-datagen,
 * and its expanded form must be well-formed records with enough variety for the search. The second
 * check walks the raw text of a working copy line by line, then reads the same copy through
 * IspRecordReader. That pass gathers names, types and flags from the records, which are judged
 * after the last one. The copy is deleted only once the reader has closed it.
 */
#include "data/IspRecordReader.h"
#include "data/WorkingCopy.h"
#include "platform/text/JapaneseText.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>

namespace fs = std::filesystem;
using namespace kumoroku;

namespace {

using namespace kumoroku::testfiles;

const fs::path kShipped = fs::path(KUMOROKU_SOURCE_DIR) / "resources" / "kumoroku.dat";

// Values of one line, commas inside double quotes kept.
std::size_t countValues(const std::string& line)
{
    // Values are one more than the commas between them: a,"b,c", has two commas outside quotes and
    // gives 3, the last value being empty. A doubled quote toggles twice and changes nothing. Raw
    // bytes will do, since no trail byte of code page 932 is a quote or a comma.
    std::size_t count = 1;
    bool quoted = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++count;
    }
    return count;
}

bool hasCharIn(std::u16string_view text, char16_t low, char16_t high)
{
    for (const char16_t c : text)
        if (c >= low && c <= high)
            return true;
    return false;
}

TEST(ShippedData, IsExactlyWhatTheGeneratorMakes)
{
    const fs::path dir = scratch();
    const fs::path made = dir / "kumoroku.dat";
    const std::string command
        = std::string(KUMOROKU_BIN_DIR) + "/kumoroku-datagen --out '" + made.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string shipped = readBytes(kShipped);
    EXPECT_EQ(shipped.substr(0, 4), "SZDD");
    // Comparing inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(readBytes(made) == shipped)
        << "resources/kumoroku.dat is stale: rebuild it with kumoroku-datagen --out";
}

TEST(ShippedData, ExpandsIntoOneWellFormedRecordALine)
{
    const fs::path copy = scratch() / "kensaku.tmp";
    const std::int32_t size = ExpandDataFile(kShipped, copy);
    ASSERT_GT(size, 0);
    const std::string text = readBytes(copy);
    ASSERT_EQ(text.size(), static_cast<std::size_t>(size));

    std::size_t lines = 0;
    // Each pass starts just behind the previous CRLF, and the loop ends when that is the end of
    // the text, so the last line needs its CRLF too.
    for (std::size_t start = 0; start < text.size(); ++lines) {
        const std::size_t end = text.find("\r\n", start);
        ASSERT_NE(end, std::string::npos) << "line " << lines + 1 << " has no CRLF";
        const std::string line = text.substr(start, end - start);
        // The search for CRLF runs past a lone line feed, which the reader would take as a line
        // end.
        ASSERT_EQ(line.find('\n'), std::string::npos) << "line " << lines + 1;
        ASSERT_EQ(countValues(line), 20U) << "line " << lines + 1;
        ASSERT_EQ(text::decodeCp932(line).find(u'\uFFFD'), std::u16string::npos)
            << "line " << lines + 1 << " is not code page 932";
        start = end + 2;
    }
    EXPECT_EQ(lines, 1751U); // the header and 1,750 plans

    IspRecordReader reader;
    ASSERT_TRUE(reader.open(copy));
    IspRecord record;
    // The header is read off here, so the loop below counts plans only.
    ASSERT_TRUE(reader.read(record));
    EXPECT_EQ(record.Name, u"名前");

    std::size_t plans = 0;
    std::set<std::u16string> providers;
    std::u16string previous;
    std::set<int> planTypes;
    std::set<int> periods;
    bool minutes = false, halfWidth = false, fullWidth = false, nationwide = false, noSpace = false,
         unlimited = false, cgi = false, piafs = false, metered = false;
    while (!reader.atEnd()) {
        ASSERT_TRUE(reader.read(record));
        ++plans;
        SCOPED_TRACE(text::toUtf8(record.Name));
        // A provider's plans are kept together: a name never comes back.
        if (record.Name != previous) {
            // emplace reports false for a name already in the set, so names in the order A, A, B,
            // A fail at the fourth record.
            EXPECT_TRUE(providers.emplace(record.Name).second);
        }
        // This is a copy of its own, because a record's texts last only until the next line is
        // parsed.
        previous = record.Name;
        EXPECT_EQ(record.Url.view().substr(0, 7), u"http://");
        EXPECT_EQ(record.Url.view().substr(record.Url.size() - 9), u".example/");
        EXPECT_NE(record.AccessPoints.view().find(u'_'), std::u16string::npos);
        EXPECT_EQ(record.AccessPoints.view().back(), u'_');
        planTypes.insert(record.PlanType);
        periods.insert(record.PeriodMonths);
        minutes = minutes || record.BaseHours >= 101;
        // The first range is Unicode's half-width katakana and punctuation, the second its
        // full-width forms of the ASCII characters.
        halfWidth = halfWidth || hasCharIn(record.Name, u'\uFF61', u'\uFF9F');
        fullWidth = fullWidth || hasCharIn(record.Name, u'\uFF01', u'\uFF5E');
        nationwide
            = nationwide || record.AccessPoints.view().find(u"0000_") != std::u16string::npos;
        noSpace = noSpace || record.HomepageMB == 0;
        unlimited = unlimited || record.HomepageMB == 999;
        cgi = cgi || record.CgiFlag == 1;
        piafs = piafs || record.PiafsField != u"0";
        metered = metered || (record.MeterYen == u"10" && record.MeterMinutes == u"3");
    }
    reader.close();
    DeleteWorkingCopy(copy);

    EXPECT_EQ(plans, 1750U);
    // With 1,750 plans, these bounds mean between about 3.2 and 3.9 plans a provider on average.
    EXPECT_GE(providers.size(), 450U);
    EXPECT_LE(providers.size(), 550U);
    // Every kind of plan and field value that the search's conditions tell apart.
    for (const int type : { 1, 2, 3 })
        EXPECT_TRUE(planTypes.count(type)) << "plan type " << type;
    EXPECT_TRUE(planTypes.count(0) || planTypes.count(4)) << "another plan type";
    for (const int months : { 0, 1, 12, 6 })
        EXPECT_TRUE(periods.count(months)) << months << " months";
    // Each flag needs just one matching record somewhere in the file, not the same record for all.
    EXPECT_TRUE(minutes && halfWidth && fullWidth && nationwide && noSpace && unlimited && cgi
        && piafs && metered);
}

} // namespace
