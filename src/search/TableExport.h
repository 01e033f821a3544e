#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kumoroku {

// Rows of the result list as a spreadsheet program reads them, in UTF-8:
//   Csv: a byte-order mark first (so that Japanese spreadsheet programs take
//        the file as UTF-8), fields separated by commas, lines by CRLF, a
//        field quoted when it holds a comma, a quote or a line break;
//   Tsv: fields separated by tabs, lines by CRLF, a field quoted the same way
//        when it holds a tab, a quote or a line break, as spreadsheets paste it.
// In both, a cell that a spreadsheet would run as a formula is guarded (see
// platform/text/SpreadsheetCell.h).
enum class TableFormat
{
    Csv,
    Tsv,
};

// What comes before the first row.
std::string_view tableStart(TableFormat format);
// Appends one row, ended by CRLF.
void appendTableRow(
    std::string& out, TableFormat format, std::span<const std::u16string_view> cells);

} // namespace kumoroku
