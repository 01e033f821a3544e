#include "search/CostPicture.h"

#include "search/RecordFilter.h"
#include "search/SearchRun.h"

#include <gtest/gtest.h>

namespace kumoroku {
namespace {

// Three plans whose totals cross: metered at 10 yen for 3 minutes with local
// calls (400 yen an hour), 3000 yen with local calls (3000 + 200 an hour),
// 4000 yen with a nationwide number at 5 yen for 3 minutes (4000 + 100 an
// hour). The first is cheapest up to 13 1/3 hours, then the third; the
// second never.
struct ThreePlans : ::testing::Test
{
    ThreePlans()
    {
        criteria.AreaKey = u"03_";
        criteria.EstimateMinutes = 40 * 60;
        criteria.Calls = CallChargeInputs { {}, { 5, 3 } };
        criteria.AccessPointMode = 1;
        criteria.WantFixed = criteria.WantMetered = 1;
        criteria.SpeedChecked.fill(1);
        criteria.MaxMonthlyFee = criteria.MaxJoinFee = 9999999;
        metered.PlanType = 3;
        metered.MeterYen = u"10";
        metered.MeterMinutes = u"3";
        metered.AccessPoints = u"03_";
        metered.AnalogSpeed = u"28800";
        fixed.PlanType = 1;
        fixed.Fee = 3000;
        fixed.PeriodMonths = 1;
        fixed.AccessPoints = u"03_";
        fixed.AnalogSpeed = u"28800";
        nationwide = fixed;
        nationwide.Fee = 4000;
        nationwide.AccessPoints = u"0000_";
    }

    // The listed row of a plan, as the search makes it.
    ResultRow rowOf(IspRecord record)
    {
        RecordFilter filter(criteria);
        EXPECT_TRUE(filter.passesConditions(record));
        ResultRow row;
        ListedRowFormatter(criteria).format(record, filter, row);
        return row;
    }

    SearchCriteria criteria;
    IspRecord metered;
    IspRecord fixed;
    IspRecord nationwide;
};

TEST_F(ThreePlans, PointsAtTheHoursAreTheListsTotals)
{
    const std::vector<ResultRow> rows { rowOf(metered), rowOf(fixed), rowOf(nationwide) };
    std::vector<PlanBill> bills;
    bills.reserve(rows.size());
    for (const ResultRow& row : rows)
        bills.push_back(row.bill);
    for (const std::int32_t minutes : { 40 * 60, 90, 0 }) {
        criteria.EstimateMinutes = minutes;
        const CostPicture picture(bills, CallCharge(criteria.AreaKey, *criteria.Calls), minutes);
        for (std::size_t p = 0; p < rows.size(); ++p) {
            const ResultRow row = rowOf(std::vector { metered, fixed, nationwide }[p]);
            const auto& points = picture.curve(p);
            const auto at = std::find_if(points.begin(), points.end(),
                [&](const CostPicture::Point& point) { return point.minutes == minutes; });
            ASSERT_NE(at, points.end()) << minutes;
            ASSERT_TRUE(at->total.has_value());
            EXPECT_EQ(amountText(*at->total, 7), row.totalWithCalls) << p << " at " << minutes;
        }
    }
    EXPECT_EQ(rows[0].totalWithCalls, u"  16000円");
    EXPECT_EQ(rows[2].totalWithCalls, u"   8000円");
}

TEST_F(ThreePlans, SaysWhereTheCheapestChanges)
{
    std::vector<PlanBill> bills { rowOf(metered).bill, rowOf(fixed).bill, rowOf(nationwide).bill };
    const CallCharge calls(criteria.AreaKey, *criteria.Calls);
    const CostPicture picture(bills, calls, 40 * 60);
    // 2N is 80 hours, less than 100.
    EXPECT_EQ(picture.endMinutes(), 100 * 60);
    EXPECT_EQ(cheapestRunsText(picture.cheapestRuns(), { u"A", u"B", u"C" }),
        u"0–14 時間: A、14–100 時間: C");
    // At 300 hours the range is 600 hours; a plan without a price is passed
    // over, and where none has one the run says so.
    bills.push_back({});
    const CostPicture longer(bills, calls, 300 * 60);
    EXPECT_EQ(longer.endMinutes(), 600 * 60);
    EXPECT_EQ(cheapestRunsText(longer.cheapestRuns(), { u"A", u"B", u"C", u"D" }),
        u"0–14 時間: A、14–600 時間: C");
    EXPECT_EQ(cheapestRunsText(CostPicture({ PlanBill {} }, calls, 60).cheapestRuns(), { u"D" }),
        u"0–100 時間: -");
}

// Below the night hours the night part is all of the time.
TEST_F(ThreePlans, NightPartFitsTheHours)
{
    criteria.Calls->NightService = true;
    criteria.Calls->NightMinutes = 30 * 60;
    const CallCharge calls(criteria.AreaKey, *criteria.Calls);
    const CostPicture picture({ rowOf(fixed).bill }, calls, 40 * 60);
    EXPECT_EQ(picture.totalAt(0, 10 * 60), 3000 + 1800);
    EXPECT_EQ(picture.totalAt(0, 40 * 60), 3000 + 1800 + 2000);
}

} // namespace
} // namespace kumoroku
