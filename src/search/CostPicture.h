#pragma once

#include "search/CallCharge.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kumoroku {

// The month's totals of a few listed plans over the hours online, as a
// picture shows them: from 0 to twice the search's hours, at least 100 hours
// (and at most a month's), at every whole hour and at the search's hours.
// The totals are the list's own rule (totalWithCalls), the night part of the
// time being the inputs' night time, or all of the time below it.
class CostPicture final
{
public:
    static constexpr std::size_t kMaxPlans = 8;

    struct Point
    {
        std::int32_t minutes = 0;
        std::optional<std::int64_t> total;
    };

    // The cheapest plan over a run of whole hours; none where no plan has a
    // price.
    struct Run
    {
        std::int32_t fromHour = 0;
        std::int32_t toHour = 0;
        std::optional<std::size_t> plan;
    };

    CostPicture(std::vector<PlanBill> plans, const CallCharge& calls, std::int32_t minutes);

    std::size_t planCount() const { return m_curves.size(); }
    std::int32_t markedMinutes() const { return m_minutes; }
    std::int32_t endMinutes() const { return m_endMinutes; }
    // A plan's points, in order of the minutes.
    const std::vector<Point>& curve(std::size_t plan) const { return m_curves.at(plan); }
    std::optional<std::int64_t> totalAt(std::size_t plan, std::int32_t minutes) const;
    // The largest total of any point, for the scale; 0 when none.
    std::int64_t highestTotal() const;

    // Where the cheapest plan changes, from the whole hours: each run starts
    // at the first hour where its plan is the cheapest (the first of equal
    // ones) and ends where the next starts, the last at the end.
    std::vector<Run> cheapestRuns() const;

private:
    std::vector<PlanBill> m_plans;
    CallCharge m_calls;
    std::int32_t m_minutes;
    std::int32_t m_endMinutes;
    std::vector<std::vector<Point>> m_curves;
};

// The runs as a sentence: "0–23 時間: A、23–61 時間: B"; "-" for no price.
std::u16string cheapestRunsText(
    const std::vector<CostPicture::Run>& runs, const std::vector<std::u16string>& names);

} // namespace kumoroku
