/*
 * Prices a month's calls in two steps: accessOf() sorts a plan's access points into a kind of
 * call, and charge() turns that kind and the minutes into yen. An empty result means no price,
 * which totalWithCalls() carries through to the bill instead of counting it as 0.
 */
#include "search/CallCharge.h"

namespace kumoroku {

namespace {

std::int64_t chargeAt(const CallRate& rate, std::int64_t minutes)
{
    // Rounds up to started units: 61 minutes at 3 a unit give 63 / 3 = 21, and 0 minutes give 0.
    // Callers check isUsableRate() first, as a unit of 0 minutes would divide by zero.
    const std::int64_t units = (minutes + rate.minutes - 1) / rate.minutes;
    return units * rate.yen;
}

} // namespace

bool isUsableRate(const CallRate& rate)
{
    return rate.yen > 0 && rate.minutes > 0;
}

CallCharge::CallCharge(std::u16string_view areaKey, const CallChargeInputs& inputs)
    : m_areaKey(areaKey)
    , m_hasAreaCode(!areaKey.empty() && areaKey != u"_")
    , m_inputs(inputs)
{
}

CallAccess CallCharge::accessOf(std::u16string_view accessPoints) const
{
    // Without the flag, the bare key "_" would be found in "0000_" too. Local is tested first, so
    // it wins when both kinds are present.
    if (m_hasAreaCode && m_areaKey.foundIn(accessPoints))
        return CallAccess::Local;
    if (nationwideNeedle().foundIn(accessPoints))
        return CallAccess::Nationwide;
    return CallAccess::Unpriced;
}

std::optional<std::int64_t> CallCharge::charge(CallAccess access, std::int32_t minutes) const
{
    return charge(access, minutes, m_inputs.NightMinutes);
}

std::optional<std::int64_t> CallCharge::charge(
    CallAccess access, std::int32_t minutes, std::int32_t nightMinutes) const
{
    const CallChargeInputs& in = m_inputs;
    // Holds for every kind of call, so the two-argument form gives none when the inputs' night
    // minutes exceed minutes.
    if (minutes < 0 || nightMinutes < 0 || nightMinutes > minutes)
        return std::nullopt;
    switch (access) {
    case CallAccess::Local:
        if (!isUsableRate(in.LocalRate))
            return std::nullopt;
        // The fee is due even without night minutes. At the default rate and fee, 600 minutes with
        // 240 at night cost 1800 + 120 * 10 = 3000.
        if (in.NightService)
            return std::int64_t { in.NightFee } + chargeAt(in.LocalRate, minutes - nightMinutes);
        return chargeAt(in.LocalRate, minutes);
    case CallAccess::Nationwide:
        if (!isUsableRate(in.NationwideRate))
            return std::nullopt;
        return chargeAt(in.NationwideRate, minutes);
    case CallAccess::Unpriced:
        break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> totalWithCalls(
    const std::optional<std::int64_t>& estimate, const std::optional<std::int64_t>& calls)
{
    if (!estimate || !calls)
        return std::nullopt;
    return *estimate + *calls;
}

} // namespace kumoroku

namespace kumoroku {

std::optional<std::int64_t> totalWithCalls(
    const PlanBill& plan, const CallCharge& calls, std::int32_t minutes, std::int32_t nightMinutes)
{
    return totalWithCalls(
        monthlyEstimate(plan.Fees, minutes), calls.charge(plan.Access, minutes, nightMinutes));
}

} // namespace kumoroku
