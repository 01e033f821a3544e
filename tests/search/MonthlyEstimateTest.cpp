#include "search/MonthlyEstimate.h"

#include <gtest/gtest.h>
#include <optional>

namespace kumoroku {
namespace {

struct EstimateCase
{
    const char* label;
    std::int32_t planType;
    std::u16string_view meterYen;
    std::u16string_view meterMinutes;
    float baseHours;
    std::int32_t monthlyAmount;
    std::int32_t minutes;
    std::optional<std::int64_t> estimate;
};

IspRecord planOf(const EstimateCase& c)
{
    IspRecord record;
    record.PlanType = c.planType;
    record.MeterYen = c.meterYen;
    record.MeterMinutes = c.meterMinutes;
    record.BaseHours = c.baseHours;
    return record;
}

class MonthlyEstimateTest : public ::testing::TestWithParam<EstimateCase>
{
};

TEST_P(MonthlyEstimateTest, estimatesTheMonth)
{
    const EstimateCase& c = GetParam();
    EXPECT_EQ(monthlyEstimate(planOf(c), c.monthlyAmount, c.minutes), c.estimate);
}

const EstimateCase kCases[] = {
    // Fixed plans cost their monthly amount, metered data or not.
    { "FixedIsItsMonthlyAmount", 1, u"10", u"3", 0.0F, 2000, 100 * 60, 2000 },
    { "FixedWithoutMeterData", 1, u"", u"", 0.0F, 1800, 40 * 60, 1800 },
    // Fixed with included time: the monthly amount up to the included time...
    { "IncludedTimeNotExceeded", 2, u"10", u"3", 10.0F, 1000, 10 * 60, 1000 },
    { "IncludedTimeNotExceededNoMeterData", 2, u"", u"", 10.0F, 1000, 5 * 60, 1000 },
    // ...then the charge for whole units beyond it: 5 h = 300 min at 10 yen / 3 min.
    { "BeyondIncludedTime", 2, u"10", u"3", 10.0F, 1000, 15 * 60, 2000 },
    // A started unit is paid in full: 61 minutes beyond at 10 yen / 60 min.
    { "StartedUnitPaidInFull", 2, u"10", u"60", 2.5F, 500, 4 * 60, 520 },
    // 101 and more are minutes: 600 min is 10 h.
    { "IncludedTimeInMinutes", 2, u"5", u"1", 600.0F, 1500, 11 * 60, 1800 },
    { "EmptyUnitIsOneMinute", 2, u"5", u"", 600.0F, 1500, 11 * 60, 1800 },
    { "FullWidthDigits", 2, u"１０", u"３", 10.0F, 1000, 15 * 60, 2000 },
    { "NoIncludedTime", 2, u"10", u"1", 0.0F, 800, 1 * 60, 1400 },
    { "MeterMissingWhenNeeded", 2, u"", u"3", 10.0F, 1000, 11 * 60, std::nullopt },
    { "MeterNotANumber", 2, u"約10", u"3", 10.0F, 1000, 11 * 60, std::nullopt },
    { "UnitNotANumber", 2, u"10", u"三", 10.0F, 1000, 11 * 60, std::nullopt },
    { "UnitZero", 2, u"10", u"0", 10.0F, 1000, 11 * 60, std::nullopt },
    { "NegativeCharge", 2, u"-10", u"3", 10.0F, 1000, 11 * 60, std::nullopt },
    // Metered plans pay for all of the time.
    { "MeteredAllOfTheTime", 3, u"10", u"3", 0.0F, 0, 20 * 60, 4000 },
    { "MeteredZeroHours", 3, u"10", u"3", 0.0F, 0, 0 * 60, 0 },
    { "MeteredPerMinute", 3, u"8", u"1", 0.0F, 0, 2 * 60, 960 },
    // Time with a part of an hour: 91 minutes are 31 started units of 3.
    { "MeteredPartOfAnHour", 3, u"10", u"3", 0.0F, 0, 91, 310 },
    { "BeyondIncludedTimeByMinutes", 2, u"10", u"1", 1.5F, 800, 100, 900 },
    { "MeteredWithoutCharge", 3, u"", u"", 0.0F, 0, 20 * 60, std::nullopt },
    // Shown as 300円/回: a charge per call, not per minute.
    { "MeteredPerCall", 3, u"300", u"1", 0.0F, 0, 20 * 60, std::nullopt },
    // Listed as 300円/回 too, though no unit is given.
    { "MeteredPerCallWithoutUnit", 3, u"300", u"", 0.0F, 0, 3 * 60, std::nullopt },
    // Only a metered plan's 300 yen is read as a charge per call.
    { "PerMinuteBeyondIncludedTime", 2, u"300", u"", 0.0F, 0, 3, 900 },
    { "OtherType", 0, u"10", u"3", 0.0F, 1000, 20 * 60, std::nullopt },
    { "UnknownType", 7, u"10", u"3", 0.0F, 1000, 20 * 60, std::nullopt },
    { "NegativeTime", 1, u"", u"", 0.0F, 1000, -1, std::nullopt },
    { "MoreHoursThanAMonthHas", 1, u"", u"", 0.0F, 1000, kMaxEstimateMinutes + 1, std::nullopt },
    // The largest charge still fits: 744 h of the largest per-minute charge.
    { "LargestCharge", 3, u"2147483647", u"1", 0.0F, 0, kMaxEstimateMinutes,
        std::int64_t { 2147483647 } * 744 * 60 },
};

INSTANTIATE_TEST_SUITE_P(Plans, MonthlyEstimateTest, ::testing::ValuesIn(kCases),
    [](const ::testing::TestParamInfo<EstimateCase>& testCase) { return testCase.param.label; });

TEST(MonthlyEstimateText, isAnAmountThatSortsByValueOrADash)
{
    IspRecord metered;
    metered.PlanType = 3;
    metered.MeterYen = u"10";
    metered.MeterMinutes = u"3";
    EXPECT_EQ(monthlyEstimateText(metered, 0, 20 * 60), u"   4000円");
    EXPECT_EQ(monthlyEstimateText(metered, 0, kMaxEstimateMinutes), u" 148800円");
    metered.MeterYen = u"1000";
    EXPECT_EQ(monthlyEstimateText(metered, 0, kMaxEstimateMinutes), u"14880000");
    metered.PlanType = 0;
    EXPECT_EQ(monthlyEstimateText(metered, 0, 20 * 60), u"-");
}

} // namespace
} // namespace kumoroku
