#include "cli/RowFormat.h"

#include "cli/CellWidth.h"
#include "platform/SystemFolder.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "platform/text/SpreadsheetCell.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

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

// The letter after the backslash for each ASCII character that TSV escapes:
// a letter for the usual escapes, 'x' for the other controls (written \xHH),
// 0 for one written as it is. One lookup in place of a chain of tests.
constexpr std::array<char, 0x80> kTsvEscapes = [] {
    std::array<char, 0x80> letters {};
    for (std::size_t c = 0; c < 0x20; ++c)
        letters[c] = 'x';
    letters[0x7F] = 'x';
    letters['\\'] = '\\';
    letters['\t'] = 't';
    letters['\r'] = 'r';
    letters['\n'] = 'n';
    return letters;
}();

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

char* putTsvText(char* p, std::u16string_view text)
{
    return encodeAt(p, text, [](char* q, char c) {
        if (const char letter = kTsvEscapes[static_cast<unsigned char>(c)]) [[unlikely]] {
            q = putTwo(q, '\\', letter);
            if (letter == 'x')
                q = putTwo(q, kHexDigits[static_cast<unsigned char>(c) >> 4],
                    kHexDigits[static_cast<unsigned char>(c) & 0xF]);
            return q;
        }
        return putPlain(q, c);
    });
}

bool needsCsvQuotes(std::u16string_view text)
{
    return text.find_first_of(u",\"\r\n") != std::u16string_view::npos;
}

void appendCsvField(std::string& out, std::u16string_view text)
{
    const std::u16string_view guard = text::spreadsheetGuard(text);
    if (!needsCsvQuotes(text)) {
        appendUtf8(out, guard);
        appendUtf8(out, text);
        return;
    }
    out += '"';
    appendUtf8(out, guard);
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

void appendTsvRow(std::string& out, const ResultRow& row, bool estimate)
{
    // One resize for the whole row: the separators and the line end, and the
    // worst case of every text.
    std::size_t room = ResultRow::ColumnCount + 1;
    for (const std::u16string& text : row.columns)
        room += text.size() * kMaxBytesPerUnit<4>;
    if (estimate)
        room += row.estimate.size() * kMaxBytesPerUnit<4>;
    const std::size_t start = out.size();
    out.resize(start + room);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i != 0)
            *p++ = '\t';
        p = putTsvText(p, row.columns[i]);
    }
    if (estimate) {
        *p++ = '\t';
        p = putTsvText(p, row.estimate);
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void appendCsvHeader(std::string& out, bool estimate)
{
    for (std::size_t i = 0; i < kColumnHeaders.size(); ++i) {
        if (i != 0)
            out += ',';
        appendCsvField(out, kColumnHeaders[i]);
    }
    if (estimate) {
        out += ',';
        appendCsvField(out, kEstimateHeader);
    }
    out += "\r\n";
}

void appendCsvRow(std::string& out, const ResultRow& row, bool estimate)
{
    for (std::size_t i = 0; i < row.columns.size(); ++i) {
        if (i != 0)
            out += ',';
        appendCsvField(out, row.columns[i]);
    }
    if (estimate) {
        out += ',';
        appendCsvField(out, row.estimate);
    }
    out += "\r\n";
}

void appendJsonOpen(std::string& out)
{
    out += '[';
}

void appendJsonRow(std::string& out, const ResultRow& row, bool first, bool estimate)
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
    if (estimate) {
        out += ",\"";
        out += kEstimateName;
        out += "\":";
        appendJsonString(out, row.estimate);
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
            width += static_cast<std::size_t>(cellWidth(c));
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

int openSpool(const std::string& folder)
{
    if (folder.empty())
        return -1;
#ifdef O_TMPFILE
    // Nameless from the start, and O_EXCL keeps it from ever getting one.
    if (const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
        fd >= 0)
        return fd;
#endif
    // File systems without O_TMPFILE: a random name, gone again at once.
    std::string name = folder;
    if (name.back() != '/')
        name += '/';
    name += "kumoroku-table-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

TableBuilder::TableBuilder()
    : TableBuilder(clsSystemFolder().Temp())
{
}

TableBuilder::TableBuilder(std::string spoolFolder, std::size_t memoryBytes)
    : m_spoolFolder(std::move(spoolFolder))
    , m_memoryBytes(memoryBytes)
{
}

TableBuilder::~TableBuilder()
{
    if (m_spool >= 0)
        ::close(m_spool);
}

void TableBuilder::add(const ResultRow& row)
{
    const std::size_t start = m_pending.size();
    m_pending.append(m_columns, '\0');
    for (std::size_t c = 0; c < m_columns; ++c) {
        const std::size_t width
            = tableCell(c < row.columns.size() ? row.columns[c] : row.estimate, m_shown);
        m_pending[start + c] = static_cast<char>(width);
        if (c != 0)
            m_pending += '\t';
        appendUtf8(m_pending, m_shown);
        m_widths[c] = std::max(m_widths[c], width);
    }
    m_pending += '\n';
    if (m_pending.size() >= m_memoryBytes && !m_spoolFailed)
        moveToSpool();
}

void TableBuilder::moveToSpool()
{
    if (m_spool < 0) {
        m_spool = openSpool(m_spoolFolder);
        m_spoolFailed = m_spool < 0;
    }
    std::size_t done = 0;
    while (!m_spoolFailed && done < m_pending.size()) {
        const ssize_t written = ::pwrite(m_spool, m_pending.data() + done, m_pending.size() - done,
            static_cast<off_t>(m_spooledBytes + done));
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written == 0 || errno != EINTR)
            m_spoolFailed = true;
    }
    // A batch the spool could not take whole stays in memory, so that the
    // spool always ends with a whole row; later rows stay in memory too.
    if (m_spoolFailed)
        return;
    m_spooledBytes += done;
    m_pending.clear();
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
    const auto header = [](std::size_t c) {
        return c < kColumnHeaders.size() ? kColumnHeaders[c] : kEstimateHeader;
    };
    std::array<std::size_t, kMaxColumns> widths = m_widths;
    for (std::size_t c = 0; c < columns; ++c)
        widths[c] = std::max(widths[c], textWidth(header(c)));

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
        appendUtf8(line, header(c));
        line.append(widths[c] - textWidth(header(c)), ' ');
    }
    endLine();
    for (std::size_t c = 0; c < columns; ++c) {
        if (c != 0)
            line += kGap;
        line.append(widths[c], '-');
    }
    endLine();

    bool complete = true;
    if (m_spool >= 0) {
        std::string carry;
        std::vector<char> block(std::size_t { 1 } << 16);
        std::size_t offset = 0;
        while (offset < m_spooledBytes) {
            const ssize_t got = ::pread(m_spool, block.data(),
                std::min(block.size(), m_spooledBytes - offset), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                complete = false;
                break;
            }
            offset += static_cast<std::size_t>(got);
            carry.append(block.data(), static_cast<std::size_t>(got));
            carry.erase(0, layOut(carry));
        }
        complete = complete && carry.empty();
        ::close(m_spool);
        m_spool = -1;
    }
    if (complete)
        layOut(m_pending);
    sink(out);

    m_pending.clear();
    m_pending.shrink_to_fit();
    m_spoolFailed = false;
    m_spooledBytes = 0;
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

} // namespace kumoroku::cli
