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
bool isShownEscaped(char32_t c);

// The escape of c, appended to out.
void appendDisplayEscape(std::u16string& out, char32_t c);

// The whole text with every such character escaped.
std::u16string escapedForDisplay(std::u16string_view text);

// Bytes from outside, read as UTF-8, escaped the same way, as UTF-8; a byte
// that is not part of valid UTF-8 shows as \xHH, so nothing is lost or
// invented.
std::string escapedForDisplay(std::string_view bytes);

} // namespace kumoroku::text
