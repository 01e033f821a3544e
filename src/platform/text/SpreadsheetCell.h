#pragma once

// Spreadsheet programs open a CSV cell that starts like a formula as one and
// run it. Any writer of CSV meant for them (the command line, a saved list)
// guards its cells through this one routine.

#include <string_view>

namespace kumoroku::text {

// True when a spreadsheet would read cell as a formula: it starts with "=",
// "+", "-", "@" (or their full-width forms, which Japanese spreadsheets take
// the same way), a TAB or a CR. A plain number such as "-5" or "+2.5", and a
// lone "-" or "+", are values, not formulas, and need no guard.
bool startsSpreadsheetFormula(std::u16string_view cell);

// What the cell's text must be prefixed with to be read as text: the usual
// apostrophe, or nothing when the cell needs no guard.
inline std::u16string_view spreadsheetGuard(std::u16string_view cell)
{
    return startsSpreadsheetFormula(cell) ? std::u16string_view(u"'") : std::u16string_view();
}

} // namespace kumoroku::text
