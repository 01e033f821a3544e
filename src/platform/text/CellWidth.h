#pragma once

#include <cstddef>
#include <string_view>

namespace kumoroku::text {

// Terminal cells a character takes, from utf8proc's Unicode tables: 2 for
// East Asian Wide and Fullwidth characters, 0 for combining marks, format and
// control characters, 1 otherwise (half-width katakana and East Asian
// Ambiguous characters included, as most terminals draw them).
int cellWidth(char32_t c);

// Cells of a whole text; surrogate pairs count as one character.
std::size_t textWidth(std::u16string_view text);

} // namespace kumoroku::text
