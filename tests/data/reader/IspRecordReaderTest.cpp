#include "data/IspRecordReader.h"

#include "data/RecordLineParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

const std::filesystem::path kFixtures
    = std::filesystem::path(KUMOROKU_TEST_DIR) / "data/reader/fixtures";

std::vector<IspRecord> readAll(const std::filesystem::path& path)
{
    IspRecordReader reader;
    EXPECT_TRUE(reader.open(path)) << path;
    std::vector<IspRecord> records;
    // One record object for the whole file, as the search run does: nothing
    // of an earlier record may show through in a later one.
    IspRecord record;
    while (!reader.atEnd()) {
        EXPECT_TRUE(reader.read(record));
        records.push_back(record);
    }
    EXPECT_FALSE(reader.read(record));
    return records;
}

std::vector<std::u16string> names(const std::vector<IspRecord>& records)
{
    std::vector<std::u16string> out;
    out.reserve(records.size());
    for (const IspRecord& r : records)
        out.emplace_back(r.Name);
    return out;
}

TEST(IspRecordReader, HeaderOnlyFileHoldsOneHeaderRecord)
{
    const auto records = readAll(kFixtures / "header_only.dat");
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].Name, u"名前");
    EXPECT_EQ(records[0].Remarks, u"備考");
    EXPECT_EQ(records[0].JoinFee, 0); // "入会金" is no number
}

TEST(IspRecordReader, QuotedValuesKeepCommasAndOpenQuotesEndWithTheLine)
{
    const auto records = readAll(kFixtures / "quoted.dat");
    ASSERT_EQ(names(records),
        (std::vector<std::u16string> { u"名前", u"ネット,ワン", u"クモ\"ネット", u"サード" }));

    const IspRecord& quoted = records[1];
    EXPECT_EQ(quoted.Url, u"http://one.example/");
    EXPECT_EQ(quoted.Fee, 0); // "1,500" is one value and no number
    EXPECT_EQ(quoted.PeriodMonths, 1);
    EXPECT_EQ(quoted.AnalogSpeed, u"56000");
    EXPECT_EQ(quoted.IsdnSpeeds, u"38.4, 64");
    EXPECT_EQ(quoted.HomepageMB, 10);
    EXPECT_EQ(quoted.Reserved15, u"abc\"d"); // text after the closing quote is kept as it stands
    EXPECT_EQ(quoted.CardPay, u"3");
    EXPECT_EQ(quoted.AccessPoints, u"03_,06_");
    EXPECT_EQ(quoted.Remarks, u"say \"hi\"");

    // The open quote in Url holds the rest of its line, and no more.
    const IspRecord& open = records[2];
    EXPECT_EQ(open.Url, u"http://two.example/,1,2,3,4");
    EXPECT_EQ(open.JoinFee, 0);
    EXPECT_EQ(open.Remarks, u"");

    // The last line has no line break.
    EXPECT_EQ(records[3].AccessPoints, u"03_045_");
    EXPECT_EQ(records[3].Remarks, u"備考");
}

TEST(IspRecordReader, ShortLongAndBlankLinesNeverShiftLaterRecords)
{
    const auto records = readAll(kFixtures / "line_shapes.dat");
    ASSERT_EQ(names(records),
        (std::vector<std::u16string> { u"ＡＢＣネット", u"ショート", u"ロング", u"ラスト" }));

    const IspRecord& shortLine = records[1];
    EXPECT_EQ(shortLine.Url, u"http://short.example/");
    EXPECT_EQ(shortLine.JoinFee, 500);
    EXPECT_EQ(shortLine.PlanType, 0);
    EXPECT_EQ(shortLine.BaseHours, 0.0F);
    EXPECT_EQ(shortLine.IsdnSpeeds, u"");
    EXPECT_EQ(shortLine.AccessPoints, u"");
    EXPECT_EQ(shortLine.Remarks, u"");

    for (const IspRecord* r : { &records[2], &records[3] }) {
        EXPECT_EQ(r->Url, u"http://isp.example/");
        EXPECT_EQ(r->JoinFee, 1000);
        EXPECT_EQ(r->PlanType, 2);
        EXPECT_EQ(r->Fee, 2000);
        EXPECT_EQ(r->MeterYen, u"10");
        EXPECT_EQ(r->MeterMinutes, u"3");
        EXPECT_EQ(r->BaseHours, 10.0F);
        EXPECT_EQ(r->AnalogSpeed, u"33600");
        EXPECT_EQ(r->IsdnSpeeds, u"64/128");
        EXPECT_EQ(r->HomepageMB, 5);
        EXPECT_EQ(r->CgiFlag, 1);
        EXPECT_EQ(r->PiafsField, u"0");
        EXPECT_EQ(r->Reserved15, u"");
        EXPECT_EQ(r->CardPay, u"1");
        EXPECT_EQ(r->BankPay, u"2");
        EXPECT_EQ(r->AccessPoints, u"03_045_");
        EXPECT_EQ(r->FixedOptionFee, 0);
    }
    EXPECT_EQ(records[2].Remarks, u"備考"); // the values after the twentieth are dropped
    EXPECT_EQ(records[3].Remarks, u"終わり");
}

