/*
 * Makes text from outside readable by replacing the characters isShownEscaped() picks with visible
 * escapes. Both overloads walk the input a code point at a time and build a UTF-16 string. The
 * byte overload decodes UTF-8 strictly itself, so a byte it can't decode shows by its value, and
 * converts the result back to UTF-8 at the end.
 */
#include "platform/text/DisplayText.h"

#include "platform/text/JapaneseText.h"

#include <cstddef>
#include <cstdint>

namespace kumoroku::text {

namespace {

constexpr std::u16string_view kHexDigits = u"0123456789ABCDEF";

// The length of the valid UTF-8 sequence at bytes[i], or 0 when the bytes
// there are not one (overlong forms and surrogates included).
std::size_t utf8SequenceAt(std::string_view bytes, std::size_t i, char32_t& c)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        min = 0x80;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        min = 0x800;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        min = 0x10000;
        c = lead & 0x07;
    } else {
        return 0;
    }
    // i must lie inside bytes, or this subtraction would wrap.
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    // C0 AF decodes to 0x2F, below the 0x80 minimum of two bytes, so it is refused as overlong.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

void appendDisplayEscape(std::u16string& out, char32_t c)
{
    switch (c) {
    case U'\t':
        out += u"\\t";
        return;
    case U'\r':
        out += u"\\r";
        return;
    case U'\n':
        out += u"\\n";
        return;
    default:
        break;
    }
    char16_t escape[6];
    out.append(escape, writeHexEscape(escape, c));
}

std::u16string escapedForDisplay(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = nextCodePoint(text, i);
        if (isShownEscaped(c))
            appendDisplayEscape(out, c);
        else
            appendCodePoint(out, c);
    }
    return out;
}

std::string escapedForDisplay(std::string_view bytes)
{
    std::u16string shown;
    shown.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        char32_t c = 0;
        if (const std::size_t length = utf8SequenceAt(bytes, i, c); length != 0) {
            i += length;
            if (isShownEscaped(c))
                appendDisplayEscape(shown, c);
            else
                appendCodePoint(shown, c);
            continue;
        }
        // Not UTF-8: the byte itself, as the escape of a byte.
        const auto b = static_cast<unsigned char>(bytes[i++]);
        shown += u"\\x";
        shown += kHexDigits[b >> 4];
        shown += kHexDigits[b & 0xF];
    }
    return toUtf8(shown);
}

} // namespace kumoroku::text
