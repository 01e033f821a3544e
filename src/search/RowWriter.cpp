#include "search/RowWriter.h"

#include "platform/SystemFolder.h"
#include "platform/text/CellWidth.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "platform/text/SpreadsheetCell.h"
#include "search/RowFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <unistd.h>
#include <utility>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        // The count is the entry's last byte: the top one of the same load.
        const auto size = static_cast<unsigned>(
            std::endian::native == std::endian::little ? bytes >> 56 : bytes & 0xFF);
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

// Of a text that starts in ASCII (an address, digits, a name's Latin part),
// writes the run of printable ASCII it starts with at p, eight units at a
// time, and returns how many units it wrote: 0 for other text, Japanese,
// which never pays more than the test of its first unit. A quote and a
// backslash end the run too, as some formats escape them. p has room for
// kMaxBytesPerUnit a unit.
[[gnu::always_inline]] inline std::size_t putAsciiRun(char* p, std::u16string_view text)
{
    std::size_t done = 0;
#if defined(__SSE2__)
    while (text.size() - done >= 8 && text[done] < 0x80) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + done));
        const __m128i outside = _mm_or_si128(_mm_subs_epu16(_mm_set1_epi16(0x20), units),
            _mm_subs_epu16(units, _mm_set1_epi16(0x7E)));
        const __m128i escaped = _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
            _mm_cmpeq_epi16(units, _mm_set1_epi16('\\')));
        const auto plain = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi16(_mm_or_si128(outside, escaped), _mm_setzero_si128())));
        // All eight bytes: the room of eight units holds them.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + done), _mm_packus_epi16(units, units));
        const auto run = static_cast<std::size_t>(std::countr_one(plain) / 2);
        done += run;
        if (run != 8)
            break;
    }
#else
    (void)p;
    (void)text;
#endif
    return done;
}

// Up to this many bytes a row is written on the stack and appended with one
// copy: the string's own resize to the worst case would clear it first.
constexpr std::size_t kStackBytes = 3072;

