#pragma once

#include "search/CallCharge.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kumoroku {

// The conditions of one search, read once from the criteria controls.
struct SearchCriteria
{
    std::u16string AreaKey;
    std::int32_t AccessPointMode = 0;
    std::int32_t WantFixed = 0;
    std::int32_t WantMeteredFixed = 0;
    std::int32_t WantMetered = 0;
    std::int32_t MinMonthlyFee = 0;
    std::int32_t MaxMonthlyFee = 0;
    std::int32_t MaxJoinFee = 0;
    std::int32_t MinBaseHours = 0;
    std::int32_t MinHomepageMB = 0;
    std::int32_t CgiMode = 0;
    std::int32_t HideAnnual = 0;
    std::int32_t PiafsRequired = 0;
    std::array<std::int32_t, 7> SpeedChecked {};
    // The time online a month, in minutes, to estimate the cost of each
    // listed plan for; none: no estimate.
    std::optional<std::int32_t> EstimateMinutes;
    // The telephone charges to add to the estimate; none: no total.
    std::optional<CallChargeInputs> Calls;

    bool operator==(const SearchCriteria&) const = default;
};

// The plain values of the criteria controls as a window (or a command line)
// holds them: six texts, twelve check states (0 or 1) and the selected state
// of each button of the two option groups.
struct CriteriaControls
{
    std::u16string Place1;
    std::u16string FormMoney1;
    std::u16string FormMoney2;
    std::u16string FormFirst;
    std::u16string FormHour;
    std::u16string FormHome;
    int FormKotei = 1;
    int FormJuko = 1;
    int FormJuryo = 1;
    int FormShiharai = 0;
    int Piafs = 0;
    std::array<int, 7> Modem { 1, 1, 1, 1, 1, 1, 1 };
    std::array<bool, 3> FormPlace2 { true, false, false };
    std::array<bool, 3> FormCgi { true, false, false };
    // The hours for the monthly estimate as typed; empty asks for none.
    std::u16string EstimateHoursText;
    // The telephone charges asked for, as read from their controls; none
    // asks for no total.
    std::optional<CallChargeInputs> Calls;
};
// A default-constructed CriteriaControls holds the controls' start values.

SearchCriteria ReadSearchCriteria(const CriteriaControls& controls);

// Why an hours text gives no estimate.
enum class EstimateHoursProblem
{
    None, // empty (no estimate asked for) or read
    NotHours, // not a number
    BeyondRange, // a number, but not 0 to kMaxEstimateHours
};

struct EstimateHoursReading
{
    std::optional<std::int32_t> minutes;
    EstimateHoursProblem problem = EstimateHoursProblem::None;
};

// The hours of a monthly estimate as minutes: a number of hours from 0 to
// kMaxEstimateHours, read as the number fields are (blanks around it,
// full-width digits and point) with a fraction taken to the nearest minute,
// so "1.5" is 90. The empty text asks for no estimate and is no problem.
EstimateHoursReading readEstimateMinutes(std::u16string_view text);

} // namespace kumoroku
