#include "cli/RowFormat.h"

#include "cli/CellWidth.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kumoroku::cli {

namespace {

void appendCodePoint(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Encodes text as UTF-8; ASCII characters pass through escape(out, c), which
// appends them (or their escape) itself.
template<typename Escape>
void appendEncoded(std::string& out, std::u16string_view text, Escape escape)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            escape(out, static_cast<char>(unit));
            continue;
        }
        char32_t c = unit;
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            const bool paired = unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
                && text[i + 1] <= 0xDFFF;
            if (paired) {
                c = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10)
                    + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        }
        appendCodePoint(out, c);
    }
}

void appendTsvText(std::string& out, std::u16string_view text)
{
    appendEncoded(out, text, [](std::string& o, char c) {
        switch (c) {
        case '\\':
            o += "\\\\";
            break;
        case '\t':
            o += "\\t";
            break;
        case '\r':
            o += "\\r";
            break;
        case '\n':
            o += "\\n";
            break;
        default:
            o += c;
        }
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
    appendEncoded(out, text, [](std::string& o, char c) {
        if (c == '"')
            o += '"';
        o += c;
    });
    out += '"';
}

void appendJsonString(std::string& out, std::u16string_view text)
{
    static constexpr std::string_view kHex = "0123456789abcdef";
    out += '"';
    appendEncoded(out, text, [](std::string& o, char c) {
        switch (c) {
        case '"':
            o += "\\\"";
            break;
        case '\\':
            o += "\\\\";
            break;
        case '\b':
            o += "\\b";
            break;
        case '\f':
            o += "\\f";
            break;
        case '\n':
            o += "\\n";
            break;
        case '\r':
            o += "\\r";
            break;
        case '\t':
            o += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                o += "\\u00";
                o += kHex[static_cast<unsigned char>(c) >> 4];
                o += kHex[static_cast<unsigned char>(c) & 0xF];
            } else {
                o += c;
            }
        }
    });
    out += '"';
}

} // namespace

void appendUtf8(std::string& out, std::u16string_view text)
{
    appendEncoded(out, text, [](std::string& o, char c) { o += c; });
}

void appendTsvRow(std::string& out, const ResultRow& row)
{
    for (int i = 0; i < ResultRow::ColumnCount; ++i) {
        if (i != 0)
            out += '\t';
        appendTsvText(out, row.columns[static_cast<std::size_t>(i)]);
    }
    out += '\n';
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

std::string formatTable(const std::vector<ResultRow>& rows)
{
    constexpr std::size_t kColumns = ResultRow::ColumnCount;
    constexpr std::string_view kGap = "  ";

    std::vector<std::array<std::u16string, kColumns>> shown;
    shown.reserve(rows.size());
    std::array<std::size_t, kColumns> widths {};
    for (std::size_t c = 0; c < kColumns; ++c)
        widths[c] = textWidth(kColumnHeaders[c]);
    for (const ResultRow& row : rows) {
        auto& texts = shown.emplace_back();
        for (std::size_t c = 0; c < kColumns; ++c) {
            texts[c] = tableText(row.columns[c]);
            widths[c] = std::max(widths[c], textWidth(texts[c]));
        }
    }

    std::string out;
    const auto appendLine = [&](const auto& texts) {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c) {
            if (c != 0)
                line += kGap;
            const std::u16string_view text = texts[c];
            appendUtf8(line, text);
            line.append(widths[c] - textWidth(text), ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    };

    appendLine(kColumnHeaders);
    std::string rule;
    for (std::size_t c = 0; c < kColumns; ++c) {
        if (c != 0)
            rule += kGap;
        rule.append(widths[c], '-');
    }
    out += rule;
    out += '\n';
    for (const auto& texts : shown)
        appendLine(texts);
    return out;
}

} // namespace kumoroku::cli
