#pragma once

#include "data/IspRecord.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "search/KeptAnswers.h"
#include "search/ResultRow.h"
#include "search/TextMatch.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

// What each of a listed record's sixteen columns shows, written once for
// every kind of row: a sink takes the columns in order and keeps them its own
// way (the window's rows as UTF-16 texts, the script TSV straight as UTF-8,
// without a row in between). A sink has
//   text(column, ColumnText)                  the column is that text;
//   joined(column, {ColumnText...})           the pieces one after another;
//   number(column, pad, length, put, unit)    pad blanks, then length ASCII
//                                             characters that put(p) writes at
//                                             p (of the sink's character
//                                             type), then unit, a constant;
//                                             pad + length <= kNumberBytes.
namespace kumoroku::row_format {

using namespace std::string_view_literals;

// A text that a column shows: one of the record's, or a constant of the rule
// (fixedText), which carries its UTF-8 form as well.
struct ColumnText
{
    std::u16string_view units;
    // A constant's UTF-8, as the script TSV writes it, with kConstantBytes
    // readable at its data; no data for a record's.
    std::string_view utf8;

    ColumnText(const std::u16string& recordText)
        : units(recordText)
    {
    }
    ColumnText(const RecordText& recordText)
        : units(recordText.view())
    {
    }
    ColumnText(std::u16string_view recordText)
        : units(recordText)
    {
    }
    constexpr ColumnText(std::u16string_view constantUnits, std::string_view constantUtf8)
        : units(constantUnits)
        , utf8(constantUtf8)
    {
    }

    constexpr bool isConstant() const { return utf8.data() != nullptr; }
};

// The UTF-8 of a constant is kept in this many bytes, so that a sink can
// copy them whole, without a library call for a few bytes.
inline constexpr std::size_t kConstantBytes = 32;

// A constant text and its UTF-8, worked out when the program is built: only
// characters that the script TSV writes as they are, so that its UTF-8 is
// what that format writes. The other formats write the units.
template<std::size_t N>
struct ConstantText
{
    char16_t units[N] {};
    char utf8[kConstantBytes] {};
    std::size_t utf8Size = 0;

    consteval ConstantText(const char16_t (&text)[N])
    {
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const char16_t c = text[i];
            units[i] = c;
            // The display escapes, the script TSV's backslash, and surrogates,
            // which are no characters by themselves.
            if (text::isShownEscaped(c) || c == u'\\' || (c >= 0xD800 && c <= 0xDFFF))
                throw "a constant text with a character that the script TSV escapes";
            if (utf8Size + 3 > kConstantBytes)
                throw "a constant text too long for its room";
            utf8Size = static_cast<std::size_t>(text::writeUtf8(utf8 + utf8Size, c) - utf8);
        }
    }
};

template<ConstantText Text>
inline constexpr ColumnText fixedText { { Text.units, std::size(Text.units) - 1 },
    { Text.utf8, Text.utf8Size } };

// A number that a column shows, its pad included, is at most this many
// characters: the decimal text of any value fits.
inline constexpr std::size_t kNumberBytes = 32;
using NumberText = std::array<char, kNumberBytes>;

// Decimal text of a number into a small buffer (no allocation).
template<typename Number>
std::string_view decimalText(Number value, NumberText& buffer)
{
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return { buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()) };
}

// The number of decimal digits of a value that is not negative: from its
// bit width (log10(2) is close to 1233/4096), one less where the value is
// below the power of ten that guess reaches.
inline std::size_t digitCount(std::uint64_t value)
{
    static constexpr std::array<std::uint64_t, 20> kPowers = [] {
        std::array<std::uint64_t, 20> powers {};
        std::uint64_t power = 1;
        for (std::uint64_t& p : powers) {
            p = power;
            power *= 10;
        }
        return powers;
    }();
    // 0 has one digit as 1 has; setting the lowest bit never reaches the
    // next power of ten, which is even.
    const std::uint64_t v = value | 1;
    const auto guess = static_cast<std::size_t>((std::bit_width(v) * 1233) >> 12);
    return guess + 1 - static_cast<std::size_t>(v < kPowers[guess]);
}

