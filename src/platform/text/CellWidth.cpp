#include "platform/text/CellWidth.h"

#include "platform/text/JapaneseText.h"

#include <utf8proc.h>

namespace kumoroku::text {

int cellWidth(char32_t c)
{
    // Printable ASCII, most of any table, without the library call.
    if (c >= 0x20 && c < 0x7F)
        return 1;
    return utf8proc_charwidth(static_cast<utf8proc_int32_t>(c));
}

std::size_t textWidth(std::u16string_view text)
{
    std::size_t width = 0;
    for (std::size_t i = 0; i < text.size();)
        width += static_cast<std::size_t>(cellWidth(text::nextCodePoint(text, i)));
    return width;
}

} // namespace kumoroku::text
