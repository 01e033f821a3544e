#pragma once

// The number rules of the data file and the criteria fields, written out a
// second time in the plainest way, for the fuzz targets to hold the program
// against. Nothing here calls the code under test.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace kumoroku::fuzz {

inline bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The text's number: full-width ASCII read as ASCII, blanks (space, tab,
// ideographic space) around it ignored, then [+-] digits [. digits] with at
// least one digit in all, rounded to the nearest integer with an exact half
// to the even neighbour; nullopt for anything else or outside int32.
inline std::optional<std::int32_t> oracleNumber(std::u16string_view text)
{
    std::string s;
    for (char16_t c : text) {
        if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFEE0);
        if (c == 0x3000)
            c = u' ';
        // Any other character makes the text no number; keep it as a marker.
        s.push_back(c < 0x80 ? static_cast<char>(c) : '\x7F');
    }
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    s = s.substr(first, s.find_last_not_of(" \t") - first + 1);

    bool negative = false;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-')
        negative = s[i++] == '-';
    std::string whole;
    while (i < s.size() && isAsciiDigit(s[i]))
        whole.push_back(s[i++]);
    std::string fraction;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            fraction.push_back(s[i++]);
    }
    if (i != s.size() || whole.size() + fraction.size() == 0)
        return std::nullopt;

    whole.erase(0, whole.find_first_not_of('0'));
    if (whole.size() > 10)
        return std::nullopt;
    std::int64_t value = whole.empty() ? 0 : std::stoll(whole);
    if (!fraction.empty()) {
        const bool aboveHalf = fraction[0] > '5'
            || (fraction[0] == '5' && fraction.find_first_not_of('0', 1) != std::string::npos);
        const bool exactHalf = fraction[0] == '5' && !aboveHalf;
        if (aboveHalf || (exactHalf && value % 2 == 1))
            ++value;
    }
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// BaseHours: ASCII only, spaces and tabs around it ignored, [+-] then
// digits [. digits] or . digits, fewer than 64 characters; the nearest float.
// Anything else reads 0. Sets inexact when the decimal lies beyond the normal
// floats (overflow, underflow, subnormal), where either 0 or the float is
// accepted.
inline float oracleHours(std::u16string_view text, bool& inexact)
{
    inexact = false;
    std::string s;
    for (const char16_t c : text) {
        if (c >= 0x80)
            return 0.0F;
        s.push_back(static_cast<char>(c));
    }
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return 0.0F;
    s = s.substr(first, s.find_last_not_of(" \t") - first + 1);
    if (s.size() >= 64)
        return 0.0F;
    std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    std::size_t digits = 0;
    while (i < s.size() && isAsciiDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isAsciiDigit(s[i]))
            ++i, ++digits;
    }
    if (i != s.size() || digits == 0)
        return 0.0F;
    errno = 0;
    const float value = std::strtof(s.c_str(), nullptr);
    if (errno == ERANGE || (value != 0.0F && !std::isnormal(value)))
        inexact = true;
    return std::isfinite(value) ? value : 0.0F;
}

} // namespace kumoroku::fuzz
