#pragma once

#include "search/ListedRow.h"
#include "search/ResultRow.h"
#include "search/Spool.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku {

// The rows as text for other programs and for a person, in UTF-8, each
// appended to out so that rows can be streamed through one buffer. The
// row's monthly estimate, and its total with the calls, follow the sixteen
// texts as more columns (or fields) where asked for.
//
// One rule for the characters that a terminal or a viewer would act on
// instead of showing (text::isShownEscaped: the C0 and C1 controls, DEL, the
// bidirectional embeddings, overrides and isolates): no output carries them
// raw. Each format writes them its own way, and keeps raw only the TAB, CR
// and LF that it can hold:
//   - the spreadsheet dialects and csv: as text::appendDisplayEscape writes
//     them (\xHH, \uHHHH), TAB, CR and LF inside a cell kept (quoted where
//     the dialect needs it);
//   - the script TSV: the same escapes, \t, \r and \n too, and a backslash
//     doubled, so that every row is one line and the escapes can be undone;
//   - json: its own escapes (\n, \u001b, \u202e, ...);
//   - the table: as the script TSV, but backslashes stay as they are.

// The dialects of delimited text.
enum class RowDialect
{
    // For a spreadsheet, as the window saves a list (.csv): a byte-order mark
    // first (so that Japanese spreadsheet programs take the file as UTF-8),
    // commas, CRLF, a cell quoted when it holds a comma, a quote or a line
    // break, or is guarded.
    SpreadsheetCsv,
    // For a spreadsheet, as the window copies and saves a list (.tsv): TABs,
    // CRLF, a cell quoted the same way when it holds a TAB, a quote or a line
    // break, or is guarded, as spreadsheets paste it.
    SpreadsheetTsv,
    // The command line's csv (RFC 4180): commas, CRLF, no byte-order mark, a
    // cell quoted only when it holds a comma, a quote, CR or LF.
    Csv,
    // The command line's tsv, for scripts: TABs, LF, nothing quoted; the
    // escapes above keep each row on one line.
    ScriptTsv,
};
// In every dialect but ScriptTsv, a cell that a spreadsheet would run as a
// formula gets the leading apostrophe of text::spreadsheetGuard.

// The columns a result row is written with.
enum class RowColumns
{
    Listed, // the sixteen
    WithEstimate, // and the monthly estimate
    WithTotal, // and the estimate's total with the telephone charges
};
std::size_t columnCount(RowColumns columns);
// A column's header and its name in json, the estimate's and the total's too.
std::u16string_view columnHeader(std::size_t column);
std::string_view columnName(std::size_t column);

// What comes before the first row.
std::string_view rowsStart(RowDialect dialect);
// One line of cells (the window's displayed columns, a header).
void appendRow(std::string& out, RowDialect dialect, std::span<const std::u16string_view> cells);
// One result row, as the command line writes it.
void appendRow(std::string& out, RowDialect dialect, const ResultRow& row,
    RowColumns columns = RowColumns::Listed);
// The same from the record: the script TSV's row is written from it straight
// into UTF-8, the others through row.row().
void appendRow(std::string& out, RowDialect dialect, const ListedRow& row,
    RowColumns columns = RowColumns::Listed);
// The column headers as a row.
void appendHeaderRow(std::string& out, RowDialect dialect, RowColumns columns = RowColumns::Listed);

// JSON: an array of objects keyed by the column names, one object a line.
// appendJsonRow writes the separator itself when first is false.
void appendJsonOpen(std::string& out);
void appendJsonRow(
    std::string& out, const ResultRow& row, bool first, RowColumns columns = RowColumns::Listed);
void appendJsonClose(std::string& out, bool empty);

// An aligned table for a person: the column headers, a rule, then the rows,
// each column padded to its widest text in terminal cells. A text wider than
// kMaxColumnWidth cells, which no terminal line could show, is cut and ends in
// "…".
//
// The widths are known only at the end, so the rows are kept until write():
// in memory up to memoryBytes, beyond that in a spool, an unlinked file in
// spoolFolder that no other process can open. Without a spool (no folder, or
// none can be made or written) the rows stay in memory.
class TableBuilder final
{
public:
    static constexpr std::size_t kMaxColumnWidth = 80;
    static constexpr std::size_t kMemoryBytes = std::size_t { 1 } << 20;

    // Spools to the program's private temporary folder.
    TableBuilder();
    explicit TableBuilder(std::string spoolFolder, std::size_t memoryBytes = kMemoryBytes);
    ~TableBuilder();
    TableBuilder(const TableBuilder&) = delete;
    TableBuilder& operator=(const TableBuilder&) = delete;

    // The columns of the rows; before the first row.
    void showColumns(RowColumns columns) { m_columns = columnCount(columns); }

    void add(const ResultRow& row);
    // Hands the whole table to sink in pieces; the builder is empty afterwards.
    // False when spooled rows could not be read back: the table then stops
    // short of them.
    bool write(const std::function<void(std::string_view)>& sink);
    std::string take();

    // True once rows have gone to the spool.
    bool spooled() const { return m_rows.spooled(); }

private:
    static constexpr std::size_t kMaxColumns = kRowTexts;

    std::size_t m_columns = ResultRow::ColumnCount;
    // Each row as its m_columns widths (one byte each), the shown texts
    // joined by TAB, and LF. The shown texts hold neither.
    Spool m_rows;
    std::string m_row;
    std::array<std::size_t, kMaxColumns> m_widths {};
};

std::string formatTable(const std::vector<ResultRow>& rows);

} // namespace kumoroku
