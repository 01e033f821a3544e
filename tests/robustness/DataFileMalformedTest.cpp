// Malformed lines in a plain data file: each row puts one bad line between
// two good records and states what is read from it; the record after it must
// come out whole and unshifted.

#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"
#include "support/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace kumoroku::robustness {
namespace {

using namespace testfiles;

std::string cp932(std::u16string_view text)
{
    return text::encodeCp932(text).value();
}

// All twenty fields of a record, name first and remarks last; the empty one between "0" and "1" is
// Reserved15. The test body relies on the join fee 1000 and the remarks given here.
std::string good(std::u16string_view name)
{
    return cp932(name)
        + ",http://isp.example/,1000,2,2000,1,10,3,10,33600,64/128,5,1,0,,1,2,03_045_,0,"
        + cp932(u"備考");
}

std::vector<IspRecord> readAll(const std::filesystem::path& path)
{
    IspRecordReader reader;
    EXPECT_TRUE(reader.open(path));
    std::vector<IspRecord> records;
    // One record serves every read, so a field that read() failed to reset would keep the previous
    // line's value. The nulBytesAreCharacters row would show that: its second line has no URL, but
    // the line before it does.
    IspRecord record;
    // The cap of 100 ends the loop even if the reader never reports the end of the file.
    while (!reader.atEnd() && records.size() < 100) {
        EXPECT_TRUE(reader.read(record));
        records.push_back(record);
    }
    return records;
}

// Every field but the name: the good records must agree on all of them.
bool sameFields(IspRecord a, IspRecord b)
{
    // Both parameters are copies, so blanking the names leaves the caller's records as they were.
    a.Name = b.Name = u"";
    return a.Url == b.Url && a.JoinFee == b.JoinFee && a.PlanType == b.PlanType && a.Fee == b.Fee
        && a.PeriodMonths == b.PeriodMonths && a.MeterYen == b.MeterYen
        && a.MeterMinutes == b.MeterMinutes && a.BaseHours == b.BaseHours
        && a.AnalogSpeed == b.AnalogSpeed && a.IsdnSpeeds == b.IsdnSpeeds
        && a.HomepageMB == b.HomepageMB && a.CgiFlag == b.CgiFlag && a.PiafsField == b.PiafsField
        && a.Reserved15 == b.Reserved15 && a.CardPay == b.CardPay && a.BankPay == b.BankPay
        && a.AccessPoints == b.AccessPoints && a.FixedOptionFee == b.FixedOptionFee
        && a.Remarks == b.Remarks;
}

struct Row
{
    const char* name;
    std::string bad; // the bytes between the two good records
    bool last; // the bad bytes end the file, with no record after them
    // Empty means the names are not compared and check alone decides.
    std::vector<std::u16string> names; // of the records read from the bad bytes
    std::function<void(const std::vector<IspRecord>&)> check;
};

// Keeps the test names short: the row's name, not its bytes.
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

std::vector<Row> rows()
{
    using Records = std::vector<IspRecord>;
    using namespace std::string_literals;
    std::string binary;
    // Line feed and carriage return are left out because either would end the line; the other 254
    // values, quote and comma among them, must give exactly one record.
    for (int b = 0; b < 256; ++b)
        if (b != '\n' && b != '\r')
            binary.push_back(static_cast<char>(b));
    // Each character takes two bytes in CP932, so 512 * 1024 of them make one megabyte.
    std::u16string longRemarks(std::size_t { 512 } * 1024, u'ア');
    return {
        { "unterminatedQuoteAtTheEndOfTheFile", "\"open,http://x.example/,5", true,
            { u"open,http://x.example/,5" },
            [](const Records& r) {
                // The open quote takes in the commas too, so the whole line is the name and the
                // later fields are empty or 0.
                EXPECT_EQ(r[0].Url, u"");
                EXPECT_EQ(r[0].JoinFee, 0);
            } },
        { "loneCarriageReturnEndsALine", "mid,http://mid.example/\rnext,http://next.example/",
            false, { u"mid", u"next" },
            [](const Records& r) {
                EXPECT_EQ(r[0].Url, u"http://mid.example/");
                EXPECT_EQ(r[1].Url, u"http://next.example/");
            } },
        { "carriageReturnsBeforeALineFeed", "mid,http://mid.example/\r\r", false, { u"mid" },
            [](const Records& r) { EXPECT_EQ(r[0].Url, u"http://mid.example/"); } },
        { "nulBytesAreCharacters", "mi\0d,http://nul.example/\0,5\0\r\n\0\0"s, false,
            { std::u16string(u"mi\0d", 4), std::u16string(u"\0\0", 2) },
            [](const Records& r) {
                EXPECT_EQ(r[0].Url, std::u16string(u"http://nul.example/\0", 20));
                // The field is "5" followed by a NUL, which does not count as a number and reads
                // as 0, not 5.
                EXPECT_EQ(r[0].JoinFee, 0);
                EXPECT_EQ(r[1].Url, u"");
            } },
        { "lineOfAMegabyte",
            "long,http://long.example/" + std::string(18, ',') + cp932(longRemarks), false,
            { u"long" },
            [longRemarks](const Records& r) { EXPECT_TRUE(r[0].Remarks == longRemarks); } },
        { "lineBeyondTheBoundIsPassedOver",
            "\"open," + std::string(IspRecordReader::kMaxLineBytes, ','), false, {},
            [](const Records& r) { EXPECT_TRUE(r.empty()); } },
        { "badBytesNextToQuotesAndCommas", "\"ab\x82\",\"\xFF\xFD\"\x82,7", false, { u"ab\uFFFD" },
            [](const Records& r) {
                // Two bad bytes inside the quotes and one after them give three replacement
                // characters. The last is a lead byte right before a comma, yet the comma still
                // separates, so the 7 lands in the join fee.
                EXPECT_EQ(r[0].Url, u"\uFFFD\uFFFD\uFFFD");
                EXPECT_EQ(r[0].JoinFee, 7);
            } },
        { "trailByte5CIsNeverAnEscape", cp932(u"\"表\",\"ソ\"\"表\",5,1,2,3,表\\,表"), false,
            { u"表" },
            [](const Records& r) {
                // The second byte of both 表 and ソ is 0x5C, the backslash. Were it taken as an
                // escape, the quote or comma after it would be swallowed; only the doubled quote
                // stands for a quote.
                EXPECT_EQ(r[0].Url, u"ソ\"表");
                EXPECT_EQ(r[0].JoinFee, 5);
                EXPECT_EQ(r[0].PeriodMonths, 3);
                EXPECT_EQ(r[0].MeterYen, u"表\\");
                EXPECT_EQ(r[0].MeterMinutes, u"表");
            } },
        { "binaryBytes", binary, false, {}, [](const Records& r) { EXPECT_EQ(r.size(), 1U); } },
    };
}

class MalformedDataFile : public ::testing::TestWithParam<Row>
{
};

TEST_P(MalformedDataFile, ReadsTheBadLineAndLosesNothingAfterIt)
{
    const Row& row = GetParam();
    const std::filesystem::path path = scratch() / "kensaku.tmp";
    writeBytes(
        path, good(u"前") + "\r\n" + row.bad + (row.last ? "" : "\r\n" + good(u"後") + "\r\n"));
    const std::vector<IspRecord> records = readAll(path);

    // Must stop the test here: with fewer records the iterator range for the bad ones below would
    // run backwards.
    ASSERT_GE(records.size(), row.last ? 1U : 2U);
    EXPECT_EQ(records.front().Name, u"前");
    EXPECT_EQ(records.front().JoinFee, 1000);
    EXPECT_EQ(records.front().Remarks, u"備考");
    const std::vector<IspRecord> bad(records.begin() + 1, records.end() - (row.last ? 0 : 1));
    // The over-long line and the binary bytes give no names; their checks look only at the number
    // of records.
    if (!row.names.empty()) {
        std::vector<std::u16string> names;
        names.reserve(bad.size());
        for (const IspRecord& r : bad)
            names.emplace_back(r.Name);
        // Fatal on a mismatch, since the row's check indexes the records without testing how many
        // there are.
        ASSERT_EQ(names, row.names);
    }
    row.check(bad);
    if (!row.last) {
        EXPECT_EQ(records.back().Name, u"後");
        // The names differ by design, 前 and 後, so only the other fields are compared; a shift
        // caused by the bad line would show here.
        EXPECT_TRUE(sameFields(records.back(), records.front()));
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MalformedDataFile, ::testing::ValuesIn(rows()),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace kumoroku::robustness