TEST(IspRecordReader, TrailBytesInAsciiRangeAndBadBytesStayInTheirField)
{
    const auto records = readAll(kFixtures / "bytes.dat");
    ASSERT_EQ(records.size(), 3U);

    EXPECT_EQ(records[0].Name, u"ソフト表示"); // 0x835C, 0x955C
    EXPECT_EQ(records[0].Remarks, u"ポ|ァ"); // 0x837C, then a real |, then 0x8340
    EXPECT_EQ(records[0].AccessPoints, u"03_");

    EXPECT_EQ(records[1].Name, u"\uFFFDbad\uFFFD");
    EXPECT_EQ(records[1].Url, u"http://bad.example/");
    EXPECT_EQ(records[1].JoinFee, 0); // a NUL is no number
    EXPECT_EQ(records[1].Fee, 2000);
    EXPECT_EQ(records[1].AccessPoints, u"0000_");
    EXPECT_EQ(records[1].Remarks, u"end\uFFFD"); // lead byte cut off by the line break

    EXPECT_EQ(records[2].Name, u"cut\uFFFD"); // the comma after the lead byte still counts
    EXPECT_EQ(records[2].Url, u"http://cut.example/");
    EXPECT_EQ(records[2].JoinFee, 7);
    EXPECT_EQ(records[2].AccessPoints, u"011_");
    EXPECT_EQ(records[2].Remarks, u"ok");
}

// A line without quotes is split as it is decoded, eight ASCII bytes at a
// time: its values come out as those of the same line with a quoted value
// (split after the decoding) wherever the commas fall among the eight, next
// to a minus sign or a cut-off lead byte, and past the twentieth value.
TEST(RecordLineParser, SplitsAsItDecodesWhereverTheCommasFall)
{
    RecordLineParser parser;
    for (std::size_t shift = 0; shift < 16; ++shift) {
        const std::string name(shift, 'x');
        const std::string head = name + ",-7,\x83,2,-,12,,,1.5,33600,64,\x83\x41,-1,0,,1,2,03_,0,";
        // A parsed record's texts are the parser's until its next line; a
        // copy keeps its own.
        IspRecord parsed;
        parser.parse(head + "end,extra", parsed);
        const IspRecord plain = parsed;
        parser.parse(head + "\"end\",extra", parsed);
        const IspRecord quoted = parsed;

        for (const IspRecord* r : { &plain, &quoted }) {
            const std::string which
                = (r == &plain ? "plain, shift " : "quoted, shift ") + std::to_string(shift);
            EXPECT_EQ(r->Name, std::u16string(shift, u'x')) << which;
            EXPECT_EQ(r->Url, u"-7") << which;
            EXPECT_EQ(r->JoinFee, 0) << which; // a lead byte cut off by its comma
            EXPECT_EQ(r->PlanType, 2) << which;
            EXPECT_EQ(r->Fee, 0) << which;
            EXPECT_EQ(r->PeriodMonths, 12) << which;
            EXPECT_EQ(r->MeterYen, u"") << which;
            EXPECT_EQ(r->BaseHours, 1.5F) << which;
            EXPECT_EQ(r->AnalogSpeed, u"33600") << which;
            EXPECT_EQ(r->IsdnSpeeds, u"64") << which;
            EXPECT_EQ(r->HomepageMB, 0) << which;
            EXPECT_EQ(r->CgiFlag, -1) << which;
            EXPECT_EQ(r->Reserved15, u"") << which;
            EXPECT_EQ(r->BankPay, u"2") << which;
            EXPECT_EQ(r->AccessPoints, u"03_") << which;
            EXPECT_EQ(r->Remarks, u"end") << which;
        }
        IspRecord cut;
        parser.parse(name + "\x83,a", cut);
        EXPECT_EQ(cut.Name, std::u16string(shift, u'x') + u"\uFFFD") << shift;
        EXPECT_EQ(cut.Url, u"a") << shift;
        EXPECT_EQ(cut.Remarks, u"") << shift; // missing values are empty
    }
}

