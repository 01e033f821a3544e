// The four output formats over arbitrary cells, each read back the way its
// consumer would: json by a real parser, csv by an RFC 4180 reader, tsv by
// undoing its escapes. None may hold a character a terminal acts on but the
// TABs and line breaks of its format, and the table must come out the same
// whether its rows were spooled or not.
// The input is UTF-16LE (lone surrogates and all), cells cut at U+FFFF, sixteen
// to a row.

#include "FuzzSupport.h"
#include "platform/text/CellWidth.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "platform/text/SpreadsheetCell.h"
#include "search/RowWriter.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kumoroku;

constexpr std::size_t kColumns = ResultRow::ColumnCount;

// Pairs each two bytes into one UTF-16 unit, low byte first, and drops an odd last byte. No unit
// is rejected, so unpaired surrogates and control characters reach the writers as they are.
std::vector<ResultRow> rowsOf(const std::uint8_t* data, std::size_t size)
{
    // Starting with one row keeps back() valid and means the result is never empty: an input of no
    // bytes gives one row of empty cells.
    std::vector<ResultRow> rows(1);
    std::size_t column = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit != 0xFFFF) {
            rows.back().columns[column] += unit;
            continue;
        }
        // The separator that ends the last column opens the next row at once, so sixteen
        // separators and nothing else give two rows, both blank.
        if (++column == kColumns) {
            column = 0;
            rows.emplace_back();
        }
    }
    return rows;
}

// The cell as the spreadsheet dialects write it: every character a terminal
// acts on escaped but the TABs and line breaks a quoted cell holds.
std::u16string shownInCells(std::u16string_view cell)
{
    std::u16string shown;
    for (std::size_t i = 0; i < cell.size();) {
        // nextCodePoint moves i past what it read; the loop has no step of its own.
        const char32_t c = text::nextCodePoint(cell, i);
        if (text::isShownEscaped(c) && c != U'\t' && c != U'\r' && c != U'\n')
            text::appendDisplayEscape(shown, c);
        else
            text::appendCodePoint(shown, c);
    }
    return shown;
}

// No character a terminal acts on, but those the format itself needs.
void checkNoRawControl(std::string_view out, std::string_view allowed)
{
    const std::u16string decoded = text::fromUtf8(out);
    for (std::size_t i = 0; i < decoded.size();) {
        const char32_t c = text::nextCodePoint(decoded, i);
        // The range test has to come before the cast, which keeps only the low byte: U+010A would
        // otherwise turn into 0x0A and pass as an allowed line feed.
        FUZZ_CHECK(!text::isShownEscaped(c)
            || (c < 0x80 && allowed.find(static_cast<char>(c)) != std::string_view::npos));
    }
}

// Builds the array in the order the writer needs: open, rows with the first one flagged, close.
// The parsed result is then compared cell by cell as UTF-8.
void checkJson(const std::vector<ResultRow>& rows)
{
    std::string out;
    appendJsonOpen(out);
    for (std::size_t r = 0; r < rows.size(); ++r)
        appendJsonRow(out, rows[r], r == 0);
    appendJsonClose(out, rows.empty());
    checkNoRawControl(out, "\n");
    const nlohmann::json parsed = nlohmann::json::parse(out); // throws, so aborts, when invalid
    FUZZ_CHECK(parsed.is_array() && parsed.size() == rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // The member count is checked as well as the names, since at() finds a missing column but
        // would not notice an extra one.
        FUZZ_CHECK(parsed[r].size() == kColumns);
        for (std::size_t c = 0; c < kColumns; ++c)
            FUZZ_CHECK(parsed[r].at(std::string(kColumnNames[c])).get<std::string>()
                == text::toUtf8(rows[r].columns[c]));
    }
}

// RFC 4180 records; false when the text is not well-formed CSV.
bool readCsv(std::string_view text, std::vector<std::vector<std::string>>& records)
{
    std::size_t i = 0;
    while (i < text.size()) {
        std::vector<std::string>& record = records.emplace_back();
        while (true) {
            std::string& field = record.emplace_back();
            if (i < text.size() && text[i] == '"') {
                // Starts after the opening quote. On a doubled quote the first is skipped and the
                // second appended, so "a""b" in quotes reads as a"b; text that ends before the
                // closing quote is malformed.
                for (++i;; ++i) {
                    if (i >= text.size())
                        return false;
                    if (text[i] == '"') {
                        if (i + 1 < text.size() && text[i + 1] == '"')
                            ++i;
                        else
                            break;
                    }
                    field += text[i];
                }
                ++i;
            } else {
                // A bare field also stops at a quote, which is neither a comma nor a CRLF, so a"b
                // without outer quotes fails below.
                while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '"'
                    && text[i] != '\n')
                    field += text[i++];
            }
            if (i < text.size() && text[i] == ',') {
                ++i;
                // A comma always opens another field, even at the end of a record: "a," before the
                // CRLF gives two fields, the second empty.
                continue;
            }
            // Here i is at most text.size(), where substr gives an empty view and does not throw.
            // A last record without its CRLF is therefore refused, as is a lone CR or LF.
            if (text.substr(i, 2) != "\r\n")
                return false;
            i += 2;
            break;
        }
    }
    return true;
}