// Appends to out what write(p) writes at p: at most maxBytes, and kSlack more
// that it may scribble past them.
template<typename Write>
[[gnu::always_inline]] inline void appendWritten(
    std::string& out, std::size_t maxBytes, const Write& write)
{
    if (maxBytes <= kStackBytes) {
        std::array<char, kStackBytes + kSlack> bytes;
        const char* const end = write(bytes.data());
        out.append(bytes.data(), static_cast<std::size_t>(end - bytes.data()));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + maxBytes + kSlack);
    char* const end = write(out.data() + start);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

char* putBytes(char* p, std::string_view bytes)
{
    std::memcpy(p, bytes.data(), bytes.size());
    return p + bytes.size();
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

// The display escapes, as the table shows them: backslashes as they are.
constexpr AsciiEscapes kDisplayEscapes = [] {
    AsciiEscapes letters {};
    for (std::size_t c = 0; c < 0x20; ++c)
        letters[c] = 'x';
    letters[0x7F] = 'x';
    letters['\t'] = 't';
    letters['\r'] = 'r';
    letters['\n'] = 'n';
    return letters;
}();

// The script TSV: the display escapes and a doubled backslash.
constexpr AsciiEscapes kScriptEscapes = [] {
    AsciiEscapes letters = kDisplayEscapes;
    letters['\\'] = '\\';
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

// The same, a text that may start in ASCII narrowed first.
[[gnu::always_inline]] inline char* putScriptTextRun(
    char* p, std::u16string_view text, const UnitBytes* table)
{
    const std::size_t run = putAsciiRun(p, text);
    return putScriptText(p + run, text.substr(run), table);
}

// The units that have a cell quoted: a quote, CR, LF and the separator, as
// bits, all of them below 64.
constexpr std::uint64_t quoteUnits(char16_t separator)
{
    std::uint64_t units = 0;
    for (const char16_t c : { u'"', u'\r', u'\n', separator })
        units |= std::uint64_t { 1 } << c;
    return units;
}

struct DialectRules
{
    char16_t separator;
    std::string_view lineEnd;
    std::string_view start;
    bool quoted; // else escaped, as the script TSV is
    bool quoteGuarded; // a guarded cell is quoted whatever it holds
    std::uint64_t quotedFor = quoteUnits(separator);
};

// The script TSV's at namespace scope: its row writer, the default format's,
// takes the separator and the line end as constants.
constexpr DialectRules kScriptTsv { u'\t', "\n", "", false, false };

const DialectRules& rulesOf(RowDialect dialect)
{
    static constexpr DialectRules kSpreadsheetCsv { u',', "\r\n", "\xEF\xBB\xBF", true, true };
    static constexpr DialectRules kSpreadsheetTsv { u'\t', "\r\n", "", true, true };
    static constexpr DialectRules kCsv { u',', "\r\n", "", true, false };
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

bool holdsAny(std::u16string_view cell, std::uint64_t units)
{
    for (const char16_t c : cell)
        if (c < 64 && ((units >> c) & 1) != 0)
            return true;
    return false;
}

// Beyond its units, a quoted cell has its quotes and the guard's apostrophe.
constexpr std::size_t kCellExtra = 3;

using CellTables = std::array<const UnitBytes*, 2>;

// A cell of a quoting dialect at p, which has room for kMaxBytesPerUnit a unit,
// kCellExtra and kSlack more; tables holds the unquoted and the quoted form.
char* putQuotable(
    char* p, const DialectRules& rules, std::u16string_view cell, const CellTables& tables)
{
    const bool guard = text::startsSpreadsheetFormula(cell);
    const bool quote = (guard && rules.quoteGuarded) || holdsAny(cell, rules.quotedFor);
    if (quote)
        *p++ = '"';
    if (guard)
        *p++ = '\'';
    if (quote) {
        p = encodeAt<putAscii<kQuotedCellEscapes>, putAboveEscaped>(p, cell, tables[1]);
        *p++ = '"';
        return p;
    }
    return encodeAt<putAscii<kCellEscapes>, putAboveEscaped>(p, cell, tables[0]);
}

// The line end, one or two bytes: too few for a library copy to pay.
constexpr char* putLineEnd(char* p, const DialectRules& rules)
{
    for (const char c : rules.lineEnd)
        *p++ = c;
    return p;
}

// The script TSV's line, its cells written as they come: a row's texts, or
// a listed record's columns straight into UTF-8 without a row in between.
// The line is put together on the stack, a text too long for it straight
// into out. The stack keeps room for the cells of constants and digits
// that a row may still have: only a cell of a text of variable length looks
// at the room left, not every cell.
class ScriptTsvColumns final
{
public:
    explicit ScriptTsvColumns(std::string& out)
        : m_out(out)
    {
    }
    ScriptTsvColumns(const ScriptTsvColumns&) = delete;
    ScriptTsvColumns& operator=(const ScriptTsvColumns&) = delete;

    // A record's text, which may start in ASCII, or a constant, copied in
    // its UTF-8 form. The columns come in order, from the first.
    [[gnu::always_inline]] inline void text(std::size_t column, row_format::ColumnText text)
    {
        if (text.isConstant()) {
            fixedCell(column, [&](char* p) { return putConstant(p, text); });
            return;
        }
        cell(column, text.units.size() * kMaxBytesPerUnit,
            [&](char* p) { return putScriptTextRun(p, text.units, m_table); });
    }

    [[gnu::always_inline]] inline void joined(
        std::size_t column, std::initializer_list<row_format::ColumnText> pieces)
    {
        std::size_t maxBytes = 0;
        for (const row_format::ColumnText& piece : pieces)
            maxBytes += piece.isConstant() ? row_format::kConstantBytes
                                           : piece.units.size() * kMaxBytesPerUnit;
        cell(column, maxBytes, [&](char* p) {
            for (const row_format::ColumnText& piece : pieces)
                p = piece.isConstant() ? putConstant(p, piece)
                                       : putScriptText(p, piece.units, m_table);
            return p;
        });
    }

    // The blanks and the digits are ASCII that nothing escapes.
    template<typename Put>
    [[gnu::always_inline]] inline void number(std::size_t column, std::size_t pad,
        std::size_t length, const Put& digits, row_format::ColumnText unit)
    {
        assert(pad + length <= row_format::kNumberBytes);
        fixedCell(column, [&](char* p) {
            // Eight blanks at a time (the columns are narrower than eight):
            // what follows the pad writes over those past it, which the
            // room of the unit holds.
            static constexpr std::array<char, 8> kBlanks { ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ' };
            for (std::size_t done = 0; done < pad; done += kBlanks.size())
                std::memcpy(p + done, kBlanks.data(), kBlanks.size());
            p += pad;
            digits(p);
            return putConstant(p + length, unit);
        });
    }

    void finish()
    {
        m_p = putLineEnd(m_p, kScriptTsv);
        m_out.append(m_bytes.data(), static_cast<std::size_t>(m_p - m_bytes.data()));
    }

private:
    // A cell of a constant or a number, with its separator.
    static constexpr std::size_t kFixedCellBytes
        = 1 + row_format::kNumberBytes + row_format::kConstantBytes;
    // Kept free after every cell of variable length: the fixed cells of a
    // row and its line end.
    static constexpr std::size_t kFixedRoom = kRowTexts * kFixedCellBytes + 1;
    static_assert(kFixedRoom < kStackBytes);

    // Copied whole: the room of a constant is kConstantBytes.
    [[gnu::always_inline]] static inline char* putConstant(char* p, row_format::ColumnText text)
    {
        std::memcpy(p, text.utf8.data(), row_format::kConstantBytes);
        return p + text.utf8.size();
    }

    [[gnu::always_inline]] static inline char* separate(std::size_t column, char* p)
    {
        if (column != 0)
            *p++ = static_cast<char>(kScriptTsv.separator);
        return p;
    }

    // A cell that fits kFixedCellBytes, in the room kept for it.
    template<typename Write>
    [[gnu::always_inline]] inline void fixedCell(std::size_t column, const Write& write)
    {
        assert(room() >= kFixedCellBytes);
        m_p = write(separate(column, m_p));
    }

    // A cell of at most maxBytes and its separator, with kFixedRoom left
    // after it on the stack, or straight into out when the stack cannot hold
    // it; write(p) may scribble kSlack past them.
    template<typename Write>
    [[gnu::always_inline]] inline void cell(
        std::size_t column, std::size_t maxBytes, const Write& write)
    {
        const std::size_t needed = maxBytes + 1 + kFixedRoom;
        if (needed > room()) [[unlikely]] {
            m_out.append(m_bytes.data(), static_cast<std::size_t>(m_p - m_bytes.data()));
            m_p = m_bytes.data();
            if (needed > kStackBytes) {
                appendWritten(
                    m_out, maxBytes + 1, [&](char* p) { return write(separate(column, p)); });
                return;
            }
        }
        m_p = write(separate(column, m_p));
    }

    std::size_t room() const
    {
        return static_cast<std::size_t>(m_bytes.data() + kStackBytes - m_p);
    }

    std::string& m_out;
    const UnitBytes* const m_table = unitTable<putAscii<kScriptEscapes>, putAboveEscaped>();
    // Written before it is read: no need to clear it.
    std::array<char, kStackBytes + kSlack> m_bytes;
    char* m_p = m_bytes.data();
};

// The units of a line's cells: Cells is a span of texts or a row's.
template<typename Cells>
std::size_t cellUnits(const Cells& cells)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        units += std::u16string_view(cells[i]).size();
    return units;
}

// A quoting dialect's line in one piece, with room for the separators, the
// line end and the worst case of every cell (its units and kCellExtra
// bytes); put(p, cell) writes one cell at p.
template<typename Cells, typename Put>
void appendLine(std::string& out, const DialectRules& rules, const Cells& cells, const Put& put)
{
    const std::size_t maxBytes = cellUnits(cells) * kMaxBytesPerUnit
        + cells.size() * (1 + kCellExtra) + rules.lineEnd.size();
    appendWritten(out, maxBytes, [&](char* p) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i != 0)
                *p++ = static_cast<char>(rules.separator);
            p = put(p, std::u16string_view(cells[i]));
        }
        return putLineEnd(p, rules);
    });
}

template<typename Cells>
void appendCells(std::string& out, RowDialect dialect, const Cells& cells)
{
    const DialectRules& rules = rulesOf(dialect);
    if (!rules.quoted) {
        ScriptTsvColumns line(out);
        for (std::size_t i = 0; i < cells.size(); ++i)
            line.text(i, std::u16string_view(cells[i]));
        line.finish();
        return;
    }
    const CellTables tables { unitTable<putAscii<kCellEscapes>, putAboveEscaped>(),
        unitTable<putAscii<kQuotedCellEscapes>, putAboveEscaped>() };
    appendLine(out, rules, cells,
        [&](char* p, std::u16string_view cell) { return putQuotable(p, rules, cell, tables); });
}

// The texts of a row as one line's cells.
struct RowCells
{
    const ResultRow& row;
    std::size_t count;
    std::size_t size() const { return count; }
    const std::u16string& operator[](std::size_t i) const { return rowText(row, i); }
};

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
    appendCells(out, dialect, cells);
}

