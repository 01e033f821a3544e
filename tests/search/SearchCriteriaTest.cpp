/*
 * Checks the step from raw window controls to search criteria, and the reading of estimate hours
 * below it. Each table row changes a fresh set of controls and, separately, the criteria those
 * controls should give; both begin at the start values, so a row names only what differs. The
 * result of ReadSearchCriteria() is compared as one object, not field by field. The hours are also
 * read directly through readEstimateMinutes(), because the criteria show only that an estimate is
 * absent, not why.
 */
#include "search/SearchCriteria.h"

#include "Fixtures.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace kumoroku {

// GoogleTest finds this by argument-dependent lookup, which does not look into an unnamed
// namespace, so it has to stand in kumoroku beside SearchCriteria. It gives the text of a failed
// comparison.
void PrintTo(const SearchCriteria& c, std::ostream* os)
{
    *os << "{AreaKey \"" << testing::utf8(c.AreaKey) << "\" mode " << c.AccessPointMode << " types "
        << c.WantFixed << c.WantMeteredFixed << c.WantMetered << " fee " << c.MinMonthlyFee << ".."
        << c.MaxMonthlyFee << " join " << c.MaxJoinFee << " hours " << c.MinBaseHours << " MB "
        << c.MinHomepageMB << " cgi " << c.CgiMode << " annual " << c.HideAnnual << " piafs "
        << c.PiafsRequired << " speeds ";
    for (auto s : c.SpeedChecked)
        *os << s;
    // An absent estimate prints nothing, which keeps it apart from an estimate of 0 minutes.
    if (c.EstimateMinutes)
        *os << " estimate " << *c.EstimateMinutes << "min";
    *os << "}";
}

