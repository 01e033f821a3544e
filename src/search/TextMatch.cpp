#include "search/TextMatch.h"

#include "platform/text/JapaneseText.h"

#include <algorithm>

namespace kumoroku {

namespace {

char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

} // namespace

bool isAscii(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

TextNeedle::TextNeedle(std::u16string_view part)
    : m_part(part)
    , m_key(text::comparisonKey(part))
    , m_keyIsAscii(isAscii(m_key))
{
}

bool TextNeedle::foundIn(std::u16string_view text) const
{
    if (m_key.empty())
        return true;
    if (!isAscii(text))
        return text::containsText(text, m_part);
    // The key of an ASCII text is that text in lower case: a key holding any
    // other character cannot occur in it.
    if (!m_keyIsAscii)
        return false;
    const auto found = std::search(text.begin(), text.end(), m_key.begin(), m_key.end(),
        [](char16_t a, char16_t b) { return asciiLower(a) == b; });
    return found != text.end();
}

} // namespace kumoroku
