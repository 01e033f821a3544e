#pragma once

#include "search/ResultRow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::cli {

// The output formats of kumoroku-search. Each append function adds UTF-8 text
// to out, so rows can be streamed through one buffer.

// TSV: the sixteen texts unchanged, TAB-separated, LF-terminated; a backslash,
// TAB, CR or LF inside a text is written \\, \t, \r, \n so that every row
// stays one line and the escapes can be undone.
void appendTsvRow(std::string& out, const ResultRow& row);

// CSV (RFC 4180): CRLF line ends; a field holding a comma, a quote, CR or LF
// is quoted, quotes doubled.
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, const ResultRow& row);

// JSON: an array of objects keyed by the column names, one object a line.
// appendJsonRow writes the separator itself when first is false.
void appendJsonOpen(std::string& out);
void appendJsonRow(std::string& out, const ResultRow& row, bool first);
void appendJsonClose(std::string& out, bool empty);

// An aligned table for a person: the column headers, a rule, then the rows,
// each column padded to its widest text in terminal cells. TAB, CR and LF
// inside a text show as \t, \r, \n so a row stays one line. The widths are
// known only at the end, so rows are kept, compactly, until take().
class TableBuilder final
{
public:
    void add(const ResultRow& row);
    // Hands the whole table to sink in pieces; the builder is empty afterwards.
    void write(const std::function<void(std::string_view)>& sink);
    std::string take();

private:
    static constexpr std::size_t kColumns = ResultRow::ColumnCount;
    struct StoredRow
    {
        std::string texts; // UTF-8, columns joined by TAB
        std::array<std::uint16_t, kColumns> widths {};
    };
    std::deque<StoredRow> m_rows;
    std::array<std::size_t, kColumns> m_widths {};
};

std::string formatTable(const std::vector<ResultRow>& rows);

// UTF-16 to UTF-8 appended to out; an unpaired surrogate becomes U+FFFD.
void appendUtf8(std::string& out, std::u16string_view text);

} // namespace kumoroku::cli
