/*
 * Checks which plan records the filter lists or drops, and the monthly amount it works out on the
 * way. Most checks are rows of FilterCase tables: a row names a fixture record, edits the default
 * criteria and states the verdict, and one parameterised body runs it. The plain tests at the end
 * keep one filter over several records instead, because the filter has state: apply() judges a
 * record against the row last given to remember(), and reset() forgets that row. In those tests
 * the order of the calls is part of what is checked.
 */
#include "search/RecordFilter.h"

#include "Fixtures.h"
#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"

#include <gtest/gtest.h>
#include <type_traits>
#include <vector>

namespace kumoroku {
namespace {

using testing::readFixture;
using testing::recordNamed;

// The fixture is read once, on the first call, and the reference stays valid for the rest of the
// run. The records are shared by all tests, so each test works on its own copy; apply() writes
// into the record it is given.
const std::vector<IspRecord>& filterRecords()
{
    static const std::vector<IspRecord> records = readFixture("filter.dat");
    return records;
}

// Marks a row that states no amount. Zero could not serve, since NoPeriodIsZero and NoFeeIsZero
// expect exactly 0; a row that expected -1 would go unchecked.
constexpr std::int32_t kAnyAmount = -1;

// One table row, filled by position, so the order of the fields matters to every table below.
struct FilterCase
{
    // Becomes part of the test's name, so it must be unique within its table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* label;
    std::u16string_view record;
    // A plain function pointer: only lambdas without captures convert to it, so a row cannot
    // depend on outside variables.
    void (*criteria)(SearchCriteria&);
    bool listed;
    // Compared only when listed is true; an amount stated on a dropped row would be ignored.
    std::int32_t monthlyAmount = kAnyAmount;
};

// Shared by all the tables: each INSTANTIATE_TEST_SUITE_P below runs the one test body with its
// own rows.
class RecordFilterCaseTest : public ::testing::TestWithParam<FilterCase>
{
};

// Each case starts from the criteria of an untouched window, on a fresh filter.
TEST_P(RecordFilterCaseTest, listsOrDrops)
{
    const FilterCase& c = GetParam();
    SearchCriteria criteria = ReadSearchCriteria(CriteriaControls {});
    // The edit comes before the filter is built, so that the constructor sees the final criteria.
    c.criteria(criteria);
    RecordFilter filter(criteria);
    IspRecord record = recordNamed(filterRecords(), c.record);

    EXPECT_EQ(filter.apply(record), c.listed);
    // monthlyAmount() takes no record, so it has to be read after the apply() it belongs to and
    // before the next one.
    if (c.listed && c.monthlyAmount != kAnyAmount) {
        EXPECT_EQ(filter.monthlyAmount(), c.monthlyAmount);
    }
}

// For rows that test the default criteria as they are.
void none(SearchCriteria&) { }

// The key is searched as a substring: AP_043 is listed for 3_ but dropped for 03_. Digits match
// whatever their width, in the key or in the record. Mode 1 adds nationwide plans to those the key
// finds, and with an empty key lists them alone, so BASE is dropped; mode 2 lists nationwide plans
// whatever the key.
const FilterCase kAccessPointCases[] = {
    { "EmptyAreaFindsAnyAccessPoint", u"BASE", none, true },
    { "EmptyAreaDropsPlanWithoutAccessPoints", u"AP_NONE", none, false },
    { "AreaCodeMatches", u"BASE", [](SearchCriteria& s) { s.AreaKey = u"03_"; }, true },
    { "AreaCodeIsASubstring", u"AP_043", [](SearchCriteria& s) { s.AreaKey = u"3_"; }, true },
    { "OtherAreaCodeDropped", u"AP_043", [](SearchCriteria& s) { s.AreaKey = u"03_"; }, false },
    { "FullWidthDigitsFindSameCode", u"BASE", [](SearchCriteria& s) { s.AreaKey = u"０３_"; },
        true },
    { "FullWidthAccessPoints", u"AP_WIDE", [](SearchCriteria& s) { s.AreaKey = u"045_"; }, true },
    { "FullWidthAccessPointsOtherCode", u"AP_WIDE", [](SearchCriteria& s) { s.AreaKey = u"06_"; },
        false },
    { "FullWidthDigitsDropOtherCode", u"AP_043", [](SearchCriteria& s) { s.AreaKey = u"０３_"; },
        false },
    { "WithNationwideEmptyAreaDropsAreaPlans", u"BASE",
        [](SearchCriteria& s) { s.AccessPointMode = 1; }, false },
    { "WithNationwideEmptyAreaListsNationwide", u"AP_NATION",
        [](SearchCriteria& s) { s.AccessPointMode = 1; }, true },
    { "WithNationwideAreaCodeMatches", u"BASE",
        [](SearchCriteria& s) {
            s.AccessPointMode = 1;
            s.AreaKey = u"045_";
        },
        true },
    { "WithNationwideOtherAreaListsNationwide", u"AP_06_NATION",
        [](SearchCriteria& s) {
            // WithNationwideOtherAreaDropped uses the same criteria on BASE and expects a drop, so
            // it is the nationwide access that lists this plan, not the key.
            s.AccessPointMode = 1;
            s.AreaKey = u"011_";
        },
        true },
    { "WithNationwideOtherAreaDropped", u"BASE",
        [](SearchCriteria& s) {
            s.AccessPointMode = 1;
            s.AreaKey = u"011_";
        },
        false },
    { "NationwideOnlyIgnoresAreaCode", u"BASE",
        [](SearchCriteria& s) {
            // The key 03_ finds BASE in AreaCodeMatches; that BASE is dropped here shows that the
            // key has no say in mode 2.
            s.AccessPointMode = 2;
            s.AreaKey = u"03_";
        },
        false },
    { "NationwideOnlyListsNationwide", u"AP_NATION",
        [](SearchCriteria& s) {
            s.AccessPointMode = 2;
            s.AreaKey = u"03_";
        },
        true },
};
// The last argument names each test by its label; without it GoogleTest would number them, and the
// numbers would shift with every inserted row.
INSTANTIATE_TEST_SUITE_P(AccessPoints, RecordFilterCaseTest, ::testing::ValuesIn(kAccessPointCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// A type 3 plan with a fixed option can pass as a fixed plan: with metered plans unwanted TYPE3 is
// dropped but TYPE3_OPT is listed, until WantFixed is off too. Type 0 belongs to none of the three
// switches and passes with all of them off.
const FilterCase kPlanTypeCases[] = {
    { "FixedUnwanted", u"BASE", [](SearchCriteria& s) { s.WantFixed = 0; }, false },
    { "MeteredFixedUnwanted", u"TYPE2", [](SearchCriteria& s) { s.WantMeteredFixed = 0; }, false },
    { "MeteredUnwanted", u"TYPE3", [](SearchCriteria& s) { s.WantMetered = 0; }, false },
    { "OtherTypeNeverExcluded", u"TYPE0",
        [](SearchCriteria& s) { s.WantFixed = s.WantMeteredFixed = s.WantMetered = 0; }, true },
    { "FixedOptionPassesAsFixed", u"TYPE3_OPT", [](SearchCriteria& s) { s.WantMetered = 0; },
        true },
    { "FixedOptionNeedsFixedWanted", u"TYPE3_OPT",
        [](SearchCriteria& s) { s.WantMetered = s.WantFixed = 0; }, false },
};
INSTANTIATE_TEST_SUITE_P(PlanType, RecordFilterCaseTest, ::testing::ValuesIn(kPlanTypeCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// The monthly amount is the fee divided by its period in months, rounded to the nearest yen: 5000
// / 12 = 416.67 gives 417. An exact half goes to the even neighbour, so 2500.5 gives 2500 and
// 2501.5 gives 2502. Both limits are inclusive: 1250 passes when minimum and maximum are 1250, and
// fails a minimum of 1251 or a maximum of 1249.
const FilterCase kFeeCases[] = {
    { "YearlyFeePerMonth", u"FEE_5000_12", none, true, 417 },
    { "TwoMonthFee", u"FEE_2500_2", none, true, 1250 },
    { "HalfRoundsDownToEven", u"FEE_HALF_DOWN", none, true, 2500 },
    { "HalfRoundsUpToEven", u"FEE_HALF_UP", none, true, 2502 },
    // Without a period there is no recurring charge, whatever the
    // access-point search found before.
    { "NoPeriodIsZero", u"FEE_NO_PERIOD", [](SearchCriteria& s) { s.AreaKey = u"03_"; }, true, 0 },
    { "NoPeriodFailsMinimum", u"FEE_NO_PERIOD",
        [](SearchCriteria& s) {
            s.AreaKey = u"03_";
            s.MinMonthlyFee = 1;
        },
        false },
    { "NoFeeIsZero", u"FEE_ZERO", none, true, 0 },
    { "AtBothLimits", u"FEE_2500_2",
        [](SearchCriteria& s) { s.MinMonthlyFee = s.MaxMonthlyFee = 1250; }, true, 1250 },
    { "BelowMinimum", u"FEE_2500_2", [](SearchCriteria& s) { s.MinMonthlyFee = 1251; }, false },
    { "AboveMaximum", u"FEE_2500_2", [](SearchCriteria& s) { s.MaxMonthlyFee = 1249; }, false },
    { "MeteredSkipsFeeLimits", u"TYPE3",
        [](SearchCriteria& s) {
            // The minimum lies above the maximum, so no amount could meet both; the plan is listed
            // only if neither limit is applied to it.
            s.MinMonthlyFee = 10000;
            s.MaxMonthlyFee = 100;
        },
        true },
    { "OtherTypeHasFeeLimits", u"TYPE0", [](SearchCriteria& s) { s.MaxMonthlyFee = 1999; }, false },
    { "FixedOptionAboveMaximum", u"TYPE3_OPT", [](SearchCriteria& s) { s.MaxMonthlyFee = 499; },
        false },
    { "FixedOptionAtMaximum", u"TYPE3_OPT", [](SearchCriteria& s) { s.MaxMonthlyFee = 500; },
        true },
    { "FixedOptionOnFixedPlan", u"OPT_800", [](SearchCriteria& s) { s.MaxMonthlyFee = 799; },
        false },
    { "JoinFeeAtMaximum", u"JOIN_3000", [](SearchCriteria& s) { s.MaxJoinFee = 3000; }, true },
    { "JoinFeeAboveMaximum", u"JOIN_3000", [](SearchCriteria& s) { s.MaxJoinFee = 2999; }, false },
    { "YearlyHidden", u"FEE_5000_12", [](SearchCriteria& s) { s.HideAnnual = 1; }, false },
    { "OtherPeriodNotHidden", u"FEE_2500_2", [](SearchCriteria& s) { s.HideAnnual = 1; }, true },
};
INSTANTIATE_TEST_SUITE_P(Fees, RecordFilterCaseTest, ::testing::ValuesIn(kFeeCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Stored values from 101 on count as minutes: 600 is 10 hours, which meets a minimum of 10 but not
// 11, and 101 is about 1.7 hours, short of 3. A value of 100 is still hours. BASE passes a minimum
// of 50 because the limit concerns metered fixed plans alone.
const FilterCase kHoursCases[] = {
    { "MinutesAsHours", u"HOURS_600", [](SearchCriteria& s) { s.MinBaseHours = 10; }, true },
    { "MinutesBelowMinimum", u"HOURS_600", [](SearchCriteria& s) { s.MinBaseHours = 11; }, false },
    { "From101OnMinutes", u"HOURS_101", [](SearchCriteria& s) { s.MinBaseHours = 3; }, false },
    { "Below101Hours", u"HOURS_100", [](SearchCriteria& s) { s.MinBaseHours = 100; }, true },
    { "HalfHourRoundsToEven", u"HOURS_2_5", [](SearchCriteria& s) { s.MinBaseHours = 3; }, false },
    { "HalfHourMeetsItsEvenHour", u"HOURS_2_5", [](SearchCriteria& s) { s.MinBaseHours = 2; },
        true },
    { "OnlyMeteredFixedPlansHaveHours", u"BASE", [](SearchCriteria& s) { s.MinBaseHours = 50; },
        true },
};
INSTANTIATE_TEST_SUITE_P(BaseHours, RecordFilterCaseTest, ::testing::ValuesIn(kHoursCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// BASE is a 28800 modem with ISDN 64.
const FilterCase kSpeedCases[] = {
    { "NoCheckedSpeedOffered", u"BASE",
        [](SearchCriteria& s) {
            // One flag per speed. For BASE, flag 0 stands for its modem speed and flag 5 for its
            // ISDN speed; flags 1 and 6, set here, match neither.
            s.SpeedChecked = { 0, 1, 0, 0, 0, 0, 1 };
        },
        false },
    { "IsdnSpeedChecked", u"BASE",
        [](SearchCriteria& s) {
            // Only flag 5 is added to the row above. One offered speed is enough, even though
            // flags 1 and 6 still find nothing.
            s.SpeedChecked = { 0, 1, 0, 0, 0, 1, 1 };
        },
        true },
    { "AnalogSpeedChecked", u"BASE",
        [](SearchCriteria& s) {
            s.SpeedChecked = { 1, 0, 0, 0, 0, 0, 0 };
        },
        true },
    { "NoSpeedsAtAll", u"SPEED_NONE", none, false },
    { "AnalogSpeedMustBeExact", u"SPEED_PADDED", none, false },
    { "IsdnSpeedInFullWidth", u"SPEED_WIDE_ISDN",
        [](SearchCriteria& s) {
            // Full-width digits are accepted for an ISDN speed, whereas SPEED_PADDED above shows
            // that an analog speed is not tidied before it is compared.
            s.SpeedChecked = { 0, 0, 0, 0, 0, 1, 0 };
        },
        true },
};
INSTANTIATE_TEST_SUITE_P(Speed, RecordFilterCaseTest, ::testing::ValuesIn(kSpeedCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// A homepage size of 999 means unlimited in the list, yet here it is compared as a plain number
// and fails a minimum of 1000. CgiMode 1 takes flag 1 alone, and mode 2 takes the other flag. For
// PIAFS, a zero, an empty text and a text that is no number all count as not offered.
const FilterCase kServiceCases[] = {
    { "HomepageBelowMinimum", u"HP_5", [](SearchCriteria& s) { s.MinHomepageMB = 6; }, false },
    { "UnlimitedHomepage", u"HP_999", [](SearchCriteria& s) { s.MinHomepageMB = 999; }, true },
    { "UnlimitedIsStill999", u"HP_999", [](SearchCriteria& s) { s.MinHomepageMB = 1000; }, false },
    { "CgiWantedAllowed", u"CGI_1", [](SearchCriteria& s) { s.CgiMode = 1; }, true },
    { "CgiWantedOtherFlag", u"CGI_2", [](SearchCriteria& s) { s.CgiMode = 1; }, false },
    { "CgiUnwantedAllowed", u"CGI_1", [](SearchCriteria& s) { s.CgiMode = 2; }, false },
    { "CgiUnwantedOtherFlag", u"CGI_2", [](SearchCriteria& s) { s.CgiMode = 2; }, true },
    { "PiafsPresent", u"PIAFS_1", [](SearchCriteria& s) { s.PiafsRequired = 1; }, true },
    { "PiafsZero", u"BASE", [](SearchCriteria& s) { s.PiafsRequired = 1; }, false },
    { "PiafsEmpty", u"PIAFS_EMPTY", [](SearchCriteria& s) { s.PiafsRequired = 1; }, false },
    { "PiafsNotANumber", u"PIAFS_TEXT", [](SearchCriteria& s) { s.PiafsRequired = 1; }, false },
    { "PiafsNotRequired", u"PIAFS_EMPTY", none, true },
    { "HeaderRecord", u"名前", none, false },
};
INSTANTIATE_TEST_SUITE_P(Services, RecordFilterCaseTest, ::testing::ValuesIn(kServiceCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

TEST(RecordFilterTest, listedNameIsHalfWidth)
{
    RecordFilter filter(ReadSearchCriteria(CriteriaControls {}));
    // The record is not const: apply() replaces its Name by the half-width form in place.
    IspRecord record = recordNamed(filterRecords(), u"ＡＢＣネット");
    ASSERT_TRUE(filter.apply(record));
    EXPECT_EQ(testing::utf8(record.Name), testing::utf8(u"ABCﾈｯﾄ"));

    // Each name its own form, whatever name came before.
    for (const std::u16string_view name :
        { u"ＸＹＺ", u"ＡＢＣネット", u"ＡＢＣネット", u"ＸＹＺ" }) {
        // The names run through a change, an immediate repeat and a return to the first one, so a
        // converted form kept from an earlier name would show up as a wrong result.
        IspRecord other = record;
        other.Name = name;
        // The conversion is already done by passesConditions(), without a call to apply().
        ASSERT_TRUE(filter.passesConditions(other));
        EXPECT_EQ(testing::utf8(other.Name), testing::utf8(text::toHalfWidth(name)));
    }
}

// The same ISP again: listed while its access points stay the same, dropped
// once they differ, listed again after another ISP's row. Only listed rows
// are remembered.
TEST(RecordFilterTest, repeatedIspWithOtherAccessPointsIsDropped)
{
    RecordFilter filter(ReadSearchCriteria(CriteriaControls {}));
    const IspRecord abc = recordNamed(filterRecords(), u"ＡＢＣネット");
    IspRecord abcOtherPoints = abc;
    // Same name as abc with another list of access points, which is the one combination the repeat
    // rule drops.
    abcOtherPoints.AccessPoints = u"03_06_";
    const IspRecord other = recordNamed(filterRecords(), u"BASE");
    const IspRecord dropped = recordNamed(filterRecords(), u"AP_NONE");

    // Step 2 is dropped and so not remembered; step 3 is therefore still compared with the ABC row
    // of step 1 and dropped. Step 4 makes BASE the remembered row, and step 5 is no repeat any
    // more.
    const struct
    {
        const IspRecord& record;
        bool listed;
    } sequence[] = {
        { abc, true },
        { abc, true },
        { dropped, false },
        { abcOtherPoints, false },
        { other, true },
        { abcOtherPoints, true },
    };
    int step = 0;
    for (const auto& [input, listed] : sequence) {
        // A copy, as apply() rewrites the name and the sequence refers to the same records more
        // than once.
        IspRecord record = input;
        EXPECT_EQ(filter.apply(record), listed) << "step " << step;
        // Were the dropped row of step 2 remembered as well, it would take the place of ABC and
        // step 3 would be listed.
        if (listed)
            filter.remember(record);
        ++step;
    }

    // The remembered name is half-width because remember() was given the record after apply() had
    // converted it.
    EXPECT_EQ(filter.prevName(), u"ABCﾈｯﾄ");
    filter.reset();
    IspRecord again = abcOtherPoints;
    EXPECT_TRUE(filter.apply(again));
}

// One filter over plans in a row: each plan's own access points decide,
// whether they are the same as the plan's before, differ from them in one
// unit or only in width, or are empty; in every access-point mode.
TEST(RecordFilterTest, accessPointsDecideForEachPlanInARow)
{
    const IspRecord base = recordNamed(filterRecords(), u"BASE");
    // Neighbouring equal entries test a repeat, and the others a change. 0000_ is the entry that
    // counts as nationwide: mode 0 drops it for the key 03_, while modes 1 and 2 list it.
    const std::u16string_view lists[]
        = { u"03_", u"03_", u"06_", u"06_", u"０３_", u"", u"0000_", u"0000_", u"03_06_", u"03_" };
    const struct
    {
        int mode;
        std::u16string_view area;
        // Sized by lists, one value per plan. When a plan is added there, each row needs a value
        // at the same place: a missing one silently becomes false.
        bool listed[std::extent_v<decltype(lists)>];
    } modes[] = {
        { 0, u"03_", { true, true, false, false, true, false, false, false, true, true } },
        { 1, u"03_", { true, true, false, false, true, false, true, true, true, true } },
        { 2, u"", { false, false, false, false, false, false, true, true, false, false } },
    };
    for (const auto& [mode, area, listed] : modes) {
        SearchCriteria criteria = ReadSearchCriteria(CriteriaControls {});
        criteria.AccessPointMode = mode;
        criteria.AreaKey = area;
        // One filter for all plans of a mode. Built inside the inner loop, it could not show a
        // result carried over from the plan before.
        RecordFilter filter(criteria);
        for (std::size_t i = 0; i < std::size(lists); ++i) {
            IspRecord record = base;
            record.AccessPoints = lists[i];
            // Another provider each time: the repeat rule stays out of it.
            record.Name = std::u16string(i + 1, u'n');
            EXPECT_EQ(filter.apply(record), listed[i]) << "mode " << mode << ", plan " << i;
        }
    }
}

// Before the first row nothing is remembered: no name, whatever it is, makes
// the first plan a repeat, and the first row always starts a new ISP.
TEST(RecordFilterTest, firstPlanIsNeverARepeat)
{
    RecordFilter filter(ReadSearchCriteria(CriteriaControls {}));
    const IspRecord base = recordNamed(filterRecords(), u"BASE");
    // Two widths of one word, which become the same name once converted, and an empty name, which
    // must not be mistaken for an empty remembered name.
    for (const std::u16string_view name : { u"temp", u"ｔｅｍｐ", u"" }) {
        // The apply() further down is never followed by remember(), so the rounds without a reset
        // also start with nothing remembered, though the filter is shared by all names.
        for (const bool afterReset : { false, true }) {
            if (afterReset) {
                IspRecord other = base;
                ASSERT_TRUE(filter.apply(other));
                // Gives reset() a row to forget.
                filter.remember(other);
                filter.reset();
            }
            IspRecord record = base;
            record.Name = name;
            ASSERT_TRUE(filter.apply(record)) << "after reset: " << afterReset;
            std::int32_t rowNumber = 0;
            std::int32_t ispCount = 0;
            // listedBefore() tells the counter whether a row came before. Both counts start at
            // zero, so an ispCount of 1 means that the row was taken as a new ISP, even with an
            // empty name.
            countListedRow(record.Name, filter.listedBefore(), rowNumber, ispCount);
            EXPECT_EQ(ispCount, 1) << afterReset;
        }
    }
}

} // namespace
} // namespace kumoroku
