// ReadSearchCriteria over arbitrary control values, checked by properties and
// not by running the conversions again: the numbers against the plain
// reading in NumberOracle.h, and each field against its own text with blanks
// around it, in full-width form and with a minus sign. The six texts are cut
// from the input at NUL bytes (as UTF-16 when the first byte is odd, else as
// UTF-8, or, when its second bit is set, each byte one of a few characters
// that numbers are made of); the check states and option buttons come from
// its last bytes.

#include "FuzzSupport.h"
#include "NumberOracle.h"
#include "platform/text/JapaneseText.h"
#include "search/SearchCriteria.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

using namespace kumoroku;
using fuzz::oracleNumber;

constexpr std::u16string_view kNumberAlphabet = u"0123456789012.+- \t\u3000\uFF15\uFF0E\uFF0Dae,";

std::u16string asText(std::string_view bytes, bool utf16, bool alphabet)
{
    std::u16string out;
    if (alphabet) {
        for (const char b : bytes)
            out.push_back(kNumberAlphabet[static_cast<unsigned char>(b) % kNumberAlphabet.size()]);
        return out;
    }
    if (!utf16)
        return text::fromUtf8(bytes);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
            | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

std::int32_t lastSelected(const std::array<bool, 3>& group)
{
    std::int32_t index = 0;
    for (std::int32_t i = 0; i < 3; ++i)
        if (group[static_cast<std::size_t>(i)])
            index = i;
    return index;
}

// The five number fields: their control text, their value and what an empty
// text stands for.
struct NumberField
{
    std::u16string CriteriaControls::*text;
    std::int32_t SearchCriteria::*value;
    std::int32_t empty;
};

constexpr std::array<NumberField, 5> kNumberFields = { {
    { &CriteriaControls::FormMoney1, &SearchCriteria::MinMonthlyFee, 0 },
    { &CriteriaControls::FormMoney2, &SearchCriteria::MaxMonthlyFee, 9999999 },
    { &CriteriaControls::FormFirst, &SearchCriteria::MaxJoinFee, 9999999 },
    { &CriteriaControls::FormHour, &SearchCriteria::MinBaseHours, 0 },
    { &CriteriaControls::FormHome, &SearchCriteria::MinHomepageMB, 0 },
} };

bool hasDigit(std::u16string_view text)
{
    for (const char16_t c : text)
        if ((c >= u'0' && c <= u'9') || (c >= u'\uFF10' && c <= u'\uFF19'))
            return true;
    return false;
}

std::int32_t valueWith(const CriteriaControls& c, const NumberField& field, std::u16string text)
{
    CriteriaControls changed = c;
    changed.*field.text = std::move(text);
    return ReadSearchCriteria(changed).*field.value;
}

void checkNumberField(const CriteriaControls& c, const SearchCriteria& s, const NumberField& field)
{
    const std::u16string& text = c.*field.text;
    const std::int32_t value = s.*field.value;
    if (text.empty()) {
        FUZZ_CHECK(value == field.empty);
        return;
    }
    const auto number = oracleNumber(text);
    // A text that is no number leaves the start value, a maximum included.
    FUZZ_CHECK(value == number.value_or(0));
    if (!hasDigit(text))
        FUZZ_CHECK(value == 0);
    // Blanks around the text change nothing.
    FUZZ_CHECK(valueWith(c, field, u" \t" + text + u"\u3000") == value);
    // Nor does typing it in full-width form.
    std::u16string wide = text;
    for (char16_t& ch : wide)
        if (ch > u' ' && ch < 0x7F)
            ch = static_cast<char16_t>(ch + 0xFEE0);
    FUZZ_CHECK(valueWith(c, field, wide) == value);
    // A minus sign in front of an unsigned number negates it.
    if (number) {
        const std::u16string rest = text.substr(text.find_first_not_of(u" \t\u3000"));
        if (rest[0] != u'+' && rest[0] != u'-' && rest[0] != u'\uFF0B' && rest[0] != u'\uFF0D')
            FUZZ_CHECK(valueWith(c, field, u"-" + rest) == -*number);
    }
}

} // namespace
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = (data[0] & 1) != 0;
    const bool alphabet = (data[0] & 2) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    // Three bytes of states at the end, when there are that many.
    std::uint32_t states = 0;
    if (rest.size() >= 3) {
        for (std::size_t k = 0; k < 3; ++k)
            states
                |= static_cast<std::uint32_t>(static_cast<unsigned char>(rest[rest.size() - 3 + k]))
                << (8 * k);
        rest.remove_suffix(3);
    }
    std::array<std::u16string, 6> texts;
    for (std::u16string& t : texts) {
        const std::size_t cut = rest.find('\0');
        t = asText(rest.substr(0, cut), utf16, alphabet);
        rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    }

    CriteriaControls c;
    c.Place1 = texts[0];
    c.FormMoney1 = texts[1];
    c.FormMoney2 = texts[2];
    c.FormFirst = texts[3];
    c.FormHour = texts[4];
    c.FormHome = texts[5];
    const auto bit = [&](int n) { return static_cast<int>((states >> n) & 1U); };
    c.FormKotei = bit(0);
    c.FormJuko = bit(1);
    c.FormJuryo = bit(2);
    c.FormShiharai = bit(3);
    c.Piafs = bit(4);
    for (std::size_t i = 0; i < 7; ++i)
        c.Modem[i] = bit(5 + static_cast<int>(i));
    for (std::size_t i = 0; i < 3; ++i) {
        c.FormPlace2[i] = bit(12 + static_cast<int>(i)) != 0;
        c.FormCgi[i] = bit(15 + static_cast<int>(i)) != 0;
    }

    const SearchCriteria s = ReadSearchCriteria(c);
    FUZZ_CHECK(s.AreaKey == c.Place1 + u"_");
    for (const NumberField& field : kNumberFields)
        checkNumberField(c, s, field);
    FUZZ_CHECK(s.WantFixed == c.FormKotei && s.WantMeteredFixed == c.FormJuko
        && s.WantMetered == c.FormJuryo && s.HideAnnual == c.FormShiharai
        && s.PiafsRequired == c.Piafs);
    for (std::size_t i = 0; i < 7; ++i)
        FUZZ_CHECK(s.SpeedChecked[i] == c.Modem[i]);
    FUZZ_CHECK(s.AccessPointMode == lastSelected(c.FormPlace2));
    FUZZ_CHECK(s.CgiMode == lastSelected(c.FormCgi));
    // The snapshot depends on the values alone.
    FUZZ_CHECK(ReadSearchCriteria(c) == s);
    return 0;
}
