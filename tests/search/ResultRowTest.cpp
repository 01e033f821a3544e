/*
 * Checks the texts that formatResultRow() makes of a record: padded amounts, hours, charges,
 * speeds and services. Most checks are rows of ColumnCase tables, each of which formats one
 * fixture record and looks at a single column. The other tests compare a whole row, try amounts
 * and hours around the edges of their widths, or format several records in turn to show that
 * nothing of one stays for the next. The monthly amount is passed in beside the record, so a case
 * can pair any amount with any record.
 */
#include "search/ResultRow.h"

#include "Fixtures.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

using testing::readFixture;
using testing::recordNamed;
using testing::utf8;

// Read on the first call and kept for the whole run; a test that changes a record takes a copy
// first.
const std::vector<IspRecord>& rowRecords()
{
    static const std::vector<IspRecord> records = readFixture("rows.dat");
    return records;
}

// Indexes into ResultRow::columns, unscoped so that they convert to a number by themselves.
enum Column
{
    // Starts at 1 because column 0 is the name. The others count on from here up to 13, so a name
    // inserted or moved shifts all that follow; columns 14 and 15 are checked only as part of the
    // whole row.
    JoinFeeText = 1,
    PlanTypeText,
    MonthlyFeeText,
    FeeText,
    PeriodText,
    BaseHoursText,
    MeterText,
    AnalogText,
    Isdn1Text,
    Isdn2Text,
    HomepageText,
    CgiText,
    PaymentText,
};

struct ColumnCase
{
    const char* label;
    std::u16string_view record;
    Column column;
    std::u16string_view text;
    // Passed to the formatter in every case, but stated just by those that look at MonthlyFeeText.
    std::int32_t monthlyAmount = 0;
};

class ResultRowColumnTest : public ::testing::TestWithParam<ColumnCase>
{
};

TEST_P(ResultRowColumnTest, formatsColumn)
{
    const ColumnCase& c = GetParam();
    const ResultRow row = formatResultRow(recordNamed(rowRecords(), c.record), c.monthlyAmount);
    EXPECT_EQ(utf8(row.columns[c.column]), utf8(c.text));
}