namespace {

// What the controls give as the window starts.
SearchCriteria startCriteria()
{
    SearchCriteria c;
    // The key is the area code with an underscore after it, so with no code entered the underscore
    // stands alone.
    c.AreaKey = u"_";
    c.WantFixed = c.WantMeteredFixed = c.WantMetered = 1;
    c.MaxMonthlyFee = 9999999;
    c.MaxJoinFee = 9999999;
    c.SpeedChecked = { 1, 1, 1, 1, 1, 1, 1 };
    return c;
}

struct CriteriaCase
{
    // Becomes the last part of the test name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* label;
    // Both functions are plain pointers, so the lambdas in the table must not capture anything.
    void (*controls)(CriteriaControls&);
    void (*expected)(SearchCriteria&);
};

class ReadSearchCriteriaTest : public ::testing::TestWithParam<CriteriaCase>
{
};

TEST_P(ReadSearchCriteriaTest, turnsControlValuesIntoCriteria)
{
    CriteriaControls controls;
    GetParam().controls(controls);
    SearchCriteria expected = startCriteria();
    GetParam().expected(expected);
    EXPECT_EQ(ReadSearchCriteria(controls), expected);
}

const CriteriaCase kCriteriaCases[] = {
    { "StartValues", [](CriteriaControls&) {}, [](SearchCriteria&) {} },
    { "AreaCode", [](CriteriaControls& c) { c.Place1 = u"03"; },
        [](SearchCriteria& e) { e.AreaKey = u"03_"; } },
    { "AreaCodeKeepsBlankAndWidth", [](CriteriaControls& c) { c.Place1 = u" ０３"; },
        [](SearchCriteria& e) { e.AreaKey = u" ０３_"; } },
    { "NotANumberMaximumIsZero",
        [](CriteriaControls& c) {
            // Text that is no number turns a maximum into 0, not back into 9999999.
            c.FormMoney2 = u"abc";
            c.FormFirst = u"abc";
        },
        [](SearchCriteria& e) {
            e.MaxMonthlyFee = 0;
            e.MaxJoinFee = 0;
        } },
    { "BlanksAreNotEmpty",
        [](CriteriaControls& c) {
            // Blanks alone count as such text: the maximum falls to 0, while the minimum stays as
            // it started.
            c.FormMoney2 = u"   ";
            c.FormMoney1 = u" ";
        },
        [](SearchCriteria& e) { e.MaxMonthlyFee = 0; } },
    { "NumbersWithBlanksAndSigns",
        [](CriteriaControls& c) {
            c.FormMoney1 = u"-200";
            c.FormMoney2 = u" 3000 ";
            c.FormFirst = u"+500";
            c.FormHour = u"12";
            c.FormHome = u"20";
        },
        [](SearchCriteria& e) {
            e.MinMonthlyFee = -200;
            e.MaxMonthlyFee = 3000;
            e.MaxJoinFee = 500;
            e.MinBaseHours = 12;
            e.MinHomepageMB = 20;
        } },
    { "HalvesRoundToEven",
        [](CriteriaControls& c) {
            // A half goes to the even neighbour: 1500.5 down to 1500, 1501.5 up to 1502. Other
            // fractions go to the nearest number, as 2.6 to 3.
            c.FormMoney1 = u"1500.5";
            c.FormMoney2 = u"1501.5";
            c.FormHour = u"2.6";
        },
        [](SearchCriteria& e) {
            e.MinMonthlyFee = 1500;
            e.MaxMonthlyFee = 1502;
            e.MinBaseHours = 3;
        } },
    { "BeyondInt32KeepsStartValue",
        [](CriteriaControls& c) {
            // Both values lie outside the 32-bit range, the second by just one. The homepage
            // minimum stays as it was, but the join-fee maximum becomes 0, not the 9999999 of
            // startCriteria().
            c.FormHome = u"3000000000";
            c.FormFirst = u"-2147483649";
        },
        [](SearchCriteria& e) { e.MaxJoinFee = 0; } },
    { "NationwideOnlyStillReadsAreaField",
        [](CriteriaControls& c) {
            // The third option gives mode 2 and does not suppress the area key.
            c.Place1 = u"06";
            c.FormPlace2 = { false, false, true };
        },
        [](SearchCriteria& e) {
            e.AreaKey = u"06_";
            e.AccessPointMode = 2;
        } },
    { "OptionGroups",
        [](CriteriaControls& c) {
            c.FormPlace2 = { false, true, false };
            c.FormCgi = { false, false, true };
        },
        [](SearchCriteria& e) {
            e.AccessPointMode = 1;
            e.CgiMode = 2;
        } },
    { "NoOptionSelectedIsZeroAndLastSelectedWins",
        [](CriteriaControls& c) {
            c.FormPlace2 = { false, false, false };
            c.FormCgi = { true, true, false };
        },
        [](SearchCriteria& e) { e.CgiMode = 1; } },
    { "CheckBoxes",
        [](CriteriaControls& c) {
            c.FormKotei = 0;
            c.FormJuryo = 0;
            c.FormShiharai = 1;
            c.Piafs = 1;
            // Copied by position: entries 1 and 5, counted from 0, stay ticked.
            c.Modem = { 0, 1, 0, 0, 0, 1, 0 };
        },
        [](SearchCriteria& e) {
            e.WantFixed = 0;
            e.WantMetered = 0;
            e.HideAnnual = 1;
            e.PiafsRequired = 1;
            e.SpeedChecked = { 0, 1, 0, 0, 0, 1, 0 };
        } },
    { "EstimateHoursTypedFullWidth", [](CriteriaControls& c) { c.EstimateHoursText = u"４０"; },
        [](SearchCriteria& e) { e.EstimateMinutes = 40 * 60; } },
    { "EstimateHoursWithAFraction", [](CriteriaControls& c) { c.EstimateHoursText = u"1.5"; },
        [](SearchCriteria& e) { e.EstimateMinutes = 90; } },
    // Not a usable number of hours: no estimate, and the other fields as ever.
    { "EstimateHoursBeyondAMonth",
        [](CriteriaControls& c) {
            // A month has at most 31 × 24 = 744 hours, so 745 gives no estimate, while the same
            // text is accepted as minimum hours.
            c.EstimateHoursText = u"745";
            c.FormHour = u"745";
        },
        [](SearchCriteria& e) { e.MinBaseHours = 745; } },
};

INSTANTIATE_TEST_SUITE_P(Controls, ReadSearchCriteriaTest, ::testing::ValuesIn(kCriteriaCases),
    [](const auto& testCase) { return std::string(testCase.param.label); });

// Hours with a fraction are minutes; anything that is not hours of one month
// says why, where it used to lose keys ("1.5" became 15, "1e2" 12).
TEST(ReadEstimateMinutesTest, readsHoursOfOneMonthToTheMinute)
{
    using enum EstimateHoursProblem;
    // 0.075 hours is 4.5 minutes and goes to 4, while 0.025 is 1.5 and goes to 2. The two long
    // fractions come to just under and just over half a minute; as doubles they would be the same
    // number, so the reading has to keep the decimal digits. 743.999 hours is 44639.94 minutes and
    // rounds up to the limit itself. 99999999999 is reported as NotHours, not as BeyondRange like
    // 745.
    const struct
    {
        std::u16string_view text;
        // Absent together with None only for the empty text; "0" is a real reading of 0 minutes.
        std::optional<std::int32_t> minutes;
        EstimateHoursProblem problem;
    } cases[] = {
        { u"", std::nullopt, None },
        { u"0", 0, None },
        { u"744", 744 * 60, None },
        { u" 40 ", 2400, None },
        { u"０４０", 2400, None },
        { u"+12", 720, None },
        { u"1.5", 90, None },
        { u"１．５", 90, None },
        { u"40.0", 2400, None },
        { u"1.", 60, None },
        { u".5", 30, None },
        { u"0.25", 15, None },
        // To the nearest minute, an exact half to the even one.
        { u"0.0125", 1, None },
        { u"0.025", 2, None },
        { u"0.075", 4, None },
        { u"0.00833333333333333333", 0, None },
        { u"0.00833333333333333334", 1, None },
        { u"743.999", 744 * 60, None },
        { u"744.5", std::nullopt, BeyondRange },
        { u"744.01", std::nullopt, BeyondRange },
        { u"745", std::nullopt, BeyondRange },
        { u"-1", std::nullopt, BeyondRange },
        { u"-0.5", std::nullopt, BeyondRange },
        { u"1e2", std::nullopt, NotHours },
        { u"   ", std::nullopt, NotHours },
        { u".", std::nullopt, NotHours },
        { u"1.5.", std::nullopt, NotHours },
        { u"1,5", std::nullopt, NotHours },
        { u"40h", std::nullopt, NotHours },
        { u"abc", std::nullopt, NotHours },
        { u"99999999999", std::nullopt, NotHours },
    };
    for (const auto& c : cases) {
        const EstimateHoursReading reading = readEstimateMinutes(c.text);
        EXPECT_EQ(reading.minutes, c.minutes) << testing::utf8(std::u16string(c.text));
        EXPECT_EQ(reading.problem, c.problem) << testing::utf8(std::u16string(c.text));
    }
}

} // namespace
} // namespace kumoroku
