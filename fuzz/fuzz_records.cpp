// The record reader over arbitrary bytes, held against a second, plain
// reading of the same bytes: the line ends, the blank lines, the line bound,
// the quoting rules and the eight number fields, written out here one
// character at a time. Inputs well past the reader's 64 KiB blocks reach its
// refills; the first byte picks the line bound (the real one or a small one,
// so that passing over long lines is reached as well) and is not part of the
// file.

#include "FuzzSupport.h"
#include "NumberOracle.h"
#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kumoroku::IspRecord;
using kumoroku::IspRecordReader;
using kumoroku::fuzz::oracleHours;
using kumoroku::fuzz::oracleNumber;

constexpr std::array<std::size_t, 4> kBounds = { IspRecordReader::kMaxLineBytes, 1, 300, 70'000 };

struct Expected
{
    std::vector<std::string_view> lines; // the lines that hold a record
    std::int64_t skipped = 0;
};

// CR and LF each end a line; a line of blanks and tabs only, or an empty one,
// is no record; a line longer than the bound is no record but is counted.
Expected recordLines(std::string_view bytes, std::size_t bound)
{
    Expected expected;
    std::string_view::size_type start = 0;
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        const std::string_view line = bytes.substr(start, i - start);
        start = i + 1;
        bool blank = true;
        for (const char c : line)
            blank = blank && (c == ' ' || c == '\t');
        if (line.size() > bound)
            ++expected.skipped;
        else if (!blank)
            expected.lines.push_back(line);
    }
    return expected;
}

// The values of one decoded line, by a state machine over its characters.
std::vector<std::u16string> splitLine(std::u16string_view line)
{
    enum class State
    {
        Start,
        Unquoted,
        Quoted,
        QuoteInQuoted,
        AfterQuoted
    };
    std::vector<std::u16string> values;
    std::u16string value;
    State state = State::Start;
    for (const char16_t c : line) {
        switch (state) {
        case State::Start:
            if (c == u'"') {
                state = State::Quoted;
            } else if (c == u',') {
                values.push_back(value);
            } else {
                value.push_back(c);
                state = State::Unquoted;
            }
            break;
        case State::Unquoted:
        case State::AfterQuoted:
            // A quote here is an ordinary character.
            if (c == u',') {
                values.push_back(value);
                value.clear();
                state = State::Start;
            } else {
                value.push_back(c);
            }
            break;
        case State::Quoted:
            if (c == u'"')
                state = State::QuoteInQuoted;
            else
                value.push_back(c); // commas too
            break;
        case State::QuoteInQuoted:
            if (c == u'"') {
                value.push_back(u'"'); // "" stands for one quote
                state = State::Quoted;
            } else if (c == u',') {
                values.push_back(value);
                value.clear();
                state = State::Start;
            } else {
                value.push_back(c);
                state = State::AfterQuoted;
            }
            break;
        }
    }
    // The line's end ends the last value, an open quote included.
    values.push_back(value);
    return values;
}

void checkRecord(const IspRecord& r, std::vector<std::u16string> v)
{
    // Missing values are empty, those after the twentieth are dropped.
    v.resize(IspRecord::FieldCount);
    const auto number = [&](std::size_t i) { return oracleNumber(v[i]).value_or(0); };
    FUZZ_CHECK(r.Name == v[0]);
    FUZZ_CHECK(r.Url == v[1]);
    FUZZ_CHECK(r.JoinFee == number(2));
    FUZZ_CHECK(r.PlanType == number(3));
    FUZZ_CHECK(r.Fee == number(4));
    FUZZ_CHECK(r.PeriodMonths == number(5));
    FUZZ_CHECK(r.MeterYen == v[6]);
    FUZZ_CHECK(r.MeterMinutes == v[7]);
    bool inexact = false;
    const float hours = oracleHours(v[8], inexact);
    FUZZ_CHECK(r.BaseHours == hours || (inexact && r.BaseHours == 0.0F));
    FUZZ_CHECK(r.AnalogSpeed == v[9]);
    FUZZ_CHECK(r.IsdnSpeeds == v[10]);
    FUZZ_CHECK(r.HomepageMB == number(11));
    FUZZ_CHECK(r.CgiFlag == number(12));
    FUZZ_CHECK(r.PiafsField == v[13]);
    FUZZ_CHECK(r.Reserved15 == v[14]);
    FUZZ_CHECK(r.CardPay == v[15]);
    FUZZ_CHECK(r.BankPay == v[16]);
    FUZZ_CHECK(r.AccessPoints == v[17]);
    FUZZ_CHECK(r.FixedOptionFee == number(18));
    FUZZ_CHECK(r.Remarks == v[19]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t bound = kBounds[data[0] % kBounds.size()];
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto path = kumoroku::fuzz::scratchFolder() / "records.dat";
    kumoroku::fuzz::writeFile(path, bytes);
    const Expected expected = recordLines(bytes, bound);

    IspRecordReader reader(bound);
    FUZZ_CHECK(reader.open(path));
    // One record object for the whole file, as the search uses it: nothing of
    // a record may show through in the next.
    IspRecord record;
    record.Name = std::u16string(size + 1, u'x');
    record.BaseHours = 1.5F;
    std::size_t count = 0;
    while (!reader.atEnd()) {
        FUZZ_CHECK(count < expected.lines.size());
        FUZZ_CHECK(reader.read(record));
        checkRecord(record, splitLine(kumoroku::text::decodeCp932(expected.lines[count])));
        ++count;
    }
    FUZZ_CHECK(count == expected.lines.size());
    FUZZ_CHECK(reader.skippedLineCount() == expected.skipped);
    FUZZ_CHECK(!reader.read(record));
    reader.close();
    reader.close();
    FUZZ_CHECK(reader.skippedLineCount() == expected.skipped);
    return 0;
}
