#include "search/ResultRow.h"

#include "search/TextMatch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>

namespace kumoroku {

namespace {

// Against a view the lengths are compared first, before any character.
using namespace std::string_view_literals;

// Replaces the contents; cheaper than assign(), which allows for overlap, and
// the row's texts keep their capacity from row to row.
void setText(std::u16string& out, std::u16string_view text)
{
    out.clear();
    out.append(text);
}

// A constant text: its few units copied inline. The row's text mostly held
// one of the same length, which resize leaves as it is.
template<std::size_t N>
void setText(std::u16string& out, const char16_t (&text)[N])
{
    out.resize(N - 1);
    std::copy_n(text, N - 1, out.data());
}

// Replaces the contents with the pieces one after another, sized once.
void setJoined(std::u16string& out, std::initializer_list<std::u16string_view> pieces)
{
    std::size_t size = 0;
    for (const std::u16string_view piece : pieces)
        size += piece.size();
    out.resize(size);
    char16_t* p = out.data();
    for (const std::u16string_view piece : pieces)
        p = std::copy(piece.begin(), piece.end(), p);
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

// The number of decimal digits of a value that is not negative.
std::size_t digitCount(std::uint64_t value)
{
    std::size_t count = 1;
    for (std::uint64_t bound = 10; value >= bound && count < 20; bound *= 10)
        ++count;
    return count;
}

// The digits of value, which has length of them, written at p from the last,
// two at a time.
void putDigits(char16_t* p, std::uint64_t value, std::size_t length)
{
    static constexpr std::string_view kPairs = "00010203040506070809"
                                               "10111213141516171819"
                                               "20212223242526272829"
                                               "30313233343536373839"
                                               "40414243444546474849"
                                               "50515253545556575859"
                                               "60616263646566676869"
                                               "70717273747576777879"
                                               "80818283848586878889"
                                               "90919293949596979899";
    p += length;
    while (value >= 10) {
        const std::size_t pair = 2 * static_cast<std::size_t>(value % 100);
        value /= 100;
        *--p = static_cast<char16_t>(kPairs[pair + 1]);
        *--p = static_cast<char16_t>(kPairs[pair]);
    }
    if (length % 2 == 1)
        *--p = static_cast<char16_t>(u'0' + value);
}

// A number of length characters right-aligned to width, then the unit; a
// number too long for the width is shown bare, without the unit. The text is
// sized once (the row's text has held one of about this length, so nothing is
// cleared) and written in place: put(p) writes the number at p.
// Plain loops: the pieces are too short for a library copy to pay.
template<typename Put>
[[gnu::always_inline]] inline void setAligned(std::u16string& out, std::size_t length,
    std::size_t width, std::u16string_view unit, const Put& put)
{
    const bool bare = length > width;
    const std::size_t pad = bare ? 0 : width - length;
    out.resize(pad + length + (bare ? 0 : unit.size()));
    char16_t* p = out.data();
    for (std::size_t i = 0; i < pad; ++i)
        *p++ = u' ';
    put(p);
    p += length;
    if (!bare)
        for (const char16_t c : unit)
            *p++ = c;
}

void setAligned(
    std::u16string& out, std::string_view number, std::size_t width, std::u16string_view unit)
{
    setAligned(out, number.size(), width, unit, [&](char16_t* p) {
        for (const char c : number)
            *p++ = static_cast<char16_t>(c);
    });
}

// An integer the same way, its digits written straight from the value, from
// the last: the amounts are a few digits. Inline where it is called, with its
// width and unit known there.
[[gnu::always_inline]] inline void setAligned(
    std::u16string& out, std::int64_t value, std::size_t width, std::u16string_view unit)
{
    if (value < 0) {
        std::array<char, 32> buffer {};
        setAligned(out, integerText(value, buffer), width, unit);
        return;
    }
    const auto magnitude = static_cast<std::uint64_t>(value);
    const std::size_t length = digitCount(magnitude);
    setAligned(out, length, width, unit, [&](char16_t* p) { putDigits(p, magnitude, length); });
}

// Whole hours below 10000 come out as their digits (the shortest form turns
// exponential only from there), and the integer conversion is far cheaper.
// Not for -0, which shows its sign.
void setAligned(std::u16string& out, float value, std::size_t width, std::u16string_view unit)
{
    if (!std::signbit(value) && value < 10000.0F) {
        const auto whole = static_cast<std::int32_t>(value);
        if (static_cast<float>(whole) == value) {
            setAligned(out, std::int64_t { whole }, width, unit);
            return;
        }
    }
    std::array<char, 32> buffer {};
    setAligned(out, floatText(value, buffer), width, unit);
}

void setAmount(std::u16string& out, std::int64_t yen, std::size_t width)
{
    setAligned(out, yen, width, u"円");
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
    switch (months) {
    case 0:
        out.clear();
        return;
    case 1:
        setText(out, u"月");
        return;
    case 12:
        setText(out, u"年");
        return;
    default: {
        // As wide as its digits: never padded, never bare.
        std::array<char, 32> buffer {};
        const std::string_view digits = integerText(months, buffer);
        setAligned(out, digits, digits.size(), u"ヶ月");
    }
    }
}

void setMeter(std::u16string& out, const IspRecord& listed)
{
    if (listed.MeterYen.empty()) {
        setText(out, u"-");
        return;
    }
    if (showsChargePerCall(listed)) {
        setText(out, u"300円/回");
        return;
    }
    // A one-minute unit reads 円/分, not 円/1分.
    const std::u16string_view minutes
        = listed.MeterMinutes != u"1"sv ? std::u16string_view(listed.MeterMinutes) : u"";
    setJoined(out, { listed.MeterYen, u"円/", minutes, u"分" });
}

void setPayment(std::u16string& out, const IspRecord& listed)
{
    std::u16string_view card;
    if (listed.CardPay == u"1"sv)
        card = u"カード";
    else if (listed.CardPay == u"2"sv)
        card = u"他";
    else if (listed.CardPay == u"3"sv)
        card = u"カード/他";

    const bool noCard = card.empty();
    std::u16string_view bank;
    if (listed.BankPay == u"1"sv)
        bank = noCard ? u"振込 " : u"/振込";
    else if (listed.BankPay == u"2"sv)
        bank = noCard ? u"引落し" : u"/引落し";
    else if (listed.BankPay == u"3"sv)
        bank = noCard ? u"振込/引落し" : u"/振込/引落し";

    if (noCard && bank.empty())
        setText(out, u"調査中");
    else
        setJoined(out, { card, bank });
}

} // namespace

void formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount, ResultRow& row)
{
    auto& col = row.columns;
    const bool hasFee = listed.PlanType != 0 && listed.PlanType != 3;

    setText(col[0], listed.Name);
    setAmount(col[1], listed.JoinFee, 7);
    setText(col[2], planTypeText(listed.PlanType));
    if (hasFee) {
        setAmount(col[3], monthlyAmount, 5);
        setAmount(col[4], listed.Fee, 6);
        setPeriod(col[5], listed.PeriodMonths);
    } else {
        setText(col[3], u"-");
        setText(col[4], u"-");
        setText(col[5], u"-");
    }

    if (listed.PlanType == 2)
        setAligned(col[6], listed.BaseHours, 4, u"時間");
    else
        setText(col[6], u"-");

    setMeter(col[7], listed);
    setText(col[8], listed.AnalogSpeed);

    const auto& isdn = isdnNeedles();
    if (isdn.isdn576.foundIn(listed.IsdnSpeeds))
        setText(col[9], u"57.6");
    else if (isdn.isdn384.foundIn(listed.IsdnSpeeds))
        setText(col[9], u"38.4");
    else
        col[9].clear();
    if (isdn.isdn128.foundIn(listed.IsdnSpeeds))
        setText(col[10], u"128");
    else if (isdn.isdn64.foundIn(listed.IsdnSpeeds))
        setText(col[10], u" 64");
    else
        col[10].clear();

    if (listed.HomepageMB == 0) {
        col[11].clear();
    } else if (listed.HomepageMB == 999) {
        setText(col[11], u"無制限");
    } else {
        setAligned(col[11], std::int64_t { listed.HomepageMB }, 4, u"MB");
    }

    if (listed.CgiFlag == 1)
        setText(col[12], u"可");
    else
        col[12].clear();
    setPayment(col[13], listed);
    setText(col[14], listed.Remarks);
    setText(col[15], listed.Url);
}

std::u16string amountText(std::int64_t value, std::size_t width)
{
    std::u16string text;
    setAmount(text, value, width);
    return text;
}

bool showsChargePerCall(const IspRecord& listed)
{
    // 300 yen a minute on a metered plan is really a charge per call; the
    // column would read 300円/分 (a unit of "1" or none is one minute).
    return listed.PlanType == 3 && listed.MeterYen == u"300"sv
        && (listed.MeterMinutes.empty() || listed.MeterMinutes == u"1"sv);
}

ResultRow formatResultRow(const IspRecord& listed, std::int32_t monthlyAmount)
{
    ResultRow row;
    formatResultRow(listed, monthlyAmount, row);
    return row;
}

} // namespace kumoroku
