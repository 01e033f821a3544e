#include "search/RecordFilter.h"

#include "platform/text/JapaneseText.h"

#include <cmath>
#include <limits>

namespace kumoroku {

namespace {

// Against a view the lengths are compared first, before any character.
using namespace std::string_view_literals;

constexpr std::u16string_view kHeaderName = u"名前";
// Before the first row nothing is remembered: no value read from the data
// file holds a line end, so this is no name and no access-point list.
constexpr std::u16string_view kStartMemory = u"\n";

// Nearest integer, an exact half to the even neighbour (the default
// rounding mode), kept within int32 for malformed data.
std::int32_t roundToInt32(double value)
{
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    const double rounded = std::nearbyint(value);
    if (!(rounded >= lowest))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded > highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

} // namespace

RecordFilter::RecordFilter(const SearchCriteria& criteria)
    : m_criteria(criteria)
{
    reset();
}

void RecordFilter::reset()
{
    // With an empty area-code field, mode 1 looks for the nationwide access
    // points alone: "____" occurs in no access-point list.
    if (m_criteria.AccessPointMode == 1 && m_criteria.AreaKey == u"_")
        m_areaKey = TextNeedle(u"____");
    else
        m_areaKey = TextNeedle(m_criteria.AreaKey);
    m_prevName = kStartMemory;
    m_prevAccessPoints = kStartMemory;
    m_accessPoints.forget();
    m_monthlyAmount = 0;
}

bool RecordFilter::passesAccessPoints(const IspRecord& record)
{
    // A provider's plans mostly share one list of access points.
    return m_accessPoints.of(record.AccessPoints, [this](std::u16string_view list, bool& passes) {
        switch (m_criteria.AccessPointMode) {
        case 1:
            passes = m_areaKey.foundIn(list) || nationwideNeedle().foundIn(list);
            return;
        case 2:
            passes = nationwideNeedle().foundIn(list);
            return;
        default:
            passes = m_areaKey.foundIn(list);
            return;
        }
    });
}

bool RecordFilter::passesSpeed(const IspRecord& record) const
{
    const auto& checked = m_criteria.SpeedChecked;
    const auto& needles = isdnNeedles();
    // Each condition only counts when its box is checked; one match is enough.
    return (checked[0] != 0 && record.AnalogSpeed == u"28800"sv)
        || (checked[1] != 0 && record.AnalogSpeed == u"33600"sv)
        || (checked[2] != 0 && record.AnalogSpeed == u"56000"sv)
        || (checked[3] != 0 && needles.isdn384.foundIn(record.IsdnSpeeds))
        || (checked[4] != 0 && needles.isdn576.foundIn(record.IsdnSpeeds))
        || (checked[5] != 0 && needles.isdn64.foundIn(record.IsdnSpeeds))
        || (checked[6] != 0 && needles.isdn128.foundIn(record.IsdnSpeeds));
}

bool RecordFilter::apply(IspRecord& record)
{
    return passesConditions(record) && !repeatsListedIsp(record);
}

bool RecordFilter::repeatsListedIsp(const IspRecord& record) const
{
    return kumoroku::repeatsListedIsp(record.Name, record.AccessPoints, listedBefore());
}

bool RecordFilter::passesConditions(IspRecord& record)
{
    const SearchCriteria& c = m_criteria;

    if (record.Name == kHeaderName)
        return false;

    if (!passesAccessPoints(record))
        return false;

    bool excluded = (record.PlanType == 1 && c.WantFixed == 0)
        || (record.PlanType == 2 && c.WantMeteredFixed == 0)
        || (record.PlanType == 3 && c.WantMetered == 0);
    // A plan with a fixed-rate option is wanted whenever fixed rates are.
    if (c.WantFixed != 0 && record.FixedOptionFee != 0)
        excluded = false;
    if (excluded)
        return false;

    // Metered plans have no monthly amount and skip its limits.
    m_monthlyAmount = 0;
    if (record.PlanType != 3) {
        // A plan without a fee or a period has no recurring monthly charge.
        if (record.Fee != 0 && record.PeriodMonths != 0) {
            m_monthlyAmount = roundToInt32(
                static_cast<double>(record.Fee) / static_cast<double>(record.PeriodMonths));
        }
        if (m_monthlyAmount < c.MinMonthlyFee || m_monthlyAmount > c.MaxMonthlyFee)
            return false;
    }

    if (record.PlanType == 2) {
        // From 101 on the data gives minutes, not hours.
        const double base = record.BaseHours;
        const double hours = std::nearbyint(base >= 101.0 ? base / 60.0 : base);
        if (hours < static_cast<double>(c.MinBaseHours))
            return false;
    }

    if (record.JoinFee > c.MaxJoinFee)
        return false;

    if (!passesSpeed(record))
        return false;

    if (record.HomepageMB < c.MinHomepageMB)
        return false;

    if (c.CgiMode == 1 && record.CgiFlag != 1)
        return false;
    if (c.CgiMode == 2 && record.CgiFlag == 1)
        return false;

    if (c.HideAnnual != 0 && record.PeriodMonths == 12)
        return false;

    // Applies to metered plans too: the option is a monthly charge.
    if (record.FixedOptionFee > c.MaxMonthlyFee)
        return false;

    if (c.PiafsRequired != 0) {
        const auto piafs = text::textToNumber(record.PiafsField);
        if (!piafs || *piafs == 0)
            return false;
    }

    // ASCII has no full-width forms: such a name is already half-width.
    if (!isAscii(record.Name)) {
        record.Name = m_halfWidthNames.of(record.Name,
            [](std::u16string_view name, std::u16string& form) { text::toHalfWidth(name, form); });
    }
    return true;
}

void RecordFilter::remember(const IspRecord& listed)
{
    keepText(m_prevName, listed.Name);
    keepText(m_prevAccessPoints, listed.AccessPoints);
}

} // namespace kumoroku
