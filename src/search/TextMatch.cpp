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
    // The key of an ASCII text is that text in lower case, and an ASCII run of
    // any text stays as it is, lower-cased, in that text's key. So while the
    // text is ASCII the key is looked for in place, in one pass, and a match
    // found there is a match; only a text with other characters and no match
    // before them goes through the text services.
    if (m_keyIsAscii) {
        const std::size_t n = text.size();
        const std::size_t m = m_key.size();
        const char16_t first = m_key.front();
        std::size_t i = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i];
            if (c >= 0x80)
                break;
            if (asciiLower(c) != first || n - i < m)
                continue;
            std::size_t k = 1;
            while (k < m && asciiLower(text[i + k]) == m_key[k])
                ++k;
            if (k == m)
                return true;
        }
        if (i == n)
            return false;
    } else if (isAscii(text)) {
        // A key holding any other character cannot occur in an ASCII text.
        return false;
    }
    return text::containsText(text, m_part);
}

const IsdnNeedles& isdnNeedles()
{
    static const IsdnNeedles needles;
    return needles;
}

const TextNeedle& nationwideNeedle()
{
    static const TextNeedle needle(kNationwideKey);
    return needle;
}

} // namespace kumoroku
