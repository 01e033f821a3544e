#pragma once

#include <string>
#include <string_view>

namespace kumoroku::text {

// The one rule for text from outside (data, arguments, file names) that a
// person reads: in a terminal, a message or a window. Characters that a
// terminal acts on instead of showing (the C0 and C1 controls, DEL) and the
// bidirectional embeddings, overrides and isolates, which reorder what
// follows them, are shown as escapes: \t, \r, \n, \xHH below U+0080 and
// \uHHHH above. Backslashes stay as they are: the text is read, not parsed.
constexpr bool isShownEscaped(char32_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

// The escape of c, appended to out.
void appendDisplayEscape(std::u16string& out, char32_t c);

// The hexadecimal form of that escape (\xHH below U+0080, \uHHHH above),
// written at p in the caller's code units; returns the end.
template<typename Unit>
Unit* writeHexEscape(Unit* p, char32_t c)
{
    constexpr std::string_view digits = "0123456789ABCDEF";
    *p++ = static_cast<Unit>('\\');
    *p++ = static_cast<Unit>(c < 0x80 ? 'x' : 'u');
    for (int shift = c < 0x80 ? 4 : 12; shift >= 0; shift -= 4)
        *p++ = static_cast<Unit>(digits[(c >> shift) & 0xF]);
    return p;
}

// The whole text with every such character escaped.
std::u16string escapedForDisplay(std::u16string_view text);

// Bytes from outside, read as UTF-8, escaped the same way, as UTF-8; a byte
// that is not part of valid UTF-8 shows as \xHH, so nothing is lost or
// invented.
std::string escapedForDisplay(std::string_view bytes);

} // namespace kumoroku::text