// The digits of value, which has length of them, written at p from the last,
// two at a time.
template<typename Char>
void putDigits(Char* p, std::uint64_t value, std::size_t length)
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
        *--p = static_cast<Char>(kPairs[pair + 1]);
        *--p = static_cast<Char>(kPairs[pair]);
    }
    if (length % 2 == 1)
        *--p = static_cast<Char>(u'0' + value);
}

// A number of length characters right-aligned to width, then the unit; a
// number too long for the width is shown bare, without the unit.
template<typename Sink, typename Put>
[[gnu::always_inline]] inline void aligned(Sink& out, std::size_t column, std::size_t length,
    std::size_t width, ColumnText unit, const Put& put)
{
    const bool bare = length > width;
    out.number(column, bare ? 0 : width - length, length, put, bare ? fixedText<u""> : unit);
}

template<typename Sink>
void aligned(
    Sink& out, std::size_t column, std::string_view number, std::size_t width, ColumnText unit)
{
    aligned(out, column, number.size(), width, unit, [&](auto* p) {
        for (const char c : number)
            *p++ = static_cast<std::remove_reference_t<decltype(*p)>>(c);
    });
}

// An integer the same way, its digits written straight from the value: the
// amounts are a few digits. Inline where it is called, with its width and
// unit known there.
template<typename Sink>
[[gnu::always_inline]] inline void aligned(
    Sink& out, std::size_t column, std::int64_t value, std::size_t width, ColumnText unit)
{
    if (value < 0) {
        NumberText buffer {};
        aligned(out, column, decimalText(value, buffer), width, unit);
        return;
    }
    const auto magnitude = static_cast<std::uint64_t>(value);
    const std::size_t length = digitCount(magnitude);
    aligned(out, column, length, width, unit, [&](auto* p) { putDigits(p, magnitude, length); });
}

// Whole hours below 10000 come out as their digits (the shortest form turns
// exponential only from there), and the integer conversion is far cheaper.
// Not for -0, which shows its sign.
template<typename Sink>
void aligned(Sink& out, std::size_t column, float value, std::size_t width, ColumnText unit)
{
    if (!std::signbit(value) && value < 10000.0F) {
        const auto whole = static_cast<std::int32_t>(value);
        if (static_cast<float>(whole) == value) {
            aligned(out, column, std::int64_t { whole }, width, unit);
            return;
        }
    }
    NumberText buffer {};
    aligned(out, column, decimalText(value, buffer), width, unit);
}

template<typename Sink>
[[gnu::always_inline]] inline void amount(
    Sink& out, std::size_t column, std::int64_t yen, std::size_t width)
{
    aligned(out, column, yen, width, fixedText<u"円">);
}

inline ColumnText planTypeText(std::int32_t planType)
{
    switch (planType) {
    case 1:
        return fixedText<u"固定">;
    case 2:
        return fixedText<u"固従">;
    case 3:
        return fixedText<u"従量">;
    default:
        return fixedText<u"他">;
    }
}

template<typename Sink>
void period(Sink& out, std::size_t column, std::int32_t months)
{
    switch (months) {
    case 0:
        out.text(column, fixedText<u"">);
        return;
    case 1:
        out.text(column, fixedText<u"月">);
        return;
    case 12:
        out.text(column, fixedText<u"年">);
        return;
    default: {
        // As wide as its digits: never padded, never bare.
        NumberText buffer {};
        const std::string_view digits = decimalText(months, buffer);
        aligned(out, column, digits, digits.size(), fixedText<u"ヶ月">);
    }
    }
}

template<typename Sink>
void meter(Sink& out, std::size_t column, const IspRecord& listed)
{
    if (listed.MeterYen.empty()) {
        out.text(column, fixedText<u"-">);
        return;
    }
    if (showsChargePerCall(listed)) {
        out.text(column, fixedText<u"300円/回">);
        return;
    }
    // A one-minute unit reads 円/分, not 円/1分.
    const ColumnText minutes
        = listed.MeterMinutes != u"1"sv ? ColumnText(listed.MeterMinutes) : fixedText<u"">;
    out.joined(column, { listed.MeterYen, fixedText<u"円/">, minutes, fixedText<u"分"> });
}