void checkCsv(const std::vector<ResultRow>& rows)
{
    std::string out;
    appendHeaderRow(out, RowDialect::Csv);
    for (const ResultRow& row : rows)
        appendRow(out, RowDialect::Csv, row);
    checkNoRawControl(out, "\t\r\n");
    std::vector<std::vector<std::string>> records;
    FUZZ_CHECK(readCsv(out, records));
    // Record 0 is the header, which is why row r is compared with record r + 1.
    FUZZ_CHECK(records.size() == rows.size() + 1);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        FUZZ_CHECK(records[r + 1].size() == kColumns);
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::u16string& cell = rows[r].columns[c];
            FUZZ_CHECK(records[r + 1][c]
                == text::toUtf8(text::spreadsheetGuard(cell)) + text::toUtf8(shownInCells(cell)));
            // What a spreadsheet would run never comes out bare.
            const std::u16string read = text::fromUtf8(records[r + 1][c]);
            FUZZ_CHECK(!text::startsSpreadsheetFormula(read));
        }
    }
}

// Turns one field back into the cell's UTF-8 and fails on a raw control character, an unknown
// escape or one cut short by the field's end.
std::string unescapeTsv(std::string_view field)
{
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Without the cast, bytes of multi-byte UTF-8 could be negative as char and fail the
        // comparison.
        FUZZ_CHECK(static_cast<unsigned char>(field[i]) >= 0x20 && field[i] != 0x7F);
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        FUZZ_CHECK(i + 1 < field.size());
        switch (field[++i]) {
        case '\\':
            text += '\\';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case 'n':
            text += '\n';
            break;
        case 'x': {
            // i stands on the x, so the two hex digits are at i + 1 and i + 2. Adding 2 leaves i
            // on the last digit and the loop steps past it; 1B gives the single byte 0x1B.
            FUZZ_CHECK(i + 2 < field.size());
            text += static_cast<char>(std::stoi(std::string(field.substr(i + 1, 2)), nullptr, 16));
            i += 2;
            break;
        }
        case 'u': {
            FUZZ_CHECK(i + 4 < field.size());
            // Four digits name one UTF-16 unit, not a byte, so it goes through UTF-8: 202E becomes
            // the bytes E2 80 AE.
            std::u16string unit(1,
                static_cast<char16_t>(std::stoi(std::string(field.substr(i + 1, 4)), nullptr, 16)));
            text += text::toUtf8(unit);
            i += 4;
            break;
        }
        default:
            FUZZ_CHECK(false);
        }
    }
    return text;
}

void checkTsv(const std::vector<ResultRow>& rows)
{
    std::string out;
    for (const ResultRow& row : rows)
        appendRow(out, RowDialect::ScriptTsv, row);
    checkNoRawControl(out, "\t\n");
    std::size_t start = 0;
    for (const ResultRow& row : rows) {
        const std::size_t end = out.find('\n', start);
        FUZZ_CHECK(end != std::string::npos);
        const std::string_view line = std::string_view(out).substr(start, end - start);
        std::size_t fieldStart = 0;
        for (std::size_t c = 0; c < kColumns; ++c) {
            const std::size_t tab = std::min(line.find('\t', fieldStart), line.size());
            // Only the last column may run to the end of the line, so a row with too few TABs
            // fails as surely as one with too many.
            FUZZ_CHECK((tab == line.size()) == (c + 1 == kColumns));
            FUZZ_CHECK(unescapeTsv(line.substr(fieldStart, tab - fieldStart))
                == text::toUtf8(row.columns[c]));
            fieldStart = tab + 1;
        }
        start = end + 1;
    }
    // Nothing may follow the line feed of the last row.
    FUZZ_CHECK(start == out.size());
}

void checkTable(const std::vector<ResultRow>& rows)
{
    TableBuilder inMemory("");
    TableBuilder spooled(fuzz::scratchFolder().string(), 64);
    for (const ResultRow& row : rows) {
        inMemory.add(row);
        spooled.add(row);
    }
    // Makes sure the comparison below really sets a spooled table against one held in memory: four
    // rows must be enough to spool at a limit of 64, while fewer may go either way.
    FUZZ_CHECK(rows.size() < 4 || spooled.spooled());
    const std::string table = inMemory.take();
    FUZZ_CHECK(spooled.take() == table);

    const std::u16string shown = text::fromUtf8(table);
    std::size_t lines = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const char16_t c = shown[i];
        FUZZ_CHECK(c == u'\n' || c >= 0x20);
        // Together these tests refuse DEL and the C1 controls, then the bidirectional embeddings,
        // overrides and isolates. All lie in the basic plane, so looking at single UTF-16 units is
        // enough.
        FUZZ_CHECK(c < 0x7F || c > 0x9F);
        FUZZ_CHECK(c < 0x202A || c > 0x202E);
        FUZZ_CHECK(c < 0x2066 || c > 0x2069);
        if (c == u'\n') {
            const std::u16string_view line(shown.data() + lineStart, i - lineStart);
            // The widest line has every column at its maximum and two cells between neighbours,
            // which for sixteen columns adds 30.
            FUZZ_CHECK(text::textWidth(line)
                <= kColumns * TableBuilder::kMaxColumnWidth + (kColumns - 1) * 2);
            lineStart = i + 1;
            ++lines;
        }
    }
    // The table has two lines besides its rows, so a single row makes three.
    FUZZ_CHECK(lines == rows.size() + 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<ResultRow> rows = rowsOf(data, size);
    checkJson(rows);
    checkCsv(rows);
    checkTsv(rows);
    checkTable(rows);
    return 0;
}
