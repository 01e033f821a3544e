#pragma once

#include "data/RecordText.h"

#include <cstdint>

namespace kumoroku {

// One fee plan of the data file, its twenty fields in file order. A record
// read from a line refers to its parser's text (see RecordText); a copy
// holds its own.
struct IspRecord
{
    RecordText Name;
    RecordText Url;
    std::int32_t JoinFee = 0;
    std::int32_t PlanType = 0;
    std::int32_t Fee = 0;
    std::int32_t PeriodMonths = 0;
    RecordText MeterYen;
    RecordText MeterMinutes;
    float BaseHours = 0.0F;
    RecordText AnalogSpeed;
    RecordText IsdnSpeeds;
    std::int32_t HomepageMB = 0;
    std::int32_t CgiFlag = 0;
    RecordText PiafsField;
    RecordText Reserved15;
    RecordText CardPay;
    RecordText BankPay;
    RecordText AccessPoints;
    std::int32_t FixedOptionFee = 0;
    RecordText Remarks;

    static constexpr int FieldCount = 20;
};

} // namespace kumoroku