template<typename Sink>
void payment(Sink& out, std::size_t column, const IspRecord& listed)
{
    ColumnText card = fixedText<u"">;
    if (listed.CardPay == u"1"sv)
        card = fixedText<u"カード">;
    else if (listed.CardPay == u"2"sv)
        card = fixedText<u"他">;
    else if (listed.CardPay == u"3"sv)
        card = fixedText<u"カード/他">;

    const bool noCard = card.units.empty();
    ColumnText bank = fixedText<u"">;
    if (listed.BankPay == u"1"sv)
        bank = noCard ? fixedText<u"振込 "> : fixedText<u"/振込">;
    else if (listed.BankPay == u"2"sv)
        bank = noCard ? fixedText<u"引落し"> : fixedText<u"/引落し">;
    else if (listed.BankPay == u"3"sv)
        bank = noCard ? fixedText<u"振込/引落し"> : fixedText<u"/振込/引落し">;

    if (noCard && bank.units.empty())
        out.text(column, fixedText<u"調査中">);
    else
        out.joined(column, { card, bank });
}

// The two ISDN columns of a record's speeds: ISDN1 shows 57.6 or 38.4,
// ISDN2 128 or 64.
struct IsdnColumns
{
    ColumnText isdn1 = fixedText<u"">;
    ColumnText isdn2 = fixedText<u"">;
};

// The file holds few speeds texts, and the needles cost more than the texts
// are long: each thread keeps its last few answers.
inline const IsdnColumns& isdnColumns(std::u16string_view speeds)
{
    thread_local KeptAnswers<IsdnColumns, 4> known;
    return known.of(speeds, [](std::u16string_view text, IsdnColumns& columns) {
        // The faster speed where the text holds both.
        const auto faster = [text](const TextNeedle& fast, ColumnText fastColumn,
                                const TextNeedle& slow, ColumnText slowColumn) {
            return fast.foundIn(text) ? fastColumn
                : slow.foundIn(text)  ? slowColumn
                                      : fixedText<u"">;
        };
        const auto& isdn = isdnNeedles();
        columns.isdn1 = faster(isdn.isdn576, fixedText<u"57.6">, isdn.isdn384, fixedText<u"38.4">);
        columns.isdn2 = faster(isdn.isdn128, fixedText<u"128">, isdn.isdn64, fixedText<u" 64">);
    });
}

// The sixteen columns of a listed record (Name already in half-width form)
// with the monthly amount that the filter computed.
template<typename Sink>
void formatColumns(const IspRecord& listed, std::int32_t monthlyAmount, Sink& out)
{
    const bool hasFee = listed.PlanType != 0 && listed.PlanType != 3;

    out.text(0, listed.Name);
    amount(out, 1, listed.JoinFee, 7);
    out.text(2, planTypeText(listed.PlanType));
    if (hasFee) {
        amount(out, 3, monthlyAmount, 5);
        amount(out, 4, listed.Fee, 6);
        period(out, 5, listed.PeriodMonths);
    } else {
        out.text(3, fixedText<u"-">);
        out.text(4, fixedText<u"-">);
        out.text(5, fixedText<u"-">);
    }

    if (listed.PlanType == 2)
        aligned(out, 6, listed.BaseHours, 4, fixedText<u"時間">);
    else
        out.text(6, fixedText<u"-">);

    meter(out, 7, listed);
    out.text(8, listed.AnalogSpeed);

    const IsdnColumns& isdn = isdnColumns(listed.IsdnSpeeds);
    out.text(9, isdn.isdn1);
    out.text(10, isdn.isdn2);

    if (listed.HomepageMB == 0)
        out.text(11, fixedText<u"">);
    else if (listed.HomepageMB == 999)
        out.text(11, fixedText<u"無制限">);
    else
        aligned(out, 11, std::int64_t { listed.HomepageMB }, 4, fixedText<u"MB">);

    if (listed.CgiFlag == 1)
        out.text(12, fixedText<u"可">);
    else
        out.text(12, fixedText<u"">);
    payment(out, 13, listed);
    out.text(14, listed.Remarks);
    out.text(15, listed.Url);
}

} // namespace kumoroku::row_format
