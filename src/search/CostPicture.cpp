/*
 * Samples each plan's total once, in the constructor, into the curves that highestTotal() scans.
 * cheapestRuns() goes back to totalAt() for the whole hours, since a curve may hold an extra point
 * for the search's own time. Plans are known by their index throughout, up to the names given to
 * cheapestRunsText().
 */
#include "search/CostPicture.h"

#include <algorithm>
#include <utility>

namespace kumoroku {

CostPicture::CostPicture(std::vector<PlanBill> plans, const CallCharge& calls, std::int32_t minutes)
    : m_plans(std::move(plans))
    , m_calls(calls)
    , m_minutes(std::clamp(minutes, 0, kMaxEstimateMinutes))
    , m_endMinutes(std::min(std::max(2 * m_minutes, 100 * 60), kMaxEstimateMinutes))
{
    if (m_plans.size() > kMaxPlans)
        m_plans.resize(kMaxPlans);
    for (std::size_t p = 0; p < m_plans.size(); ++p) {
        std::vector<Point>& points = m_curves.emplace_back();
        for (std::int32_t at = 0; at <= m_endMinutes; at += 60) {
            // Strict on both sides, so a time on a whole hour is not entered twice; 90 goes in
            // between 60 and 120.
            if (m_minutes > at - 60 && m_minutes < at)
                points.push_back({ m_minutes, totalAt(p, m_minutes) });
            points.push_back({ at, totalAt(p, at) });
        }
    }
}

std::optional<std::int64_t> CostPicture::totalAt(std::size_t plan, std::int32_t minutes) const
{
    // charge() gives no price when the night part exceeds the minutes, so it is capped: with 600
    // night minutes, 120 online are all night.
    const std::int32_t night = std::min(m_calls.inputs().NightMinutes, minutes);
    return totalWithCalls(m_plans.at(plan), m_calls, minutes, night);
}

std::int64_t CostPicture::highestTotal() const
{
    std::int64_t highest = 0;
    for (const std::vector<Point>& points : m_curves) {
        for (const Point& point : points)
            highest = std::max(highest, point.total.value_or(0));
    }
    return highest;
}

std::vector<CostPicture::Run> CostPicture::cheapestRuns() const
{
    std::vector<Run> runs;
    const std::int32_t endHour = m_endMinutes / 60;
    for (std::int32_t hour = 0; hour <= endHour; ++hour) {
        std::optional<std::size_t> cheapest;
        std::optional<std::int64_t> lowest;
        for (std::size_t p = 0; p < m_plans.size(); ++p) {
            const std::optional<std::int64_t> total = totalAt(p, hour * 60);
            // Strictly less, so the earlier of two equal plans stays.
            if (total && (!lowest || *total < *lowest)) {
                lowest = total;
                cheapest = p;
            }
        }
        // Two empty optionals compare equal, so neighbouring hours without a price share a run. A
        // new run ends at endHour until the next one cuts it short.
        if (runs.empty() || runs.back().plan != cheapest) {
            if (!runs.empty())
                runs.back().toHour = hour;
            runs.push_back({ hour, endHour, cheapest });
        }
    }
    return runs;
}

std::u16string cheapestRunsText(
    const std::vector<CostPicture::Run>& runs, const std::vector<std::u16string>& names)
{
    const auto number = [](std::int32_t value) {
        const std::string digits = std::to_string(value);
        return std::u16string(digits.begin(), digits.end());
    };
    std::u16string text;
    for (const CostPicture::Run& run : runs) {
        if (!text.empty())
            text += u"、";
        text += number(run.fromHour) + u"–" + number(run.toHour) + u" 時間: ";
        // A plan without a name also shows as "-".
        text += run.plan && *run.plan < names.size() ? names[*run.plan] : u"-";
    }
    return text;
}

} // namespace kumoroku
