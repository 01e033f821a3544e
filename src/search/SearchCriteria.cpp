#include "search/SearchCriteria.h"

#include "platform/text/JapaneseText.h"
#include "search/MonthlyEstimate.h"

namespace kumoroku {

namespace {

constexpr std::int32_t kNoLimit = 9999999;

// An empty field stands for emptyValue; a text that is not a number keeps
// the start value 0, so that a maximum typed as "abc" is 0 yen, not no limit.
std::int32_t fieldNumber(const std::u16string& text, std::int32_t emptyValue)
{
    if (text.empty())
        return emptyValue;
    return text::textToNumber(text).value_or(0);
}

// The last selected button of the group wins; none selected leaves 0.
std::int32_t selectedIndex(const std::array<bool, 3>& buttons)
{
    std::int32_t index = 0;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i])
            index = static_cast<std::int32_t>(i);
    }
    return index;
}

} // namespace

SearchCriteria ReadSearchCriteria(const CriteriaControls& controls)
{
    SearchCriteria criteria;
    criteria.PiafsRequired = controls.Piafs;
    for (std::size_t i = 0; i < criteria.SpeedChecked.size(); ++i)
        criteria.SpeedChecked[i] = controls.Modem[i];
    // Taken exactly as typed, even from a disabled field.
    criteria.AreaKey = controls.Place1 + u'_';
    criteria.WantFixed = controls.FormKotei;
    criteria.WantMeteredFixed = controls.FormJuko;
    criteria.WantMetered = controls.FormJuryo;
    criteria.MinMonthlyFee = fieldNumber(controls.FormMoney1, 0);
    criteria.MaxMonthlyFee = fieldNumber(controls.FormMoney2, kNoLimit);
    criteria.AccessPointMode = selectedIndex(controls.FormPlace2);
    criteria.MaxJoinFee = fieldNumber(controls.FormFirst, kNoLimit);
    criteria.MinBaseHours = fieldNumber(controls.FormHour, 0);
    criteria.MinHomepageMB = fieldNumber(controls.FormHome, 0);
    criteria.CgiMode = selectedIndex(controls.FormCgi);
    criteria.HideAnnual = controls.FormShiharai;
    criteria.EstimateMinutes = readEstimateMinutes(controls.EstimateHoursText).minutes;
    // A total needs the estimate it adds the calls to.
    if (criteria.EstimateMinutes)
        criteria.Calls = controls.Calls;
    return criteria;
}

EstimateHoursReading readEstimateMinutes(std::u16string_view text)
{
    if (text.empty())
        return {};
    const std::optional<std::int32_t> minutes = text::textToScaledNumber(text, 60);
    if (!minutes)
        return { std::nullopt, EstimateHoursProblem::NotHours };
    if (*minutes < 0 || *minutes > kMaxEstimateMinutes)
        return { std::nullopt, EstimateHoursProblem::BeyondRange };
    return { minutes, EstimateHoursProblem::None };
}

} // namespace kumoroku
