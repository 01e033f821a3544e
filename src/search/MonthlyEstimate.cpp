#include "search/MonthlyEstimate.h"

#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"

#include <algorithm>
#include <cmath>

namespace kumoroku {

namespace {

struct MeteredCharge
{
    std::int64_t yen = 0;
    std::int64_t unitMinutes = 1;
};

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
        if (!minutes || *minutes <= 0)
            return std::nullopt;
        charge.unitMinutes = *minutes;
    }
    return charge;
}

std::int64_t chargeFor(const MeteredCharge& charge, std::int64_t minutes)
{
    const std::int64_t units = (minutes + charge.unitMinutes - 1) / charge.unitMinutes;
    return units * charge.yen;
}

std::int64_t includedMinutes(float baseHours)
{
    if (!std::isfinite(baseHours) || baseHours <= 0.0F)
        return 0;
    const double minutes = baseHours >= 101.0F ? baseHours : double { baseHours } * 60.0;
    return static_cast<std::int64_t>(std::nearbyint(std::min(minutes, 1e12)));
}

} // namespace

std::optional<std::int64_t> monthlyEstimate(
    const IspRecord& listed, std::int32_t monthlyAmount, std::int32_t minutes)
{
    if (minutes < 0 || minutes > kMaxEstimateMinutes)
        return std::nullopt;
    const std::int64_t usedMinutes = minutes;
    switch (listed.PlanType) {
    case 1:
        return monthlyAmount;
    case 2: {
        const std::int64_t beyond = usedMinutes - includedMinutes(listed.BaseHours);
        if (beyond <= 0)
            return monthlyAmount;
        const std::optional<MeteredCharge> charge = meteredCharge(listed);
        if (!charge)
            return std::nullopt;
        return monthlyAmount + chargeFor(*charge, beyond);
    }
    case 3: {
        const std::optional<MeteredCharge> charge = meteredCharge(listed);
        if (!charge)
            return std::nullopt;
        return chargeFor(*charge, usedMinutes);
    }
    default:
        return std::nullopt;
    }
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
