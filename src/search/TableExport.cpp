/*
 * Turns cells into delimited UTF-8 text: tableStart gives the bytes to write once before the rows,
 * and appendTableRow picks the separator and sends each cell through appendCell, which quotes and
 * guards it where needed.
 */
#include "search/TableExport.h"

#include "platform/text/JapaneseText.h"
#include "platform/text/SpreadsheetCell.h"

namespace kumoroku {

namespace {

bool needsQuotes(std::u16string_view cell, char16_t separator)
{
    return cell.find_first_of(std::u16string_view { u"\"\r\n" }) != std::u16string_view::npos
        || cell.find(separator) != std::u16string_view::npos;
}

void appendCell(std::string& out, std::u16string_view cell, char16_t separator)
{
    // A guarded cell is quoted even without special characters, with the apostrophe inside the
    // quotes.
    const bool guard = text::startsSpreadsheetFormula(cell);
    if (!guard && !needsQuotes(cell, separator)) {
        text::appendUtf8(out, cell);
        return;
    }
    out += '"';
    if (guard)
        out += '\'';
    for (std::size_t start = 0;;) {
        const std::size_t quote = cell.find(u'"', start);
        // After the last quote the length is npos - start, which substr cuts to what remains; a"b
        // becomes "a""b".
        text::appendUtf8(out, cell.substr(start, quote - start));
        if (quote == std::u16string_view::npos)
            break;
        out += "\"\"";
        start = quote + 1;
    }
    out += '"';
}

} // namespace

std::string_view tableStart(TableFormat format)
{
    return format == TableFormat::Csv ? std::string_view { "\xEF\xBB\xBF" } : std::string_view {};
}

void appendTableRow(
    std::string& out, TableFormat format, std::span<const std::u16string_view> cells)
{
    const char16_t separator = format == TableFormat::Csv ? u',' : u'\t';
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += static_cast<char>(separator);
        appendCell(out, cells[i], separator);
    }
    out += "\r\n";
}

} // namespace kumoroku
