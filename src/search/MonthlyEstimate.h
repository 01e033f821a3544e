#pragma once

#include "data/IspRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kumoroku {

// The most hours a month can hold (31 days); more is no usage anyone can have.
inline constexpr std::int32_t kMaxEstimateHours = 744;
inline constexpr std::int32_t kMaxEstimateMinutes = kMaxEstimateHours * 60;

// What a listed plan costs a month for the given minutes of use (0 to
// kMaxEstimateMinutes), from the monthly amount the filter computed and the
// plan's metered charge:
//   fixed (1): the monthly amount;
//   fixed with included time (2): the monthly amount plus the metered charge
//     for the time beyond the included time (below 101 hours, from 101
//     minutes, as the filter reads it);
//   metered (3): the metered charge for all of the time;
// the charge counted in whole metered units (an empty unit or "1" is one
// minute), a started unit paid in full. Join fees and options are left out.
// No estimate for other plan types, for minutes out of range, and where a needed
// charge is missing, not a number or negative, or is a charge per call.
std::optional<std::int64_t> monthlyEstimate(
    const IspRecord& listed, std::int32_t monthlyAmount, std::int32_t minutes);

// What the estimate needs of a listed plan, compact, to price it at any
// minutes without the record: monthlyEstimate(listed, amount, minutes) is
// monthlyEstimate(planFeesOf(listed, amount), minutes).
struct MeteredCharge
{
    std::int64_t yen = 0;
    std::int64_t unitMinutes = 1;
};
struct PlanFees
{
    std::int32_t PlanType = 0;
    std::int32_t MonthlyAmount = 0;
    std::int64_t IncludedMinutes = 0;
    // None where it is missing, not a number, negative, or per call.
    std::optional<MeteredCharge> Meter;
};
PlanFees planFeesOf(const IspRecord& listed, std::int32_t monthlyAmount);
std::optional<std::int64_t> monthlyEstimate(const PlanFees& fees, std::int32_t minutes);

// A month's amount as the list shows it: of width 7, like the join fee, so the
// column sorts by value; "-" for none.
std::u16string monthlyAmountText(const std::optional<std::int64_t>& amount);

// The estimate as an amount of width 7, like the join fee, so the column sorts
// by value; "-" where there is none.
std::u16string monthlyEstimateText(
    const IspRecord& listed, std::int32_t monthlyAmount, std::int32_t minutes);

} // namespace kumoroku
