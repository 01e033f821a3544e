#pragma once

#include "search/ResultRow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::cli {

// The output formats of kumoroku-search. Each append function adds UTF-8 text
// to out, so rows can be streamed through one buffer. With estimate, the row's
// monthly estimate follows the sixteen texts as one more column (or field).

// TSV: the sixteen texts, TAB-separated, LF-terminated; a backslash, TAB, CR
// or LF inside a text is written \\, \t, \r, \n and any other C0 control or
// DEL as \xHH, so that every row stays one line, no control reaches a
// terminal, and the escapes can be undone.
void appendTsvRow(std::string& out, const ResultRow& row, bool estimate = false);

// CSV (RFC 4180): CRLF line ends; a field holding a comma, a quote, CR or LF
// is quoted, quotes doubled. A cell a spreadsheet would run as a formula gets
// the leading apostrophe of text::spreadsheetGuard.
void appendCsvHeader(std::string& out, bool estimate = false);
void appendCsvRow(std::string& out, const ResultRow& row, bool estimate = false);

// JSON: an array of objects keyed by the column names, one object a line.
// appendJsonRow writes the separator itself when first is false.
void appendJsonOpen(std::string& out);
void appendJsonRow(std::string& out, const ResultRow& row, bool first, bool estimate = false);
void appendJsonClose(std::string& out, bool empty);

// An aligned table for a person: the column headers, a rule, then the rows,
// each column padded to its widest text in terminal cells. A text wider than
// kMaxColumnWidth cells, which no terminal line could show, is cut and ends in
// "…". Every character a terminal would act on instead of showing (the C0 and
// C1 controls, DEL) and the bidirectional overrides and isolates show as
// escapes: \t, \r, \n, \xHH below U+0080 and \uHHHH above. Backslashes stay
// as they are: the table is read, not parsed.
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

    // Adds the estimate as a last column; before the first row.
    void showEstimate() { m_columns = kMaxColumns; }

    void add(const ResultRow& row);
    // Hands the whole table to sink in pieces; the builder is empty afterwards.
    // False when spooled rows could not be read back: the table then stops
    // short of them.
    bool write(const std::function<void(std::string_view)>& sink);
    std::string take();

    // True once rows have gone to the spool.
    bool spooled() const { return m_spooledBytes > 0; }

private:
    static constexpr std::size_t kMaxColumns = ResultRow::ColumnCount + 1;

    void moveToSpool();

    std::string m_spoolFolder;
    std::size_t m_memoryBytes;
    std::size_t m_columns = ResultRow::ColumnCount;
    // Rows not in the spool, each as its m_columns widths (one byte each),
    // the shown texts joined by TAB, and LF. The shown texts hold neither.
    std::string m_pending;
    std::u16string m_shown;
    int m_spool = -1;
    bool m_spoolFailed = false;
    std::size_t m_spooledBytes = 0;
    std::array<std::size_t, kMaxColumns> m_widths {};
};

std::string formatTable(const std::vector<ResultRow>& rows);

// UTF-16 to UTF-8 appended to out; an unpaired surrogate becomes U+FFFD.
void appendUtf8(std::string& out, std::u16string_view text);

} // namespace kumoroku::cli