// Numbers are right-aligned to 7 places for the join fee, 5 for the monthly fee and 6 for the fee,
// with the unit after them. A minus sign takes a place too: -50 gets two blanks. A number wider
// than its column comes without padding and without 円. A metered plan shows a dash even when 9000
// is passed in, and types 0 and 7 share one label although only type 7 shows its fees.
const ColumnCase kAmountCases[] = {
    { "JoinFeeZero", u"JOIN_0", JoinFeeText, u"      0円" },
    { "JoinFeeFillsWidth", u"JOIN_7_DIGITS", JoinFeeText, u"1234567円" },
    { "JoinFeeTooWideIsBare", u"JOIN_8_DIGITS", JoinFeeText, u"12345678" },
    { "MonthlyOneYen", u"FIXED_MONTHLY", MonthlyFeeText, u"    1円", 1 },
    { "MonthlyZero", u"FIXED_NO_PERIOD", MonthlyFeeText, u"    0円", 0 },
    { "MonthlyNegative", u"FIXED_MONTHLY", MonthlyFeeText, u"  -50円", -50 },
    { "MonthlyTooWideIsBare", u"FIXED_MONTHLY", MonthlyFeeText, u"123456", 123456 },
    { "Fee", u"FIXED_YEARLY", FeeText, u" 24000円" },
    { "PeriodMonth", u"FIXED_MONTHLY", PeriodText, u"月" },
    { "PeriodNone", u"FIXED_NO_PERIOD", PeriodText, u"" },
    { "PeriodMonths", u"FIXED_3_MONTHS", PeriodText, u"3ヶ月" },
    { "MeteredType", u"METERED", PlanTypeText, u"従量" },
    { "MeteredNoMonthly", u"METERED", MonthlyFeeText, u"-", 9000 },
    { "MeteredNoFee", u"METERED", FeeText, u"-" },
    { "MeteredNoPeriod", u"METERED", PeriodText, u"-" },
    { "TypeZeroIsOther", u"TYPE_0", PlanTypeText, u"他" },
    { "TypeZeroNoFee", u"TYPE_0", FeeText, u"-" },
    { "TypeSevenIsOther", u"TYPE_7", PlanTypeText, u"他" },
    { "TypeSevenShowsMonthly", u"TYPE_7", MonthlyFeeText, u" 1000円", 1000 },
    { "TypeSevenShowsFee", u"TYPE_7", FeeText, u"  3000円" },
    { "TypeSevenShowsPeriod", u"TYPE_7", PeriodText, u"3ヶ月" },
};
INSTANTIATE_TEST_SUITE_P(Amounts, ResultRowColumnTest, ::testing::ValuesIn(kAmountCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Hours have four places, so 12.25 with its five characters loses the unit. They are shown as
// stored: 600 stays 600 here, while the filter reads it as minutes. A charge per single minute
// leaves out the number, 10円/分 against 10円/3分.
const ColumnCase kTimeCases[] = {
    { "HalfHour", u"HOURS_2_5", BaseHoursText, u" 2.5時間" },
    { "WholeHours", u"HOURS_10", BaseHoursText, u"  10時間" },
    { "MinutesShownAsStored", u"HOURS_600", BaseHoursText, u" 600時間" },
    { "TooWideIsBare", u"HOURS_12_25", BaseHoursText, u"12.25" },
    { "OnlyMeteredFixedPlans", u"HOURS_ON_FIXED", BaseHoursText, u"-" },
    { "MeteredNoHours", u"METERED", BaseHoursText, u"-" },
    { "PerCallOnMetered", u"METER_PER_CALL", MeterText, u"300円/回" },
    { "PerMinuteOnOtherTypes", u"METER_300_TYPE2", MeterText, u"300円/分" },
    { "MinutesUnit", u"METER_10_3", MeterText, u"10円/3分" },
    { "OneMinuteUnit", u"METER_10_1", MeterText, u"10円/分" },
    { "NoMeteredCharge", u"METER_NONE", MeterText, u"-" },
};
INSTANTIATE_TEST_SUITE_P(Time, ResultRowColumnTest, ::testing::ValuesIn(kTimeCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The first ISDN column is for 38.4 and 57.6, the second for 64 and 128, and each shows the
// fastest speed on offer or stays empty. 振込 has a trailing blank when it stands alone but none
// before a slash; the comparison is exact, so the blank counts.
const ColumnCase kServiceCases[] = {
    { "Isdn1NotOffered", u"ISDN_64_128", Isdn1Text, u"" },
    { "Isdn2Fastest", u"ISDN_64_128", Isdn2Text, u"128" },
    { "Isdn1Fastest", u"ISDN_ALL_LOW", Isdn1Text, u"57.6" },
    { "Isdn2Padded", u"ISDN_ALL_LOW", Isdn2Text, u" 64" },
    { "Isdn1Slow", u"ISDN_38", Isdn1Text, u"38.4" },
    { "Isdn2NotOffered", u"ISDN_38", Isdn2Text, u"" },
    { "HomepageSmall", u"HP_5", HomepageText, u"   5MB" },
    { "HomepageUnlimited", u"HP_999", HomepageText, u"無制限" },
    { "HomepageTooWideIsBare", u"HP_12000", HomepageText, u"12000" },
    { "HomepageNone", u"HP_0", HomepageText, u"" },
    { "CgiOtherFlag", u"CGI_2", CgiText, u"" },
    { "BankTransferOnly", u"PAY_BANK_ONLY", PaymentText, u"振込 " },
    { "DebitOnly", u"PAY_DEBIT_ONLY", PaymentText, u"引落し" },
    { "AllMethods", u"PAY_ALL", PaymentText, u"カード/他/振込/引落し" },
    { "CardOnly", u"PAY_CARD_ONLY", PaymentText, u"カード" },
    { "OtherAndDebit", u"PAY_OTHER_DEBIT", PaymentText, u"他/引落し" },
    { "NoneStated", u"PAY_NONE", PaymentText, u"調査中" },
    { "UnknownCodes", u"PAY_UNKNOWN", PaymentText, u"調査中" },
};
INSTANTIATE_TEST_SUITE_P(Services, ResultRowColumnTest, ::testing::ValuesIn(kServiceCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// An amount is right-aligned by its count of digits: on both sides of every
// power of ten, and at the largest amounts.
TEST(ResultRowTest, amountsAlignOnBothSidesOfEveryPowerOfTen)
{
    // The loop below adds only powers of ten and the values just under them, so the largest amount
    // is put in here.
    std::vector<std::int64_t> values { 0, std::numeric_limits<std::int64_t>::max() };
    for (std::int64_t power = 1; power <= 1'000'000'000'000'000'000; power *= 10) {
        values.push_back(power - 1);
        values.push_back(power);
        // This is the largest power of ten that fits in 64 signed bits. Leaving here avoids one
        // more multiplication, which would overflow before the loop condition could stop it.
        if (power == 1'000'000'000'000'000'000)
            break;
    }
    for (const std::int64_t value : values) {
        const std::string digits = std::to_string(value);
        // The subtraction is unsigned, and min() keeps it from wrapping if a number were longer
        // than 20 digits. The longest value here has 19, so one blank is left.
        const std::string expected
            = std::string(20 - std::min<std::size_t>(digits.size(), 20), ' ') + digits + "円";
        EXPECT_EQ(utf8(amountText(value, 20)), expected) << value;
    }
}

// The ISDN columns of one record after another: what one record's speeds
// gave must never be shown for the next one's, of the same length or not.
TEST(ResultRowTest, isdnColumnsFollowEachRecordInTurn)
{
    struct Case
    {
        std::u16string_view speeds;
        std::u16string_view isdn1;
        std::u16string_view isdn2;
    };
    // 57.6 and 38.4 have the same length, and 64/128 and 64/129 differ in the last digit alone.
    // 129 is not a speed the column knows, so 64 remains the fastest.
    const Case cases[] = {
        { u"57.6", u"57.6", u"" },
        { u"38.4", u"38.4", u"" },
        { u"57.6", u"57.6", u"" },
        { u"64/128", u"", u"128" },
        { u"64/129", u"", u" 64" },
        { u"", u"", u"" },
        { u"38.4/64", u"38.4", u" 64" },
        { u"38.4/64", u"38.4", u" 64" },
        { u"57.6", u"57.6", u"" },
    };
    IspRecord record = recordNamed(rowRecords(), u"ISDN_ALL_LOW");
    for (const Case& c : cases) {
        record.IsdnSpeeds = c.speeds;
        // The row is new each time, so a text left from the record before could only come from the
        // formatter itself.
        const ResultRow row = formatResultRow(record, 0);
        EXPECT_EQ(utf8(row.columns[Isdn1Text]), utf8(c.isdn1)) << utf8(c.speeds);
        EXPECT_EQ(utf8(row.columns[Isdn2Text]), utf8(c.isdn2)) << utf8(c.speeds);
    }
}

// Gives the columns in their order as UTF-8, for comparing whole rows; the row's estimate is not
// among them.
std::vector<std::string> columnsOf(const ResultRow& row)
{
    std::vector<std::string> columns;
    for (const auto& column : row.columns)
        columns.push_back(utf8(column));
    return columns;
}

TEST(ResultRowTest, formatsAllSixteenColumns)
{
    // 2000 is the yearly fee of 24000 over 12 months, worked out by the caller.
    const ResultRow row = formatResultRow(recordNamed(rowRecords(), u"FIXED_YEARLY"), 2000);
    const std::vector<std::string> expected {
        "FIXED_YEARLY",
        "      0円",
        "固定",
        " 2000円",
        " 24000円",
        "年",
        "-",
        "-",
        "33600",
        "",
        "128",
        "  10MB",
        "可",
        "カード/他/引落し",
        "年払い、 割引あり",
        "http://yearly.example/plan",
    };
    EXPECT_EQ(columnsOf(row), expected);
}

// A search formats every row into one buffer: nothing of a fuller row may
// be left in the next one.
// Whole and fractional hours take different paths to their text; the width
// of four holds up to 9999.
TEST(ResultRowTest, baseHoursAroundTheWholeNumberPath)
{
    const struct
    {
        // 0.1F is not exactly 0.1, yet its text must be the short form, without the digits of the
        // rounding error.
        float hours;
        std::u16string_view text;
    } cases[] = {
        { 1.5F, u" 1.5時間" },
        { 9999.0F, u"9999時間" },
        { 10000.0F, u"10000" },
        { 0.1F, u" 0.1時間" },
    };
    IspRecord record;
    // Hours are shown for metered fixed plans, type 2; for a fixed or metered plan the column
    // would be a dash.
    record.PlanType = 2;
    for (const auto& c : cases) {
        record.BaseHours = c.hours;
        EXPECT_EQ(utf8(formatResultRow(record, 0).columns[BaseHoursText]), utf8(c.text)) << c.hours;
    }
}

TEST(ResultRowTest, reusedRowHoldsOnlyTheNewRecord)
{
    ResultRow row;
    // This overload writes into the caller's row, which the second call then has to overwrite
    // completely.
    formatResultRow(recordNamed(rowRecords(), u"FIXED_YEARLY"), 2000, row);
    const IspRecord sparse = recordNamed(rowRecords(), u"METER_NONE");
    formatResultRow(sparse, 0, row);
    // A row formatted from scratch is the measure: any text left over from FIXED_YEARLY makes the
    // two differ.
    EXPECT_EQ(columnsOf(row), columnsOf(formatResultRow(sparse, 0)));
}

} // namespace
} // namespace kumoroku