void appendRow(std::string& out, RowDialect dialect, const ResultRow& row, RowColumns columns)
{
    appendCells(out, dialect, RowCells { row, columnCount(columns) });
}

void appendRow(std::string& out, RowDialect dialect, const ListedRow& row, RowColumns columns)
{
    if (dialect != RowDialect::ScriptTsv) {
        appendRow(out, dialect, row.row(), columns);
        return;
    }
    ScriptTsvColumns line(out);
    row_format::formatColumns(row.record(), row.monthlyAmount(), line);
    const std::size_t count = columnCount(columns);
    if (count > kEstimateColumn)
        line.text(kEstimateColumn, row.estimate().estimate);
    if (count > kTotalColumn)
        line.text(kTotalColumn, row.estimate().totalWithCalls);
    line.finish();
}

void appendHeaderRow(std::string& out, RowDialect dialect, RowColumns columns)
{
    std::array<std::u16string_view, kRowTexts> headers;
    for (std::size_t i = 0; i < columnCount(columns); ++i)
        headers[i] = columnHeader(i);
    appendCells(out, dialect, std::span(headers.data(), columnCount(columns)));
}

void appendJsonOpen(std::string& out)
{
    out += '[';
}

void appendJsonRow(std::string& out, const ResultRow& row, bool first, RowColumns columns)
{
    const std::string_view open = first ? "\n{" : ",\n{";
    const std::size_t count = columnCount(columns);
    std::size_t maxBytes = open.size() + 1;
    for (std::size_t i = 0; i < count; ++i)
        maxBytes += rowText(row, i).size() * kMaxBytesPerUnit + columnName(i).size() + 6;
    const UnitBytes* const table = unitTable<putJsonAscii, putJsonEscape>();
    appendWritten(out, maxBytes, [&](char* p) {
        p = putBytes(p, open);
        // ,"name":"text" with the text escaped.
        for (std::size_t i = 0; i < count; ++i) {
            if (i != 0)
                *p++ = ',';
            *p++ = '"';
            p = putBytes(p, columnName(i));
            p = putBytes(p, "\":\"");
            p = encodeAt<putJsonAscii, putJsonEscape>(p, rowText(row, i), table);
            *p++ = '"';
        }
        *p++ = '}';
        return p;
    });
}