// The line ends are looked for sixteen bytes at a time: each kind of end at
// every place of the first three blocks is found, and a CR LF pair is one.
TEST(LineEnds, FindsEachKindOfEndAtEveryPlace)
{
    for (const std::string_view lineEnd : { "\n", "\r", "\r\n" }) {
        for (std::size_t at = 0; at <= 40; ++at) {
            const std::string bytes = std::string(at, 'x') + std::string(lineEnd) + "y";
            const char* const begin = bytes.data();
            const LineEnds ends(begin + bytes.size());
            const char* const found = ends.next(begin);
            EXPECT_EQ(found - begin, static_cast<std::ptrdiff_t>(at))
                << lineEnd.size() << " " << at;
            EXPECT_EQ(*ends.after(found), 'y') << lineEnd.size() << " " << at;
            // Without it, the range's end; a CR at the very end is an end.
            EXPECT_EQ(LineEnds(begin + at).next(begin), begin + at);
            EXPECT_EQ(LineEnds(begin + at + 1).next(begin), begin + at);
        }
    }
}

TEST(IspRecordReader, NumbersAreTheTextsNumberAndBaseHoursIsExact)
{
    const auto records = readAll(kFixtures / "numbers.dat");
    ASSERT_EQ(records.size(), 5U);
    const IspRecord& a = records[0];
    EXPECT_EQ(a.JoinFee, 2500);
    EXPECT_EQ(a.PlanType, 2502);
    EXPECT_EQ(a.Fee, -200);
    EXPECT_EQ(a.PeriodMonths, 12);
    EXPECT_EQ(a.HomepageMB, 0); // abc
    EXPECT_EQ(a.CgiFlag, 0); // empty
    EXPECT_EQ(a.FixedOptionFee, 0); // beyond int32

    const std::vector<float> hours = { 10.0F, 2.5F, 600.0F, 12.25F, 0.0F };
    for (std::size_t i = 0; i < hours.size(); ++i)
        EXPECT_EQ(records[i].BaseHours, hours[i]) << "record " << i;
}

