#pragma once

#include "data/RecordText.h" // sameText

#include <string>
#include <string_view>

namespace kumoroku {

// A part looked for with the locale's case- and width-blind comparison, again
// and again in many texts. Its comparison key is built once; texts made only
// of ASCII (access points, speeds) are searched in place without allocating,
// every other text goes through the text services.
class TextNeedle final
{
public:
    TextNeedle() = default;
    explicit TextNeedle(std::u16string_view part);

    bool foundIn(std::u16string_view text) const;
    const std::u16string& part() const { return m_part; }

private:
    std::u16string m_part;
    std::u16string m_key;
    bool m_keyIsAscii = true;
};

bool isAscii(std::u16string_view text);

// The ISDN speeds that both the speed condition and the ISDN columns look for.
struct IsdnNeedles
{
    TextNeedle isdn384 { u"38.4" };
    TextNeedle isdn576 { u"57.6" };
    TextNeedle isdn64 { u"64" };
    TextNeedle isdn128 { u"128" };
};

const IsdnNeedles& isdnNeedles();

// The pseudo area code of the access numbers with a nationwide flat rate,
// as the access points list it.
inline constexpr std::u16string_view kNationwideKey = u"0000_";
const TextNeedle& nationwideNeedle();

} // namespace kumoroku
