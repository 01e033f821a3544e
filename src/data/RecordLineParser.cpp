#include "data/RecordLineParser.h"

#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace kumoroku {

namespace {

constexpr std::size_t kValueCount = IspRecord::FieldCount;

// A value that starts with a quote, p at that quote: collected in held without
// its quotes, up to the comma that ends it or the end of the line, where p is
// left.
std::u16string_view takeQuoted(const char16_t*& p, const char16_t* end, std::u16string& held)
{
    held.clear();
    ++p;
    for (;;) {
        const char16_t* quote = std::find(p, end, u'"');
        held.append(p, quote);
        if (quote == end) {
            // An open quote ends with its line, so records stay one a line.
            p = end;
            return held;
        }
        p = quote + 1;
        if (p != end && *p == u'"') {
            held.push_back(u'"');
            ++p;
            continue;
        }
        break;
    }
    const char16_t* start = p;
    while (p != end && *p != u',')
        ++p;
    held.append(start, p);
    return held;
}

// Splits the rest of a decoded line, from value n on, which starts at p, in
// one pass; returns how many values the line holds. Unquoted values, nearly
// all of them, are views into the line; quoted ones are collected in held.
std::size_t splitValues(const char16_t* p, const char16_t* const end, std::size_t n,
    std::array<std::u16string_view, kValueCount>& values,
    std::array<std::u16string, kValueCount>& held)
{
    for (;;) {
        if (p != end && *p == u'"') {
            values[n] = takeQuoted(p, end, held[n]);
        } else {
            const char16_t* start = p;
            while (p != end && *p != u',')
                ++p;
            values[n] = std::u16string_view(start, static_cast<std::size_t>(p - start));
        }
        ++n;
        if (p == end || n == kValueCount)
            return n;
        ++p; // the comma
    }
}

// The value of 1 to digitLimit plain ASCII digits, else -1; nearly every
// number in the file is one, and this is far cheaper than the full reading.
std::int32_t plainDigits(std::u16string_view text, std::size_t digitLimit)
{
    if (text.empty() || text.size() > digitLimit)
        return -1;
    std::int32_t value = 0;
    for (const char16_t c : text) {
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

std::int32_t toInt(std::u16string_view text)
{
    // Nine digits always fit an int32.
    const std::int32_t plain = plainDigits(text, 9);
    return plain >= 0 ? plain : text::textToNumber(text).value_or(0);
}

float toFloat(std::u16string_view text)
{
    // Up to seven digits the whole number is exact as a float, just as the
    // decimal reading below would give it.
    if (const std::int32_t plain = plainDigits(text, 7); plain >= 0)
        return static_cast<float>(plain);
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && (text[first] == u' ' || text[first] == u'\t'))
        ++first;
    while (last > first && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
        --last;
    char ascii[64];
    if (last - first >= sizeof ascii)
        return 0.0F;
    std::size_t n = 0;
    for (std::size_t i = first; i < last; ++i) {
        if (text[i] >= 0x80)
            return 0.0F;
        ascii[n++] = static_cast<char>(text[i]);
    }
    const char* begin = ascii;
    const char* end = ascii + n;
    bool negative = false;
    if (begin < end && (*begin == '+' || *begin == '-')) {
        negative = *begin == '-';
        ++begin;
    }
    // from_chars would also take "inf" and "nan": a plain decimal only.
    if (begin == end || !((*begin >= '0' && *begin <= '9') || *begin == '.'))
        return 0.0F;
    float value = 0.0F;
    const auto [ptr, ec] = std::from_chars(begin, end, value, std::chars_format::fixed);
    if (ec != std::errc() || ptr != end)
        return 0.0F;
    return negative ? -value : value;
}

} // namespace

bool isBlankRecordLine(std::string_view line)
{
    // A record's line starts with its name: the first byte nearly always
    // answers, without the library's search of a set.
    if (!line.empty() && line.front() != ' ' && line.front() != '\t')
        return false;
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool holdsRecord(std::string_view line, std::size_t maxBytes, std::int64_t& overlong)
{
    if (line.size() > maxBytes) {
        ++overlong;
        return false;
    }
    return !isBlankRecordLine(line);
}

// A line is split at every comma as it is decoded: a comma byte is always a
// comma of the text (see text::decodeCp932Marking), so the commas' units are
// the values' ends. That is the split unless a value starts with a quote:
// until the first such value every comma is a separator, so the first one
// starts at a comma found here, and a line that has one is split again, by
// the quotes, from that value on.
std::size_t RecordLineParser::decodeAndSplit(std::string_view line)
{
    if (m_decoded.size() < line.size())
        m_decoded.resize(line.size());
    char16_t* const text = m_decoded.data();
    // Each comma ends a value, up to the last value's; what follows that is
    // not read.
    std::size_t found = 0;
    const char16_t* start = text;
    const char16_t* const end = text::decodeCp932Marking<','>(
        text::cp932Tables(), line, text, [&](const char16_t* comma) {
            if (found < kValueCount) {
                m_values[found++]
                    = std::u16string_view(start, static_cast<std::size_t>(comma - start));
                start = comma + 1;
            }
        });
    if (found < kValueCount)
        m_values[found] = std::u16string_view(start, static_cast<std::size_t>(end - start));
    const std::size_t count = std::min(found + 1, kValueCount);
    // A quote byte, like a comma byte, is always a quote of the text; few
    // lines have one, and only those need their values' starts looked at.
    if (std::memchr(line.data(), '"', line.size()) == nullptr)
        return count;
    const auto quoted = std::find_if(m_values.begin(), m_values.begin() + count,
        [](std::u16string_view value) { return !value.empty() && value.front() == u'"'; });
    if (quoted == m_values.begin() + count)
        return count;
    // The values before the first quoted one were cut right.
    return splitValues(
        quoted->data(), end, static_cast<std::size_t>(quoted - m_values.begin()), m_values, m_held);
}

void RecordLineParser::prepare()
{
    text::cp932Tables();
}

void RecordLineParser::parse(std::string_view line, IspRecord& r)
{
    const std::size_t count = decodeAndSplit(line);
    // Missing values are empty: text fields empty, numbers 0.
    for (std::size_t i = count; i < kValueCount; ++i)
        m_values[i] = {};
    const auto& v = m_values;
    // The record's texts stay in m_decoded and m_held until the next line.
    r.Name.refer(v[0]);
    r.Url.refer(v[1]);
    r.JoinFee = toInt(v[2]);
    r.PlanType = toInt(v[3]);
    r.Fee = toInt(v[4]);
    r.PeriodMonths = toInt(v[5]);
    r.MeterYen.refer(v[6]);
    r.MeterMinutes.refer(v[7]);
    r.BaseHours = toFloat(v[8]);
    r.AnalogSpeed.refer(v[9]);
    r.IsdnSpeeds.refer(v[10]);
    r.HomepageMB = toInt(v[11]);
    r.CgiFlag = toInt(v[12]);
    r.PiafsField.refer(v[13]);
    r.Reserved15.refer(v[14]);
    r.CardPay.refer(v[15]);
    r.BankPay.refer(v[16]);
    r.AccessPoints.refer(v[17]);
    r.FixedOptionFee = toInt(v[18]);
    r.Remarks.refer(v[19]);
}

} // namespace kumoroku
