#include "platform/text/CellWidth.h"

#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace kumoroku::text {

namespace {

struct Range
{
    char32_t first;
    char32_t last;
};

// East Asian Wide (W) and Fullwidth (F) blocks, in ascending order.
constexpr std::array kWide {
    Range { 0x1100, 0x115F }, // Hangul Jamo leading consonants
    Range { 0x231A, 0x231B },
    Range { 0x2329, 0x232A },
    Range { 0x23E9, 0x23EC },
    Range { 0x23F0, 0x23F0 },
    Range { 0x23F3, 0x23F3 },
    Range { 0x25FD, 0x25FE },
    Range { 0x2614, 0x2615 },
    Range { 0x2648, 0x2653 },
    Range { 0x267F, 0x267F },
    Range { 0x2693, 0x2693 },
    Range { 0x26A1, 0x26A1 },
    Range { 0x26AA, 0x26AB },
    Range { 0x26BD, 0x26BE },
    Range { 0x26C4, 0x26C5 },
    Range { 0x26CE, 0x26CE },
    Range { 0x26D4, 0x26D4 },
    Range { 0x26EA, 0x26EA },
    Range { 0x26F2, 0x26F3 },
    Range { 0x26F5, 0x26F5 },
    Range { 0x26FA, 0x26FA },
    Range { 0x26FD, 0x26FD },
    Range { 0x2705, 0x2705 },
    Range { 0x270A, 0x270B },
    Range { 0x2728, 0x2728 },
    Range { 0x274C, 0x274C },
    Range { 0x274E, 0x274E },
    Range { 0x2753, 0x2755 },
    Range { 0x2757, 0x2757 },
    Range { 0x2795, 0x2797 },
    Range { 0x27B0, 0x27B0 },
    Range { 0x27BF, 0x27BF },
    Range { 0x2B1B, 0x2B1C },
    Range { 0x2B50, 0x2B50 },
    Range { 0x2B55, 0x2B55 },
    Range { 0x2E80, 0x3029 }, // CJK radicals, ideographic space and punctuation
    Range { 0x302E, 0x303E },
    Range { 0x3041, 0x3096 }, // hiragana
    Range { 0x309B, 0x30FF }, // katakana
    Range { 0x3105, 0x312F },
    Range { 0x3131, 0x318E },
    Range { 0x3190, 0x31E3 },
    Range { 0x31F0, 0x321E },
    Range { 0x3220, 0x3247 },
    Range { 0x3250, 0x4DBF }, // enclosed CJK, compatibility, extension A
    Range { 0x4E00, 0xA48C }, // unified ideographs, Yi
    Range { 0xA490, 0xA4C6 },
    Range { 0xA960, 0xA97C },
    Range { 0xAC00, 0xD7A3 }, // Hangul syllables
    Range { 0xF900, 0xFAFF }, // compatibility ideographs
    Range { 0xFE10, 0xFE19 },
    Range { 0xFE30, 0xFE52 },
    Range { 0xFE54, 0xFE66 },
    Range { 0xFE68, 0xFE6B },
    Range { 0xFF01, 0xFF60 }, // full-width ASCII
    Range { 0xFFE0, 0xFFE6 }, // full-width signs
    Range { 0x16FE0, 0x16FE4 },
    Range { 0x17000, 0x18CD5 },
    Range { 0x1B000, 0x1B2FB }, // kana supplement
    Range { 0x1F004, 0x1F004 },
    Range { 0x1F0CF, 0x1F0CF },
    Range { 0x1F18E, 0x1F18E },
    Range { 0x1F191, 0x1F19A },
    Range { 0x1F200, 0x1F251 },
    Range { 0x1F300, 0x1F64F }, // pictographs and emoticons
    Range { 0x1F680, 0x1F6FF },
    Range { 0x1F7E0, 0x1F7EB },
    Range { 0x1F90C, 0x1F9FF },
    Range { 0x1FA70, 0x1FAFF },
    Range { 0x20000, 0x2FFFD }, // ideograph extensions B to F
    Range { 0x30000, 0x3FFFD },
};

constexpr std::array kZeroWidth {
    Range { 0x0300, 0x036F }, // combining diacritics
    Range { 0x200B, 0x200F },
    Range { 0x2028, 0x202E },
    Range { 0x2060, 0x2064 },
    Range { 0x302A, 0x302D },
    Range { 0x3099, 0x309A }, // combining voiced sound marks
    Range { 0xFE00, 0xFE0F }, // variation selectors
    Range { 0xFEFF, 0xFEFF },
};

template<std::size_t N>
bool inRanges(const std::array<Range, N>& ranges, char32_t c)
{
    const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
        [](char32_t value, const Range& range) { return value < range.first; });
    return it != ranges.begin() && c <= std::prev(it)->last;
}

} // namespace

int cellWidth(char32_t c)
{
    if (c < 0x300)
        return 1;
    if (inRanges(kZeroWidth, c))
        return 0;
    return inRanges(kWide, c) ? 2 : 1;
}

std::size_t textWidth(std::u16string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();)
        width += static_cast<std::size_t>(cellWidth(text::nextCodePoint(text, i)));
    return width;
}

} // namespace kumoroku::text