void appendJsonClose(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}

namespace {

constexpr auto kShownUnits = unitTable<putAscii<kDisplayEscapes>, putAboveEscaped>;

// The cells that each unit that is a character by itself takes in the table:
// the length of its escape where it is shown escaped, else its width in a
// terminal. Worked out once, like the bytes.
const unsigned char* shownWidths()
{
    static const std::unique_ptr<unsigned char[]> table = [] {
        auto widths = std::make_unique<unsigned char[]>(0x10000);
        const UnitBytes* const bytes = kShownUnits();
        for (char32_t unit = 0; unit < 0x10000; ++unit) {
            const int width
                = text::isShownEscaped(unit) ? bytes[unit].back() : text::cellWidth(unit);
            widths[unit] = static_cast<unsigned char>(width);
        }
        return widths;
    }();
    return table.get();
}

// The ellipsis that ends a cut text, one cell wide.
constexpr std::string_view kEllipsis = "\u2026";
// A table cell's room beyond kMaxBytesPerUnit a unit: the ellipsis.
constexpr std::size_t kTableCellExtra = kEllipsis.size();

// The text as the table shows it, as UTF-8 at p, which has room for
// kMaxBytesPerUnit a unit, kTableCellExtra and kSlack more; returns the end,
// and its width in cells in width. Stops reading a long text as soon as it is
// known to need the cut.
char* putTableCell(char* p, std::u16string_view text, const UnitBytes* bytes,
    const unsigned char* widths, std::size_t& width)
{
    constexpr std::size_t kMax = TableBuilder::kMaxColumnWidth;
    // Locals: the bytes written through p could alias anything else.
    std::size_t cells = 0;
    // The end of the longest start that leaves a cell for the ellipsis.
    char* cut = p;
    std::size_t cutCells = 0;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        if (const auto size = static_cast<unsigned char>(bytes[unit].back()); size != 0) {
            std::memcpy(p, bytes[unit].data(), sizeof(UnitBytes));
            p += size;
            cells += widths[unit];
            ++i;
        } else {
            const char32_t c = text::nextCodePoint(text, i);
            char* const start = p;
            p = encodeCodePoint<putAscii<kDisplayEscapes>, putAboveEscaped>(p, c);
            cells += text::isShownEscaped(c) ? static_cast<std::size_t>(p - start)
                                             : static_cast<std::size_t>(text::cellWidth(c));
        }
        if (cells < kMax) {
            cut = p;
            cutCells = cells;
        } else if (cells > kMax) {
            width = cutCells + 1;
            return putBytes(cut, kEllipsis);
        }
    }
    width = cells;
    return p;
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
    const std::size_t columns = m_columns;
    std::size_t units = 0;
    for (std::size_t c = 0; c < columns; ++c)
        units += rowText(row, c).size();
    // The widths, then each text and its TAB (the last one's LF).
    const std::size_t maxBytes
        = columns + units * kMaxBytesPerUnit + columns * (kTableCellExtra + 1);
    const UnitBytes* const bytes = kShownUnits();
    const unsigned char* const widths = shownWidths();
    m_row.clear();
    appendWritten(m_row, maxBytes, [&](char* p) {
        char* const widthsAt = p;
        p += columns;
        for (std::size_t c = 0; c < columns; ++c) {
            if (c != 0)
                *p++ = '\t';
            std::size_t width = 0;
            p = putTableCell(p, rowText(row, c), bytes, widths, width);
            widthsAt[c] = static_cast<char>(width);
            m_widths[c] = std::max(m_widths[c], width);
        }
        *p++ = '\n';
        return p;
    });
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

