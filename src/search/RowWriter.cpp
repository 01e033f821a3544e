#include "search/RowWriter.h"

#include "platform/SystemFolder.h"
#include "platform/text/CellWidth.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "platform/text/SpreadsheetCell.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

// Room for one UTF-16 unit: 3 bytes of UTF-8 (a pair's 4 bytes come from two
// units), or an escape, \uHHHH at the longest.
constexpr std::size_t kMaxBytesPerUnit = 6;

// One character as UTF-8 at p, which has room for kMaxBytesPerUnit: an ASCII
// character through ascii(p, c), which writes it or its escape and returns
// the end, a character above ASCII that is shown escaped through above(p, c).
template<auto Ascii, auto Above>
char* encodeCodePoint(char* p, char32_t c)
{
    if (c < 0x80)
        return Ascii(p, static_cast<char>(c));
    return text::isShownEscaped(c) ? Above(p, c) : text::writeUtf8(p, c);
}

// What encodeCodePoint writes for each unit that is a character by itself, in
// the first bytes, and how many they are in the last; 0 for a surrogate,
// which needs its partner. Worked out once for each format, so that the loop
// that runs for every character of every listed row is a lookup and a copy.
using UnitBytes = std::array<char, 8>;
static_assert(kMaxBytesPerUnit < sizeof(UnitBytes));
// encodeAt copies a unit's whole entry: up to this many bytes past the room of
// the last unit.
constexpr std::size_t kSlack = sizeof(UnitBytes) - kMaxBytesPerUnit;

template<auto Ascii, auto Above>
const UnitBytes* unitTable()
{
    static const std::unique_ptr<UnitBytes[]> table = [] {
        auto bytes = std::make_unique<UnitBytes[]>(0x10000);
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            if (unit >= 0xD800 && unit <= 0xDFFF)
                continue;
            char* const start = bytes[unit].data();
            const char* const end = encodeCodePoint<Ascii, Above>(start, unit);
            bytes[unit].back() = static_cast<char>(end - start);
        }
        return bytes;
    }();
    return table.get();
}

// Encodes text as UTF-8 at p, which has room for kMaxBytesPerUnit a unit and
// kSlack more, and returns the end. Writing through a pointer keeps the loop
// free of per-byte capacity checks.
// Inline where it is called: a row is sixteen short texts, and a call for
// each costs about as much as the characters of one.
template<auto Ascii, auto Above>
[[gnu::always_inline]] inline char* encodeAt(
    char* p, std::u16string_view text, const UnitBytes* table = unitTable<Ascii, Above>())
{
    // Local pointers: the bytes written through p could alias anything else.
    const char16_t* unit = text.data();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        std::uint64_t bytes;
        std::memcpy(&bytes, table[*unit].data(), sizeof bytes);
        const auto size = static_cast<unsigned char>(table[*unit].back());
        if (size != 0) [[likely]] {
            std::memcpy(p, &bytes, sizeof bytes);
            p += size;
            ++unit;
            continue;
        }
        std::size_t i = static_cast<std::size_t>(unit - text.data());
        p = encodeCodePoint<Ascii, Above>(p, text::nextCodePoint(text, i));
        unit = text.data() + i;
    }
    return p;
}

// Up to this many units a text is encoded on the stack and appended with
// one copy: the string's own resize to the worst case would clear it first.
constexpr std::size_t kStackUnits = 512;

