#include "cli/RowFormat.h"

#include "cli/CellWidth.h"
#include "platform/text/JapaneseText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace kumoroku::cli {

namespace {

// Encodes text as UTF-8 at p, which has room for the worst case (see
// kMaxBytesPerUnit), and returns the end. Each ASCII character goes through
// escape(p, c), which writes it or its escape and returns the end. Writing
// through a pointer keeps this loop, which runs for every character of every
// listed row, free of per-byte capacity checks.
template<typename Escape>
char* encodeAt(char* p, std::u16string_view text, Escape escape)
{
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {
            p = escape(p, static_cast<char>(text[i++]));
            continue;
        }
        p = text::writeUtf8(p, text::nextCodePoint(text, i));
    }
    return p;
}

// Room for one UTF-16 unit: 3 bytes of UTF-8 (a pair's 4 bytes come from two
// units), or an escape of at most maxEscape bytes.
template<std::size_t maxEscape>
constexpr std::size_t kMaxBytesPerUnit = std::max<std::size_t>(3, maxEscape);

template<std::size_t maxEscape, typename Escape>
void appendEncoded(std::string& out, std::u16string_view text, Escape escape)
{
    const std::size_t start = out.size();
    out.resize(start + text.size() * kMaxBytesPerUnit<maxEscape>);
    char* const end = encodeAt(out.data() + start, text, escape);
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

// The letter after the backslash for each ASCII character that TSV escapes,
// 0 for one written as it is: one lookup in place of a chain of tests.
constexpr std::array<char, 0x80> kTsvEscapes = [] {
    std::array<char, 0x80> letters {};
    letters['\\'] = '\\';
    letters['\t'] = 't';
    letters['\r'] = 'r';
    letters['\n'] = 'n';
    return letters;
}();

char* putTsvText(char* p, std::u16string_view text)
{
    return encodeAt(p, text, [](char* q, char c) {
        if (const char letter = kTsvEscapes[static_cast<unsigned char>(c)]) [[unlikely]]
            return putTwo(q, '\\', letter);
        return putPlain(q, c);
    });
}

// The table keeps backslashes as they are: it is read, not parsed.
std::u16string tableText(std::u16string_view text)
{
    std::u16string shown;
    shown.reserve(text.size());
    for (const char16_t c : text) {
        switch (c) {
        case u'\t':
            shown += u"\\t";
            break;
        case u'\r':
            shown += u"\\r";
            break;
        case u'\n':
            shown += u"\\n";
            break;
        default:
            shown += c;
        }
    }
    return shown;
}

bool needsCsvQuotes(std::u16string_view text)
{
    return text.find_first_of(u",\"\r\n") != std::u16string_view::npos;
}

void appendCsvField(std::string& out, std::u16string_view text)
{
    if (!needsCsvQuotes(text)) {
        appendUtf8(out, text);
        return;
    }
    out += '"';
    appendEncoded<2>(out, text, [](char* p, char c) {
        if (c == '"')
            *p++ = '"';
        return putPlain(p, c);
    });
    out += '"';
}

void appendJsonString(std::string& out, std::u16string_view text)
{
    static constexpr std::string_view kHex = "0123456789abcdef";
    out += '"';
    appendEncoded<6>(out, text, [](char* p, char c) {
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
            if (static_cast<unsigned char>(c) >= 0x20)
                return putPlain(p, c);
            p = putTwo(putTwo(p, '\\', 'u'), '0', '0');
            p = putPlain(p, kHex[static_cast<unsigned char>(c) >> 4]);
            return putPlain(p, kHex[static_cast<unsigned char>(c) & 0xF]);
        }
    });
    out += '"';
}

} // namespace

void appendUtf8(std::string& out, std::u16string_view text)
{
    appendEncoded<1>(out, text, putPlain);
}

void appendTsvRow(std::string& out, const ResultRow& row)
{
    // One resize for the whole row: the separators and the line end, and the
    // worst case of every text.
    std::size_t room = ResultRow::ColumnCount;
    for (const std::u16string& text : row.columns)
        room += text.size() * kMaxBytesPerUnit<2>;
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i != 0)
            *p++ = '\t';
        p = putTsvText(p, row.columns[i]);
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void appendCsvHeader(std::string& out)
{
    for (std::size_t i = 0; i < kColumnHeaders.size(); ++i) {
        if (i != 0)
            out += ',';
        appendCsvField(out, kColumnHeaders[i]);
    }
    out += "\r\n";
}

void appendCsvRow(std::string& out, const ResultRow& row)
{
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i != 0)
            out += ',';
        appendCsvField(out, row.columns[i]);
    }
    out += "\r\n";
}

void appendJsonOpen(std::string& out)
{
    out += '[';
}

void appendJsonRow(std::string& out, const ResultRow& row, bool first)
{
    out += first ? "\n{" : ",\n{";
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i != 0)
            out += ',';
        out += '"';
        out += kColumnNames[i];
        out += "\":";
        appendJsonString(out, row.columns[i]);
    }
    out += '}';
}

void appendJsonClose(std::string& out, bool empty)
{
    out += empty ? "]\n" : "\n]\n";
}

void TableBuilder::add(const ResultRow& row)
{
    StoredRow& stored = m_rows.emplace_back();
    for (std::size_t c = 0; c < kColumns; ++c) {
        const std::u16string shown = tableText(row.columns[c]);
        if (c != 0)
            stored.texts += '\t';
        appendUtf8(stored.texts, shown);
        const std::size_t width = std::min<std::size_t>(textWidth(shown), UINT16_MAX);
        stored.widths[c] = static_cast<std::uint16_t>(width);
        m_widths[c] = std::max(m_widths[c], width);
    }
}

std::string TableBuilder::take()
{
    std::string table;
    write([&](std::string_view part) { table += part; });
    return table;
}

void TableBuilder::write(const std::function<void(std::string_view)>& sink)
{
    constexpr std::string_view kGap = "  ";
    std::array<std::size_t, kColumns> widths = m_widths;
    for (std::size_t c = 0; c < kColumns; ++c)
        widths[c] = std::max(widths[c], textWidth(kColumnHeaders[c]));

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
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (c != 0)
            line += kGap;
        appendUtf8(line, kColumnHeaders[c]);
        line.append(widths[c] - textWidth(kColumnHeaders[c]), ' ');
    }
    endLine();
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (c != 0)
            line += kGap;
        line.append(widths[c], '-');
    }
    endLine();
    for (const StoredRow& row : m_rows) {
        std::size_t start = 0;
        for (std::size_t c = 0; c < kColumns; ++c) {
            // Tabs inside the texts were escaped, so a tab ends a column.
            const std::size_t end = std::min(row.texts.find('\t', start), row.texts.size());
            if (c != 0)
                line += kGap;
            line.append(row.texts, start, end - start);
            line.append(widths[c] - row.widths[c], ' ');
            start = end + 1;
        }
        endLine();
    }
    sink(out);
    m_rows.clear();
}

std::string formatTable(const std::vector<ResultRow>& rows)
{
    TableBuilder table;
    for (const ResultRow& row : rows)
        table.add(row);
    return table.take();
}

} // namespace kumoroku::cli