    // Each line goes straight to out. Its spaces (the gaps, the padding and a
    // text's own trailing ones) are held back until a text follows them, so
    // that the line ends at its last text.
    std::string out;
    std::size_t spaces = 0;
    const auto putCell = [&](std::size_t column, std::string_view shown, std::size_t padding) {
        if (column != 0)
            spaces += kGap.size();
        std::size_t length = shown.size();
        while (length != 0 && shown[length - 1] == ' ')
            --length;
        if (length != 0) {
            out.append(spaces, ' ');
            out.append(shown.data(), length);
            spaces = 0;
        }
        spaces += shown.size() - length + padding;
    };
    const auto endLine = [&] {
        out += '\n';
        spaces = 0;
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
                putCell(c, std::string_view(rows.data() + text, stop - text),
                    widths[c] - static_cast<unsigned char>(rows[start + c]));
                text = stop + 1;
            }
            endLine();
            start = end + 1;
        }
        return start;
    };

    for (std::size_t c = 0; c < columns; ++c)
        putCell(c, text::toUtf8(header(c)), widths[c] - text::textWidth(header(c)));
    endLine();
    for (std::size_t c = 0; c < columns; ++c)
        putCell(c, std::string(widths[c], '-'), 0);
    endLine();

    std::string carry;
    const bool read = m_rows.readBack([&](std::string_view part) {
        // Only a row cut between two parts is copied.
        if (carry.empty()) {
            carry.assign(part.substr(layOut(part)));
            return true;
        }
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
