/*
 * Collects rows and hands them on once in the order of one column. Rows come in through add() or,
 * as bytes made by pack(), through addPacked(), and both ways end as one run of text in m_texts
 * plus a PackedRow of end offsets in m_rows. write() sorts indices into m_rows, rebuilds each row
 * for the sink and then empties both stores.
 */
#include "cli/RowSorter.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <string_view>

namespace kumoroku::cli {

namespace {

// The index one past the listed columns gives the estimate, so loops up to kTexts cover it too.
const std::u16string& rowText(const ResultRow& row, std::size_t column)
{
    return column < row.columns.size() ? row.columns[column] : row.estimate;
}

} // namespace

// A negative column sorts by column 0 and one above kEstimateColumn by the estimate.
RowSorter::RowSorter(int column, bool descending)
    : m_column(static_cast<std::size_t>(std::clamp(column, 0, kEstimateColumn)))
    , m_descending(descending)
{
}

void RowSorter::add(const ResultRow& row)
{
    // Summed first, so that all the row's texts fit in one block.
    std::size_t units = 0;
    for (std::size_t c = 0; c < kTexts; ++c)
        units += rowText(row, c).size();
    PackedRow packed {};
    char16_t* const block = m_texts.allocate(units);
    packed.texts = block;
    std::size_t end = 0;
    for (std::size_t c = 0; c < kTexts; ++c) {
        const std::u16string& text = rowText(row, c);
        std::copy(text.begin(), text.end(), block + end);
        end += text.size();
        // Texts of 2, 0 and 1 units give the ends 2, 2, 3; an empty text repeats the end before
        // it.
        packed.ends[c] = static_cast<std::uint32_t>(end);
    }
    m_rows.push_back(packed);
}

// Packed: for each text its length in UTF-16 units (std::uint32_t), then
// its units, both in the machine's byte order; nothing outlives the process.
void RowSorter::pack(std::string& out, const ResultRow& row)
{
    for (std::size_t c = 0; c < kTexts; ++c) {
        const std::u16string& text = rowText(row, c);
        const auto units = static_cast<std::uint32_t>(text.size());
        out.append(reinterpret_cast<const char*>(&units), sizeof units);
        out.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    }
}

void RowSorter::addPacked(std::string_view bytes)
{
    // The kept start of a row must come before the new bytes, so both are read as one run.
    if (!m_partial.empty()) {
        m_partial += bytes;
        const std::size_t taken = addWholePacked(m_partial);
        m_partial.erase(0, taken);
        return;
    }
    const std::size_t taken = addWholePacked(bytes);
    m_partial.assign(bytes.substr(taken));
}

std::size_t RowSorter::addWholePacked(std::string_view bytes)
{
    std::size_t taken = 0;
    for (;;) {
        // The row's lengths first, to know whether all of it is there.
        std::array<std::uint32_t, kTexts> units {};
        std::size_t at = taken;
        std::size_t total = 0;
        bool whole = true;
        for (std::size_t c = 0; c < kTexts && whole; ++c) {
            if (bytes.size() - at < sizeof(std::uint32_t)) {
                whole = false;
                break;
            }
            // Copied out, because a text of odd length leaves the next length off a four-byte
            // boundary.
            std::memcpy(&units[c], bytes.data() + at, sizeof(std::uint32_t));
            const std::size_t size = std::size_t { units[c] } * sizeof(char16_t);
            at += sizeof(std::uint32_t);
            if (bytes.size() - at < size)
                whole = false;
            // This may pass the end of bytes, but whole is then false and the loop stops before
            // the subtraction could wrap.
            at += size;
            total += units[c];
        }
        // Nothing has been stored yet, so a cut row can be read again from its start.
        if (!whole)
            return taken;

        PackedRow packed {};
        char16_t* const block = m_texts.allocate(total);
        packed.texts = block;
        std::size_t end = 0;
        at = taken;
        for (std::size_t c = 0; c < kTexts; ++c) {
            at += sizeof(std::uint32_t);
            if (units[c] > 0) // an empty row may have no block
                std::memcpy(
                    block + end, bytes.data() + at, std::size_t { units[c] } * sizeof(char16_t));
            at += std::size_t { units[c] } * sizeof(char16_t);
            end += units[c];
            packed.ends[c] = static_cast<std::uint32_t>(end);
        }
        m_rows.push_back(packed);
        taken = at;
    }
}

std::u16string_view RowSorter::text(const PackedRow& row, std::size_t column) const
{
    // With ends 2, 2, 3, column 2 starts at 2 and is 1 unit long.
    const std::uint32_t start = column == 0 ? 0 : row.ends[column - 1];
    return { row.texts + start, row.ends[column] - start };
}

void RowSorter::write(const std::function<void(const ResultRow&)>& sink)
{
    std::vector<std::uint32_t> order(m_rows.size());
    std::iota(order.begin(), order.end(), std::uint32_t { 0 });
    std::stable_sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
        const std::u16string_view left = text(m_rows[a], m_column);
        const std::u16string_view right = text(m_rows[b], m_column);
        // Swapping the operands, not negating the result, keeps equal rows in the order they were
        // added when descending too.
        return m_descending ? right < left : left < right;
    });
    // One row is refilled for every call, so the sink must copy what it keeps.
    ResultRow row;
    for (const std::uint32_t index : order) {
        for (std::size_t c = 0; c < kTexts; ++c) {
            const std::u16string_view shown = text(m_rows[index], c);
            (c < row.columns.size() ? row.columns[c] : row.estimate).assign(shown);
        }
        sink(row);
    }
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_texts.clear();
}

} // namespace kumoroku::cli