template<auto Ascii, auto Above>
void appendEncoded(std::string& out, std::u16string_view text)
{
    if (text.size() <= kStackUnits) {
        std::array<char, kStackUnits * kMaxBytesPerUnit + kSlack> bytes;
        const char* const end = encodeAt<Ascii, Above>(bytes.data(), text);
        out.append(bytes.data(), static_cast<std::size_t>(end - bytes.data()));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size() * kMaxBytesPerUnit + kSlack);
    char* const end = encodeAt<Ascii, Above>(out.data() + start, text);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* putPlain(char* p, char c)
{
    *p++ = c;
    return p;
}

char* putTwo(char* p, char first, char second)
{
    *p++ = first;
    *p++ = second;
    return p;
}

char* putAboveEscaped(char* p, char32_t c)
{
    return text::writeHexEscape(p, c);
}

// For each ASCII character, how a dialect writes it: 0 as it is, 'x' as
// \xHH, another letter as a backslash and that letter, '"' doubled (inside
// quotes). One lookup in place of a chain of tests.
using AsciiEscapes = std::array<char, 0x80>;

// The script TSV: the display escapes and a doubled backslash.
constexpr AsciiEscapes kScriptEscapes = [] {
    AsciiEscapes letters {};
    for (std::size_t c = 0; c < 0x20; ++c)
        letters[c] = 'x';
    letters[0x7F] = 'x';
    letters['\\'] = '\\';
    letters['\t'] = 't';
    letters['\r'] = 'r';
    letters['\n'] = 'n';
    return letters;
}();

// A spreadsheet cell keeps its TABs and line breaks; inside quotes a quote is
// doubled.
constexpr AsciiEscapes spreadsheetEscapes(bool quoted)
{
    AsciiEscapes letters {};
    for (std::size_t c = 0; c < 0x20; ++c)
        letters[c] = 'x';
    letters[0x7F] = 'x';
    letters['\t'] = 0;
    letters['\r'] = 0;
    letters['\n'] = 0;
    if (quoted)
        letters['"'] = '"';
    return letters;
}
constexpr AsciiEscapes kCellEscapes = spreadsheetEscapes(false);
constexpr AsciiEscapes kQuotedCellEscapes = spreadsheetEscapes(true);

template<const AsciiEscapes& escapes>
char* putAscii(char* p, char c)
{
    const char letter = escapes[static_cast<unsigned char>(c)];
    if (letter == 0) [[likely]]
        return putPlain(p, c);
    if (letter == '"')
        return putTwo(p, '"', '"');
    if (letter == 'x')
        return text::writeHexEscape(p, static_cast<unsigned char>(c));
    return putTwo(p, '\\', letter);
}

constexpr auto putScriptText = encodeAt<putAscii<kScriptEscapes>, putAboveEscaped>;

struct DialectRules
{
    char16_t separator;
    std::string_view lineEnd;
    std::string_view start;
    bool quoted; // else escaped, as the script TSV is
    bool quoteGuarded; // a guarded cell is quoted whatever it holds
};

const DialectRules& rulesOf(RowDialect dialect)
{
    static constexpr DialectRules kSpreadsheetCsv { u',', "\r\n", "\xEF\xBB\xBF", true, true };
    static constexpr DialectRules kSpreadsheetTsv { u'\t', "\r\n", "", true, true };
    static constexpr DialectRules kCsv { u',', "\r\n", "", true, false };
    static constexpr DialectRules kScriptTsv { u'\t', "\n", "", false, false };
    switch (dialect) {
    case RowDialect::SpreadsheetCsv:
        return kSpreadsheetCsv;
    case RowDialect::SpreadsheetTsv:
        return kSpreadsheetTsv;
    case RowDialect::Csv:
        return kCsv;
    case RowDialect::ScriptTsv:
        break;
    }
    return kScriptTsv;
}

void appendCell(std::string& out, const DialectRules& rules, std::u16string_view cell)
{
    if (!rules.quoted) {
        appendEncoded<putAscii<kScriptEscapes>, putAboveEscaped>(out, cell);
        return;
    }
    const bool guard = text::startsSpreadsheetFormula(cell);
    const bool quote = (guard && rules.quoteGuarded)
        || cell.find_first_of(u"\"\r\n") != std::u16string_view::npos
        || cell.find(rules.separator) != std::u16string_view::npos;
    if (quote)
        out += '"';
    if (guard)
        out += '\'';
    if (quote)
        appendEncoded<putAscii<kQuotedCellEscapes>, putAboveEscaped>(out, cell);
    else
        appendEncoded<putAscii<kCellEscapes>, putAboveEscaped>(out, cell);
    if (quote)
        out += '"';
}

template<typename TextOf>
void appendCells(std::string& out, RowDialect dialect, std::size_t count, TextOf textOf)
{
    const DialectRules& rules = rulesOf(dialect);
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0)
            out += static_cast<char>(rules.separator);
        appendCell(out, rules, textOf(i));
    }
    out += rules.lineEnd;
}

