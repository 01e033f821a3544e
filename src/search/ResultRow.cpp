#include "search/ResultRow.h"

#include "search/TextMatch.h"

#include <charconv>
#include <string_view>

namespace kumoroku {

namespace {

// Appends the characters of an ASCII number text.
void appendAscii(std::u16string& out, std::string_view digits)
{
    for (const char c : digits)
        out += static_cast<char16_t>(c);
}

// Decimal text of an integer into a small buffer (no allocation).
std::string_view integerText(std::int64_t value, std::array<char, 32>& buffer)
{
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return { buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()) };
}

// Shortest text that reads back as the same single-precision value.
std::string_view floatText(float value, std::array<char, 32>& buffer)
{
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return { buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()) };
}

// Right-aligned to width, then the unit; a text too long for the width
// is shown bare, without the unit.
void setAligned(
    std::u16string& out, std::string_view number, std::size_t width, std::u16string_view unit)
{
    out.clear();
    if (number.size() > width) {
        appendAscii(out, number);
        return;
    }
    out.append(width - number.size(), u' ');
    appendAscii(out, number);
    out += unit;
}

void setAmount(std::u16string& out, std::int64_t yen, std::size_t width)
{
    std::array<char, 32> buffer {};
    setAligned(out, integerText(yen, buffer), width, u"円");
}

std::u16string_view planTypeText(std::int32_t planType)
{
    switch (planType) {
    case 1:
        return u"固定";
    case 2:
        return u"固従";
    case 3:
        return u"従量";
    default:
        return u"他";
    }
}

void setPeriod(std::u16string& out, std::int32_t months)
{
    out.clear();
    switch (months) {
    case 0:
        return;
    case 1:
        out = u"月";
        return;
    case 12:
        out = u"年";
        return;
    default: {
        std::array<char, 32> buffer {};
        appendAscii(out, integerText(months, buffer));
        out += u"ヶ月";
    }
    }
}

void setMeter(std::u16string& out, const IspRecord& listed)
{
    out.clear();
    if (listed.MeterYen.empty()) {
        out = u"-";
        return;
    }
    out += listed.MeterYen;
    out += u"円/";
    // A one-minute unit reads 円/分, not 円/1分.
    if (listed.MeterMinutes != u"1")
        out += listed.MeterMinutes;
    out += u"分";
    // 300 yen per minute on a metered plan is really a charge per call.
    if (listed.PlanType == 3 && out == u"300円/分")
        out = u"300円/回";
}

void setPayment(std::u16string& out, const IspRecord& listed)
{
    out.clear();
    if (listed.CardPay == u"1")
        out = u"カード";
    else if (listed.CardPay == u"2")
        out = u"他";
    else if (listed.CardPay == u"3")
        out = u"カード/他";

    const bool noCard = out.empty();
    if (listed.BankPay == u"1")
        out += noCard ? u"振込 " : u"/振込";
    else if (listed.BankPay == u"2")
        out += noCard ? u"引落し" : u"/引落し";
    else if (listed.BankPay == u"3")
        out += noCard ? u"振込/引落し" : u"/振込/引落し";

    if (out.empty())
        out = u"調査中";
}

struct IsdnNeedles
{
    TextNeedle isdn384 { u"38.4" };
    TextNeedle isdn576 { u"57.6" };
    TextNeedle isdn64 { u"64" };
    TextNeedle isdn128 { u"128" };
};

const IsdnNeedles& isdnNeedles()
{
    static const IsdnNeedles needles;
    return needles;
}

} // namespace

void formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row)
{
    auto& col = row.columns;
    const bool hasFee = listed.PlanType != 0 && listed.PlanType != 3;

    col[0] = listed.Name;
    setAmount(col[1], listed.JoinFee, 7);
    col[2] = planTypeText(listed.PlanType);
    if (hasFee) {
        setAmount(col[3], monthlyAmount, 5);
        setAmount(col[4], listed.Fee, 6);
        setPeriod(col[5], listed.PeriodMonths);
    } else {
        col[3] = u"-";
        col[4] = u"-";
        col[5] = u"-";
    }

    if (listed.PlanType == 2) {
        std::array<char, 32> buffer {};
        setAligned(col[6], floatText(listed.BaseHours, buffer), 4, u"時間");
    } else {
        col[6] = u"-";
    }

    setMeter(col[7], listed);
    col[8] = listed.AnalogSpeed;

    const auto& isdn = isdnNeedles();
    if (isdn.isdn576.foundIn(listed.IsdnSpeeds))
        col[9] = u"57.6";
    else if (isdn.isdn384.foundIn(listed.IsdnSpeeds))
        col[9] = u"38.4";
    else
        col[9].clear();
    if (isdn.isdn128.foundIn(listed.IsdnSpeeds))
        col[10] = u"128";
    else if (isdn.isdn64.foundIn(listed.IsdnSpeeds))
        col[10] = u" 64";
    else
        col[10].clear();

    if (listed.HomepageMB == 0) {
        col[11].clear();
    } else if (listed.HomepageMB == 999) {
        col[11] = u"無制限";
    } else {
        std::array<char, 32> buffer {};
        setAligned(col[11], integerText(listed.HomepageMB, buffer), 4, u"MB");
    }

    if (listed.CgiFlag == 1)
        col[12] = u"可";
    else
        col[12].clear();
    setPayment(col[13], listed);
    col[14] = listed.Remarks;
    col[15] = listed.Url;
}

ResultRow formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount)
{
    ResultRow row;
    formatResultRow(listed, monthlyAmount, row);
    return row;
}

void countResultRow(const std::u16string& name, const std::u16string& prevName,
    std::int32_t& rowNumber, std::int32_t& ispCount)
{
    ++rowNumber;
    if (name != prevName)
        ++ispCount;
}

} // namespace kumoroku
