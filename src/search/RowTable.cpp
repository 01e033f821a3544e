#include "search/RowTable.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace kumoroku {

namespace {

// A block starts with its kind: narrow rows keep each text's end in one code
// unit, wide rows in two (low, high).
constexpr char16_t kNarrow = 0;
constexpr char16_t kWide = 1;
constexpr std::size_t kTexts = RowTable::kTexts;

std::size_t headerUnits(char16_t kind)
{
    return 1 + (kind == kNarrow ? kTexts : 2 * kTexts);
}

std::uint32_t textEnd(const char16_t* block, std::size_t column)
{
    if (block[0] == kNarrow)
        return block[1 + column];
    return static_cast<std::uint32_t>(block[1 + 2 * column])
        | (static_cast<std::uint32_t>(block[2 + 2 * column]) << 16);
}

std::u16string_view blockText(const char16_t* block, std::size_t column)
{
    const std::uint32_t begin = column == 0 ? 0 : textEnd(block, column - 1);
    return { block + headerUnits(block[0]) + begin, textEnd(block, column) - begin };
}

// The row's header, at out.
void writeHeader(char16_t* out, const ResultRow& row, char16_t kind)
{
    out[0] = kind;
    std::uint32_t end = 0;
    for (std::size_t c = 0; c < kTexts; ++c) {
        end += static_cast<std::uint32_t>(rowText(row, c).size());
        if (kind == kNarrow) {
            out[1 + c] = static_cast<char16_t>(end);
        } else {
            out[1 + 2 * c] = static_cast<char16_t>(end & 0xFFFFu);
            out[2 + 2 * c] = static_cast<char16_t>(end >> 16);
        }
    }
}

// The kind and size in units of the row's block.
std::pair<char16_t, std::size_t> blockShape(const ResultRow& row)
{
    std::size_t length = 0;
    for (std::size_t c = 0; c < kTexts; ++c)
        length += rowText(row, c).size();
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("RowTable: row too long");
    const char16_t kind = length <= 0xFFFF ? kNarrow : kWide;
    return { kind, headerUnits(kind) + length };
}

} // namespace

void RowTable::append(const ResultRow& row)
{
    const auto [kind, units] = blockShape(row);
    char16_t* const block = m_texts.allocate(units);
    writeHeader(block, row, kind);
    char16_t* text = block + headerUnits(kind);
    for (std::size_t c = 0; c < kTexts; ++c)
        text = std::copy(rowText(row, c).begin(), rowText(row, c).end(), text);
    m_rows.push_back(block);
}

// Packed: the row's block as it is kept, in the machine's byte order; nothing
// outlives the process.
void RowTable::pack(std::string& out, const ResultRow& row)
{
    const auto [kind, units] = blockShape(row);
    std::size_t at = out.size();
    out.resize(at + units * sizeof(char16_t));
    char16_t header[1 + 2 * kTexts];
    writeHeader(header, row, kind);
    std::memcpy(out.data() + at, header, headerUnits(kind) * sizeof(char16_t));
    at += headerUnits(kind) * sizeof(char16_t);
    for (std::size_t c = 0; c < kTexts; ++c) {
        const std::u16string& text = rowText(row, c);
        if (!text.empty())
            std::memcpy(out.data() + at, text.data(), text.size() * sizeof(char16_t));
        at += text.size() * sizeof(char16_t);
    }
}

void RowTable::appendPacked(std::string_view bytes)
{
    if (!m_partial.empty()) {
        m_partial += bytes;
        m_partial.erase(0, appendWholePacked(m_partial));
        return;
    }
    m_partial.assign(bytes.substr(appendWholePacked(bytes)));
}

std::size_t RowTable::appendWholePacked(std::string_view bytes)
{
    std::size_t taken = 0;
    for (;;) {
        const std::size_t left = (bytes.size() - taken) / sizeof(char16_t);
        if (left == 0)
            return taken;
        char16_t header[1 + 2 * kTexts];
        std::memcpy(header, bytes.data() + taken, sizeof(char16_t));
        const std::size_t units = headerUnits(header[0]);
        if (left < units)
            return taken;
        std::memcpy(header, bytes.data() + taken, units * sizeof(char16_t));
        const std::size_t total = units + textEnd(header, kTexts - 1);
        if (left < total)
            return taken;
        char16_t* const block = m_texts.allocate(total);
        std::memcpy(block, bytes.data() + taken, total * sizeof(char16_t));
        m_rows.push_back(block);
        taken += total * sizeof(char16_t);
    }
}

std::u16string_view RowTable::text(std::size_t row, std::size_t column) const
{
    if (column >= kTexts)
        return {};
    return blockText(m_rows[row], column);
}

void RowTable::copyRow(std::size_t row, ResultRow& out) const
{
    for (std::size_t c = 0; c < kTexts; ++c) {
        const std::u16string_view shown = blockText(m_rows[row], c);
        rowText(out, c).assign(shown);
    }
}

std::vector<std::uint32_t> RowTable::sort(std::size_t column, bool descending)
{
    std::vector<std::uint32_t> origin(m_rows.size());
    std::iota(origin.begin(), origin.end(), std::uint32_t { 0 });
    if (column >= kTexts)
        return origin;
    std::stable_sort(origin.begin(), origin.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::u16string_view left = blockText(m_rows[a], column);
        const std::u16string_view right = blockText(m_rows[b], column);
        return descending ? right < left : left < right;
    });
    std::vector<const char16_t*> sorted(m_rows.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        sorted[i] = m_rows[origin[i]];
    m_rows = std::move(sorted);
    return origin;
}

void RowTable::clear()
{
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_texts.clear();
    m_partial.clear();
    m_partial.shrink_to_fit();
}

} // namespace kumoroku