// The script TSV's row in one resize: the separators and the line end, and
// the worst case of every text. The command line's default format, written
// for every listed row.
void appendScriptRow(std::string& out, const ResultRow& row, std::size_t columns)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < columns; ++i)
        units += rowText(row, i).size();
    const UnitBytes* const table = unitTable<putAscii<kScriptEscapes>, putAboveEscaped>();
    const auto write = [&](char* p) {
        for (std::size_t i = 0; i < columns; ++i) {
            if (i != 0)
                *p++ = '\t';
            p = putScriptText(p, rowText(row, i), table);
        }
        *p++ = '\n';
        return p;
    };
    // The separators and the line end are one byte a column.
    if (units <= kStackUnits) {
        std::array<char, kStackUnits * kMaxBytesPerUnit + kRowTexts + kSlack> bytes;
        const char* const end = write(bytes.data());
        out.append(bytes.data(), static_cast<std::size_t>(end - bytes.data()));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + units * kMaxBytesPerUnit + columns + kSlack);
    char* const end = write(out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// \uhhhh, in the lower case that JSON writers use.
char* putJsonEscape(char* p, char32_t c)
{
    static constexpr std::string_view kLowerHex = "0123456789abcdef";
    p = putTwo(p, '\\', 'u');
    for (int shift = 12; shift >= 0; shift -= 4)
        *p++ = kLowerHex[(c >> shift) & 0xF];
    return p;
}

char* putJsonAscii(char* p, char c)
{
    switch (c) {
    case '"':
        return putTwo(p, '\\', '"');
    case '\\':
        return putTwo(p, '\\', '\\');
    case '\b':
        return putTwo(p, '\\', 'b');
    case '\f':
        return putTwo(p, '\\', 'f');
    case '\n':
        return putTwo(p, '\\', 'n');
    case '\r':
        return putTwo(p, '\\', 'r');
    case '\t':
        return putTwo(p, '\\', 't');
    default:
        if (!text::isShownEscaped(static_cast<unsigned char>(c)))
            return putPlain(p, c);
        return putJsonEscape(p, static_cast<unsigned char>(c));
    }
}

void appendJsonString(std::string& out, std::u16string_view text)
{
    out += '"';
    appendEncoded<putJsonAscii, putJsonEscape>(out, text);
    out += '"';
}

} // namespace

std::size_t columnCount(RowColumns columns)
{
    switch (columns) {
    case RowColumns::WithEstimate:
        return kEstimateColumn + 1;
    case RowColumns::WithTotal:
        return kTotalColumn + 1;
    case RowColumns::Listed:
        break;
    }
    return ResultRow::ColumnCount;
}

std::u16string_view columnHeader(std::size_t column)
{
    if (column < kColumnHeaders.size())
        return kColumnHeaders[column];
    return column == kEstimateColumn ? kEstimateHeader : kTotalHeader;
}

std::string_view columnName(std::size_t column)
{
    if (column < kColumnNames.size())
        return kColumnNames[column];
    return column == kEstimateColumn ? kEstimateName : kTotalName;
}

std::string_view rowsStart(RowDialect dialect)
{
    return rulesOf(dialect).start;
}

void appendRow(std::string& out, RowDialect dialect, std::span<const std::u16string_view> cells)
{
    appendCells(out, dialect, cells.size(), [&](std::size_t i) { return cells[i]; });
}

void appendRow(std::string& out, RowDialect dialect, const ResultRow& row, RowColumns columns)
{
    if (dialect == RowDialect::ScriptTsv) {
        appendScriptRow(out, row, columnCount(columns));
        return;
    }
    appendCells(out, dialect, columnCount(columns),
        [&](std::size_t i) { return std::u16string_view(rowText(row, i)); });
}

void appendHeaderRow(std::string& out, RowDialect dialect, RowColumns columns)
{
    appendCells(out, dialect, columnCount(columns), columnHeader);
}

void appendJsonOpen(std::string& out)
{
    out += '[';
}

void appendJsonRow(std::string& out, const ResultRow& row, bool first, RowColumns columns)
{
    out += first ? "\n{" : ",\n{";
    for (std::size_t i = 0; i < columnCount(columns); ++i) {
        if (i != 0)
            out += ',';
        out += '"';
        out += columnName(i);
        out += "\":";
        appendJsonString(out, rowText(row, i));
    }
    out += '}';
}

