// ReadSearchCriteria over arbitrary control values: the six texts are cut
// from the input at NUL bytes (as UTF-16 when the first byte is odd, else as
// UTF-8), the check states and option buttons come from its last bytes.

#include "FuzzSupport.h"
#include "platform/text/JapaneseText.h"
#include "search/SearchCriteria.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace kumoroku;

std::u16string asText(std::string_view bytes, bool utf16)
{
    if (!utf16)
        return text::fromUtf8(bytes);
    std::u16string out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i])
            | (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    return out;
}

std::int32_t fieldNumber(const std::u16string& s, std::int32_t empty)
{
    return s.empty() ? empty : text::textToNumber(s).value_or(0);
}

std::int32_t lastSelected(const std::array<bool, 3>& group)
{
    std::int32_t index = 0;
    for (std::int32_t i = 0; i < 3; ++i)
        if (group[static_cast<std::size_t>(i)])
            index = i;
    return index;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = (data[0] & 1) != 0;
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
        t = asText(rest.substr(0, cut), utf16);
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
    FUZZ_CHECK(s.MinMonthlyFee == fieldNumber(c.FormMoney1, 0));
    FUZZ_CHECK(s.MaxMonthlyFee == fieldNumber(c.FormMoney2, 9999999));
    FUZZ_CHECK(s.MaxJoinFee == fieldNumber(c.FormFirst, 9999999));
    FUZZ_CHECK(s.MinBaseHours == fieldNumber(c.FormHour, 0));
    FUZZ_CHECK(s.MinHomepageMB == fieldNumber(c.FormHome, 0));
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
