#pragma once

#include <cstdint>
#include <string>

namespace kumoroku {

// One fee plan of the data file, its twenty fields in file order.
struct IspRecord
{
    std::u16string Name;
    std::u16string Url;
    std::int32_t JoinFee = 0;
    std::int32_t PlanType = 0;
    std::int32_t Fee = 0;
    std::int32_t PeriodMonths = 0;
    std::u16string MeterYen;
    std::u16string MeterMinutes;
    float BaseHours = 0.0F;
    std::u16string AnalogSpeed;
    std::u16string IsdnSpeeds;
    std::int32_t HomepageMB = 0;
    std::int32_t CgiFlag = 0;
    std::u16string PiafsField;
    std::u16string Reserved15;
    std::u16string CardPay;
    std::u16string BankPay;
    std::u16string AccessPoints;
    std::int32_t FixedOptionFee = 0;
    std::u16string Remarks;

    static constexpr int FieldCount = 20;
};

} // namespace kumoroku