void appendJsonClose(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}

namespace {

// The text as the table shows it, into out; returns its width in cells.
// Stops reading a long text as soon as it is known to need the cut.
std::size_t tableCell(std::u16string_view text, std::u16string& out)
{
    constexpr std::size_t kMax = TableBuilder::kMaxColumnWidth;
    out.clear();
    std::size_t width = 0;
    // The longest start that leaves a cell for the ellipsis.
    std::size_t cutSize = 0;
    std::size_t cutWidth = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t c = text::nextCodePoint(text, i);
        if (text::isShownEscaped(c)) {
            const std::size_t before = out.size();
            text::appendDisplayEscape(out, c);
            width += out.size() - before;
        } else {
            text::appendCodePoint(out, c);
            width += static_cast<std::size_t>(text::cellWidth(c));
        }
        if (width < kMax) {
            cutSize = out.size();
            cutWidth = width;
        } else if (width > kMax) {
            out.resize(cutSize);
            out += u'…';
            return cutWidth + 1;
        }
    }
    return width;
}

} // namespace

TableBuilder::TableBuilder()
    : TableBuilder(clsSystemFolder().Temp())
{
}

TableBuilder::TableBuilder(std::string spoolFolder, std::size_t memoryBytes)
    : m_rows(std::move(spoolFolder), memoryBytes)
{
}

TableBuilder::~TableBuilder() = default;

void TableBuilder::add(const ResultRow& row)
{
    m_row.assign(m_columns, '\0');
    for (std::size_t c = 0; c < m_columns; ++c) {
        const std::size_t width = tableCell(rowText(row, c), m_shown);
        m_row[c] = static_cast<char>(width);
        if (c != 0)
            m_row += '\t';
        text::appendUtf8(m_row, m_shown);
        m_widths[c] = std::max(m_widths[c], width);
    }
    m_row += '\n';
    m_rows.append(m_row);
}

std::string TableBuilder::take()
{
    std::string table;
    write([&](std::string_view part) { table += part; });
    return table;
}

bool TableBuilder::write(const std::function<void(std::string_view)>& sink)
{
    constexpr std::string_view kGap = "  ";
    const std::size_t columns = m_columns;
    const auto header = columnHeader;
    std::array<std::size_t, kMaxColumns> widths = m_widths;
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = std::max(widths[c], text::textWidth(header(c)));

    std::string out;
    std::string line;
    const auto endLine = [&] {
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
        line.clear();
        if (out.size() >= (1U << 16)) {
            sink(out);
            out.clear();
        }
    };
    // Lays out the complete rows at the start of rows; returns the bytes used.
    const auto layOut = [&](std::string_view rows) {
        std::size_t start = 0;
        while (start + columns <= rows.size()) {
            const std::size_t end = rows.find('\n', start + columns);
            if (end == std::string_view::npos)
                break;
            std::size_t text = start + columns;
            for (std::size_t c = 0; c < columns; ++c) {
                const std::size_t stop = std::min(rows.find('\t', text), end);
                if (c != 0)
                    line += kGap;
                line.append(rows, text, stop - text);
                line.append(widths[c] - static_cast<unsigned char>(rows[start + c]), ' ');
                text = stop + 1;
            }
            endLine();
            start = end + 1;
        }
        return start;
    };

    for (std::size_t c = 0; c < columns; ++c) {
        if (c != 0)
            line += kGap;
        text::appendUtf8(line, header(c));
        line.append(widths[c] - text::textWidth(header(c)), ' ');
    }
    endLine();
    for (std::size_t c = 0; c < columns; ++c) {
        if (c != 0)
            line += kGap;
        line.append(widths[c], '-');
    }
    endLine();

    std::string carry;
    const bool read = m_rows.readBack([&](std::string_view part) {
        carry += part;
        carry.erase(0, layOut(carry));
        return true;
    });
    const bool complete = read && carry.empty();
    sink(out);

    m_widths = {};
    return complete;
}

std::string formatTable(const std::vector<ResultRow>& rows)
{
    TableBuilder table;
    for (const ResultRow& row : rows)
        table.add(row);
    return table.take();
}

} // namespace kumoroku
