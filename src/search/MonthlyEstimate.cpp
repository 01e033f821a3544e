/*
 * Prices a plan in two steps: planFeesOf reads the record's texts into numbers, and
 * monthlyEstimate works from those numbers alone, so one reading serves for different minutes.
 * What has no price travels as an empty optional, from an unusable meter through the estimate to
 * the "-" in the list. The overloads that take a record run both steps.
 */
#include "search/MonthlyEstimate.h"

#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"

#include <algorithm>
#include <cmath>

namespace kumoroku {

namespace {

std::optional<MeteredCharge> meteredCharge(const IspRecord& listed)
{
    const std::optional<std::int32_t> yen = text::textToNumber(listed.MeterYen);
    if (!yen || *yen < 0)
        return std::nullopt;
    // The number of calls that a charge per call needs no time online tells.
    if (showsChargePerCall(listed))
        return std::nullopt;
    MeteredCharge charge { *yen, 1 };
    if (!listed.MeterMinutes.empty() && listed.MeterMinutes != u"1") {
        const std::optional<std::int32_t> minutes = text::textToNumber(listed.MeterMinutes);
        // chargeFor divides by the unit, so 0 must not get through.
        if (!minutes || *minutes <= 0)
            return std::nullopt;
        charge.unitMinutes = *minutes;
    }
    return charge;
}

std::int64_t chargeFor(const MeteredCharge& charge, std::int64_t minutes)
{
    // Rounds up to whole units: 61 minutes in units of 3 are (61 + 2) / 3 = 21 units, and 0
    // minutes are none.
    const std::int64_t units = (minutes + charge.unitMinutes - 1) / charge.unitMinutes;
    return units * charge.yen;
}

std::int64_t includedMinutes(float baseHours)
{
    if (!std::isfinite(baseHours) || baseHours <= 0.0F)
        return 0;
    // Hours below 101, minutes from there on: 100 gives 6000, 150 stays 150. The bound keeps a
    // huge value within what the cast to 64 bits can hold.
    const double minutes = baseHours >= 101.0F ? baseHours : double { baseHours } * 60.0;
    return static_cast<std::int64_t>(std::nearbyint(std::min(minutes, 1e12)));
}

} // namespace

PlanFees planFeesOf(const IspRecord& listed, std::int32_t monthlyAmount)
{
    PlanFees fees;
    fees.PlanType = listed.PlanType;
    fees.MonthlyAmount = monthlyAmount;
    if (listed.PlanType == 2)
        fees.IncludedMinutes = includedMinutes(listed.BaseHours);
    if (listed.PlanType == 2 || listed.PlanType == 3)
        fees.Meter = meteredCharge(listed);
    return fees;
}

std::optional<std::int64_t> monthlyEstimate(const PlanFees& fees, std::int32_t minutes)
{
    if (minutes < 0 || minutes > kMaxEstimateMinutes)
        return std::nullopt;
    const std::int64_t usedMinutes = minutes;
    switch (fees.PlanType) {
    case 1:
        return fees.MonthlyAmount;
    case 2: {
        const std::int64_t beyond = usedMinutes - fees.IncludedMinutes;
        if (beyond <= 0)
            return fees.MonthlyAmount;
        // Asked only past the included time: with 600 minutes included, 600 used have an estimate
        // even without a meter, 601 have none.
        if (!fees.Meter)
            return std::nullopt;
        return fees.MonthlyAmount + chargeFor(*fees.Meter, beyond);
    }
    case 3:
        if (!fees.Meter)
            return std::nullopt;
        return chargeFor(*fees.Meter, usedMinutes);
    default:
        return std::nullopt;
    }
}

std::optional<std::int64_t> monthlyEstimate(
    const IspRecord& listed, std::int32_t monthlyAmount, std::int32_t minutes)
{
    return monthlyEstimate(planFeesOf(listed, monthlyAmount), minutes);
}

std::u16string monthlyAmountText(const std::optional<std::int64_t>& amount)
{
    return amount ? amountText(*amount, 7) : std::u16string(u"-");
}

std::u16string monthlyEstimateText(
    const IspRecord& listed, std::int32_t monthlyAmount, std::int32_t minutes)
{
    return monthlyAmountText(monthlyEstimate(listed, monthlyAmount, minutes));
}

} // namespace kumoroku
