// The text services over arbitrary input. The bytes are taken both as code
// page 932 and as UTF-16; every service must end, keep its stated size
// bounds and agree with itself.

#include "FuzzSupport.h"
#include "platform/text/JapaneseText.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

namespace text = kumoroku::text;

std::u16string asUtf16(const std::uint8_t* data, std::size_t size)
{
    std::u16string out;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        out.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    return out;
}

struct PlainNumber
{
    bool judged = false; // false: a text this oracle does not understand
    std::optional<std::int32_t> value;
};

// A number the plain way: blanks, a sign, up to 15 digits with a fraction,
// rounded half to even. Only the texts it understands are compared.
PlainNumber plainNumber(std::u16string_view s)
{
    std::size_t i = 0;
    std::size_t end = s.size();
    while (i < end && s[i] == u' ')
        ++i;
    while (end > i && s[end - 1] == u' ')
        --end;
    bool negative = false;
    if (i < end && (s[i] == u'-' || s[i] == u'+'))
        negative = s[i++] == u'-';
    std::int64_t whole = 0;
    std::int64_t fraction = 0;
    std::int64_t scale = 1;
    int digits = 0;
    for (; i < end && s[i] >= u'0' && s[i] <= u'9' && digits <= 15; ++i, ++digits)
        whole = whole * 10 + (s[i] - u'0');
    if (i < end && s[i] == u'.') {
        for (++i; i < end && s[i] >= u'0' && s[i] <= u'9' && digits <= 15; ++i, ++digits) {
            fraction = fraction * 10 + (s[i] - u'0');
            scale *= 10;
        }
    }
    if (digits > 15 || i != end)
        return {};
    if (digits == 0)
        return { true, std::nullopt };
    if (2 * fraction > scale || (2 * fraction == scale && whole % 2 == 1))
        ++whole;
    const std::int64_t value = negative ? -whole : whole;
    if (value < INT32_MIN || value > INT32_MAX)
        return { true, std::nullopt };
    return { true, static_cast<std::int32_t>(value) };
}

void checkServices(std::u16string_view s)
{
    const std::u16string half = text::toHalfWidth(s);
    FUZZ_CHECK(half.size() <= 2 * s.size());
    FUZZ_CHECK(text::toHalfWidth(half) == half);
    std::u16string buffer = u"earlier contents";
    text::toHalfWidth(s, buffer);
    FUZZ_CHECK(buffer == half);

    const std::u16string key = text::comparisonKey(s);
    FUZZ_CHECK(key.size() <= s.size());
    FUZZ_CHECK(text::comparisonKey(key) == key);
    text::comparisonKey(s, buffer);
    FUZZ_CHECK(buffer == key);

    FUZZ_CHECK(text::findText(s, u"") == 1);
    FUZZ_CHECK(text::findText(s, s) == 1);
    // A tail cut through a voiced pair need not be found; where it is, the
    // position lies inside the key.
    const std::u16string_view tail = s.substr(s.size() / 2);
    const std::size_t at = text::findText(s, tail);
    FUZZ_CHECK(at <= key.size() + 1);

    const std::optional<std::int32_t> number = text::textToNumber(s);
    if (const PlainNumber plain = plainNumber(s); plain.judged)
        FUZZ_CHECK(number == plain.value);
    if (number)
        FUZZ_CHECK(text::textToNumber(text::fromUtf8(std::to_string(*number))) == number);

    const std::string utf8 = text::toUtf8(s);
    FUZZ_CHECK(utf8.size() <= 3 * s.size());
    FUZZ_CHECK(text::toUtf8(text::fromUtf8(utf8)) == utf8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::u16string decoded = text::decodeCp932(bytes);
    FUZZ_CHECK(decoded.size() <= size);
    std::u16string buffer = u"earlier contents";
    text::decodeCp932(bytes, buffer);
    FUZZ_CHECK(buffer == decoded);
    // What decoding gives, encoding gives back (up to the duplicate code
    // points of the table).
    if (decoded.find(u'\uFFFD') == std::u16string::npos) {
        const std::optional<std::string> encoded = text::encodeCp932(decoded);
        FUZZ_CHECK(encoded.has_value());
        FUZZ_CHECK(text::decodeCp932(*encoded) == decoded);
    }
    checkServices(decoded);
    checkServices(asUtf16(data, size));
    return 0;
}