// Records straddling the 64 KiB blocks, a double-byte character split by a
// block boundary, and one line longer than a block.
TEST(IspRecordReader, StreamsLinesAcrossBlockBoundaries)
{
    const std::filesystem::path dir = KUMOROKU_TEST_TMP;
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "blocks.dat";

    const std::string katakanaA = "\x83\x41"; // ア
    std::string data;
    int expected = 0;
    for (int i = 0; data.size() < 300'000; ++i, ++expected) {
        // A one-byte shift per record walks the lead bytes across every
        // position of a block boundary.
        std::string name = std::string(static_cast<std::size_t>(i % 7), 'x') + katakanaA;
        std::string remarks;
        for (int k = 0; k < (i == 500 ? 40'000 : 20); ++k)
            remarks += katakanaA;
        data += name;
        data += ",http://n" + std::to_string(i) + ".example/," + std::to_string(i);
        data += ",1,2000,1,,,0,28800,64,0,0,0,,,,03_,0,";
        data += remarks;
        data += i % 2 ? "\n" : "\r\n";
    }
    std::ofstream(path, std::ios::binary) << data;

    IspRecordReader reader;
    ASSERT_TRUE(reader.open(path));
    IspRecord record;
    int count = 0;
    while (reader.read(record)) {
        ASSERT_EQ(record.Name, std::u16string(static_cast<std::size_t>(count % 7), u'x') + u"ア")
            << count;
        ASSERT_EQ(record.JoinFee, count);
        ASSERT_EQ(record.Remarks.size(), count == 500 ? 40'000U : 20U) << count;
        ASSERT_EQ(record.Remarks.view().find_first_not_of(u'ア'), std::u16string::npos) << count;
        ++count;
    }
    EXPECT_EQ(count, expected);
    EXPECT_TRUE(reader.atEnd());
}

// A line beyond the bound is passed over without being held: the records
// around it come out whole and in place, and each such line is counted.
TEST(IspRecordReader, SkipsAndCountsLinesBeyondTheBound)
{
    const std::filesystem::path dir = KUMOROKU_TEST_TMP;
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "bound.dat";
    constexpr std::size_t bound = IspRecordReader::kMaxLineBytes;
    const auto record = [](const std::string& name, std::size_t length) {
        std::string line = name + ",http://" + name + ".example/,7,,,,,,,,,,,,,,,03_,0,";
        line.append(length - line.size(), 'r');
        return line;
    };
    // Exactly the bound is kept; one byte more, a many times longer line
    // without a comma, and one cut off by the end of the file are not.
    const std::string data = record("a", 100) + "\r\n" + record("b", bound) + "\r\n"
        + record("c", bound + 1) + "\r\n" + record("d", 100) + "\r" + std::string(5 * bound, 'x')
        + "\n" + record("e", 100) + "\n" + record("f", bound + 100);
    std::ofstream(path, std::ios::binary) << data;

    IspRecordReader reader;
    ASSERT_TRUE(reader.open(path));
    std::vector<std::string> names;
    IspRecord r;
    while (reader.read(r)) {
        // A few characters name the line, and keep a failure short.
        names.push_back(
            std::string(r.Name.begin(), r.Name.begin() + std::min<std::size_t>(r.Name.size(), 8)));
        EXPECT_EQ(r.Url, u"http://" + std::u16string(r.Name) + u".example/");
        EXPECT_EQ(r.JoinFee, 7);
        EXPECT_EQ(r.AccessPoints, u"03_");
        EXPECT_EQ(r.Remarks.view().find_first_not_of(u'r'), std::u16string::npos);
    }
    EXPECT_EQ(names, (std::vector<std::string> { "a", "b", "d", "e" }));
    EXPECT_EQ(r.Name, u"e");
    EXPECT_EQ(reader.skippedLineCount(), 3);
    // The count stays for the file read last, and a new file starts at 0.
    reader.close();
    EXPECT_EQ(reader.skippedLineCount(), 3);
    ASSERT_TRUE(reader.open(kFixtures / "quoted.dat"));
    EXPECT_EQ(reader.skippedLineCount(), 0);
}

// The bound is a byte count and the quotes do not reach across it: an open
// quote on a skipped line takes nothing of the next one.
TEST(IspRecordReader, SmallerBoundSkipsByRawBytes)
{
    const std::filesystem::path dir = KUMOROKU_TEST_TMP;
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "small_bound.dat";
    std::ofstream(path, std::ios::binary) << "\"open,\x83\x41\x83\x41\r\nkept,5\r\n"
                                          << "\x83\x41\x83\x41\x83\x41x\nlast,6";
    IspRecordReader reader(6);
    ASSERT_TRUE(reader.open(path));
    IspRecord r;
    ASSERT_TRUE(reader.read(r));
    EXPECT_EQ(r.Name, u"kept");
    EXPECT_EQ(r.Url, u"5");
    ASSERT_TRUE(reader.read(r));
    EXPECT_EQ(r.Name, u"last");
    EXPECT_TRUE(reader.atEnd());
    EXPECT_EQ(reader.skippedLineCount(), 2);
}

TEST(IspRecordReader, OpenCloseAndEndBehaveWithoutAFile)
{
    IspRecordReader reader;
    IspRecord record;
    record.Name = u"untouched";
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.read(record));

    EXPECT_FALSE(reader.open(kFixtures / "missing.dat"));
    EXPECT_FALSE(reader.open(kFixtures));
    EXPECT_FALSE(reader.isOpen());
    EXPECT_TRUE(reader.atEnd());

    ASSERT_TRUE(reader.open(kFixtures / "quoted.dat"));
    EXPECT_FALSE(reader.atEnd());
    EXPECT_FALSE(reader.atEnd()); // asking twice does not use up a record
    ASSERT_TRUE(reader.read(record));
    EXPECT_EQ(record.Name, u"名前");

    // Opening again starts from the beginning of the new file.
    ASSERT_TRUE(reader.open(kFixtures / "header_only.dat"));
    ASSERT_TRUE(reader.read(record));
    EXPECT_EQ(record.Name, u"名前");
    EXPECT_TRUE(reader.atEnd());

    reader.close();
    reader.close();
    EXPECT_FALSE(reader.isOpen());
    record.Name = u"untouched";
    EXPECT_FALSE(reader.read(record));
    EXPECT_EQ(record.Name, u"untouched");
}

} // namespace
} // namespace kumoroku
