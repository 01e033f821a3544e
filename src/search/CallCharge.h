#pragma once

#include "search/MonthlyEstimate.h"
#include "search/TextMatch.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kumoroku {

// A telephone rate: so many yen for each started unit of so many minutes.
struct CallRate
{
    std::int32_t yen = 10;
    std::int32_t minutes = 3;

    bool operator==(const CallRate&) const = default;
};

// A rate prices calls when both of its numbers are above 0.
bool isUsableRate(const CallRate& rate);

// What the telephone company charges for the calls to the access points. The
// defaults are the period's: 10 yen for 3 minutes, for a local call and for
// the access numbers with a nationwide flat rate alike, and a night flat-rate
// service (23:00 to 8:00, registered local numbers only) at 1,800 yen.
struct CallChargeInputs
{
    CallRate LocalRate;
    CallRate NationwideRate;
    // The part of the month's time online that falls in the night band.
    std::int32_t NightMinutes = 0;
    bool NightService = false;
    std::int32_t NightFee = 1800;

    bool operator==(const CallChargeInputs&) const = default;
};

// How a plan's access points are called from the user's area code.
enum class CallAccess : std::uint8_t
{
    Local,
    Nationwide,
    // Neither: a long-distance call, which has no price here.
    Unpriced,
};

// The telephone charges of a month online, for one search. A plan's access
// points include the area code by the access-point condition's own rule (the
// area key, the code followed by "_", found in them); without an area code
// only the nationwide numbers ("0000_") are priced.
class CallCharge final
{
public:
    // areaKey as SearchCriteria holds it: "_" when no area code was given.
    CallCharge(std::u16string_view areaKey, const CallChargeInputs& inputs);

    CallAccess accessOf(std::u16string_view accessPoints) const;

    // The month's calls counted as one: the minutes in started units of the
    // rate. A local call with the night service pays the fee and the daytime
    // minutes; the service covers no nationwide number. None for an unpriced
    // call, and for more night minutes than minutes (or either negative).
    std::optional<std::int64_t> charge(CallAccess access, std::int32_t minutes) const;
    // The same with another night part of the minutes than the inputs'.
    std::optional<std::int64_t> charge(
        CallAccess access, std::int32_t minutes, std::int32_t nightMinutes) const;

    const CallChargeInputs& inputs() const { return m_inputs; }

private:
    TextNeedle m_areaKey;
    bool m_hasAreaCode;
    CallChargeInputs m_inputs;
};

// The month's bill: the plan's estimate and its calls, none when either is.
std::optional<std::int64_t> totalWithCalls(
    const std::optional<std::int64_t>& estimate, const std::optional<std::int64_t>& calls);

// A listed plan as its bill needs it at any time online: a few numbers, not
// the record.
struct PlanBill
{
    PlanFees Fees;
    CallAccess Access = CallAccess::Unpriced;
};

// The plan's total with its calls at minutes, nightMinutes of them at night.
std::optional<std::int64_t> totalWithCalls(
    const PlanBill& plan, const CallCharge& calls, std::int32_t minutes, std::int32_t nightMinutes);

} // namespace kumoroku
