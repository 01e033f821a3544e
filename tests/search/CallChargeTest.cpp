#include "search/CallCharge.h"

#include "platform/text/JapaneseText.h"
#include "search/RecordFilter.h"
#include "search/SearchRun.h"

#include <gtest/gtest.h>
#include <optional>

namespace kumoroku {
namespace {

constexpr std::int32_t kForty = 40 * 60;

CallChargeInputs nightService(std::int32_t nightMinutes)
{
    CallChargeInputs inputs;
    inputs.NightService = true;
    inputs.NightMinutes = nightMinutes;
    return inputs;
}

CallChargeInputs withNationwideRate(CallRate rate)
{
    CallChargeInputs inputs;
    inputs.NationwideRate = rate;
    return inputs;
}

struct CallCase
{
    const char* label;
    std::u16string_view areaKey;
    std::u16string_view accessPoints;
    CallChargeInputs inputs;
    std::int32_t minutes;
    std::optional<std::int64_t> charge;
};

class CallChargeTest : public ::testing::TestWithParam<CallCase>
{
};

TEST_P(CallChargeTest, pricesTheMonthsCalls)
{
    const CallCase& c = GetParam();
    const CallCharge calls(c.areaKey, c.inputs);
    EXPECT_EQ(calls.charge(calls.accessOf(c.accessPoints), c.minutes), c.charge);
}

const CallCase kCases[] = {
    // 40 hours at 10 yen for 3 minutes: 800 units.
    { "Local", u"03_", u"011_03_06_", {}, kForty, 8000 },
    // A local number is called even where a nationwide one is listed too.
    { "LocalBeforeNationwide", u"03_", u"0000_03_", withNationwideRate({ 20, 3 }), kForty, 8000 },
    { "Nationwide", u"03_", u"0000_06_", withNationwideRate({ 20, 3 }), kForty, 16000 },
    { "Neither", u"03_", u"06_011_", {}, kForty, std::nullopt },
    { "NoAccessPoints", u"03_", u"", {}, kForty, std::nullopt },
    // Without an area code only the nationwide numbers have a price.
    { "NoAreaCodeNationwide", u"_", u"0000_03_", {}, kForty, 8000 },
    { "NoAreaCodeLocalOnly", u"_", u"03_", {}, kForty, std::nullopt },
    // The access-point condition's rule: width-blind, and a key found inside
    // a longer code.
    { "FullWidthAreaCode", u"０３_", u"03_", {}, kForty, 8000 },
    { "KeyInsideLongerCode", u"3_", u"043_", {}, kForty, 8000 },
    // The night service: its fee and the daytime time at the local rate.
    { "NightServiceNoNightHours", u"03_", u"03_", nightService(0), kForty, 1800 + 8000 },
    { "NightServiceAllNight", u"03_", u"03_", nightService(kForty), kForty, 1800 },
    { "NightServicePartNight", u"03_", u"03_", nightService(30 * 60), kForty, 1800 + 2000 },
    { "NightServiceNotForNationwide", u"03_", u"0000_", nightService(kForty), kForty, 8000 },
    // Night hours without the service are plain local time.
    { "NightHoursWithoutService", u"03_", u"03_", CallChargeInputs { {}, {}, kForty, false, 1800 },
        kForty, 8000 },
    { "MoreNightThanHours", u"03_", u"03_", nightService(kForty + 1), kForty, std::nullopt },
    { "MoreNightThanHoursNoService", u"03_", u"03_", CallChargeInputs { {}, {}, 61, false, 1800 },
        60, std::nullopt },
    // The month is one call: its minutes in started units of the rate.
    { "StartedUnitPaid", u"03_", u"03_", {}, 91, 310 },
    { "OneMinute", u"03_", u"03_", {}, 1, 10 },
    { "LongUnit", u"03_", u"03_", CallChargeInputs { { 10, 180 }, {}, 0, false, 1800 }, 181, 20 },
    { "NoTime", u"03_", u"03_", {}, 0, 0 },
    { "UnitOfNoMinutes", u"03_", u"03_", CallChargeInputs { { 10, 0 }, {}, 0, false, 1800 }, kForty,
        std::nullopt },
};

INSTANTIATE_TEST_SUITE_P(Calls, CallChargeTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<CallCase>& testCase) { return testCase.param.label; });

TEST(CallCharge, TotalNeedsBothParts)
{
    EXPECT_EQ(totalWithCalls(2000, 8000), 10000);
    EXPECT_EQ(totalWithCalls(std::nullopt, 8000), std::nullopt);
    EXPECT_EQ(totalWithCalls(2000, std::nullopt), std::nullopt);
}

// Local means what the 地域 page's condition means: whatever it lists for an
// area code, the call charge calls local, and nothing else.
TEST(CallCharge, LocalIsWhatTheAreaConditionLists)
{
    const std::u16string_view keys[] = { u"03_", u"3_", u"０６_" };
    const std::u16string_view lists[] = { u"03_06_", u"043_", u"06_", u"0000_", u"" };
    for (const std::u16string_view key : keys) {
        SearchCriteria criteria;
        criteria.AreaKey = key;
        criteria.SpeedChecked.fill(1);
        criteria.MaxMonthlyFee = criteria.MaxJoinFee = 9999999;
        RecordFilter filter(criteria);
        const CallCharge calls(key, {});
        for (const std::u16string_view list : lists) {
            IspRecord record;
            record.AccessPoints = list;
            record.AnalogSpeed = u"28800";
            EXPECT_EQ(filter.passesConditions(record), calls.accessOf(list) == CallAccess::Local)
                << text::toUtf8(key) << " in " << text::toUtf8(list);
        }
    }
}

// The row: the estimate, then the total with the calls, "-" when either part
// has no price.
TEST(CallCharge, RowCarriesTheTotal)
{
    SearchCriteria criteria;
    criteria.AreaKey = u"03_";
    criteria.EstimateMinutes = kForty;
    criteria.Calls = CallChargeInputs {};
    const ListedRowFormatter rows(criteria);
    RecordFilter filter(criteria);

    IspRecord fixed;
    fixed.PlanType = 1;
    fixed.AccessPoints = u"03_";
    ResultRow row;
    rows.format(fixed, filter, row);
    EXPECT_EQ(row.estimate, u"      0円");
    EXPECT_EQ(row.totalWithCalls, u"   8000円");

    fixed.AccessPoints = u"06_";
    rows.format(fixed, filter, row);
    EXPECT_EQ(row.totalWithCalls, u"-");

    IspRecord perCall;
    perCall.PlanType = 3;
    perCall.MeterYen = u"300";
    perCall.AccessPoints = u"03_";
    rows.format(perCall, filter, row);
    EXPECT_EQ(row.columns[7], u"300円/回");
    EXPECT_EQ(row.estimate, u"-");
    EXPECT_EQ(row.totalWithCalls, u"-");

    criteria.Calls.reset();
    const ListedRowFormatter withoutCalls(criteria);
    withoutCalls.format(fixed, filter, row);
    EXPECT_EQ(row.totalWithCalls, u"");
}

} // namespace
} // namespace kumoroku
