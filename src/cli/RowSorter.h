#pragma once

#include "search/ResultRow.h"
#include "search/TextArena.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::cli {

// Keeps the listed rows until the search is over, then hands them on sorted
// once by one column, as the window's list sorts: stably, by the texts
// compared as UTF-16 code units, so that a blank sorts before a digit and
// padded amounts sort by value. Column kEstimateColumn is the estimate.
//
// Each row is kept as one block of its texts in large chunks, with their
// lengths beside it, so that a long list costs little more than its text.
class RowSorter final
{
public:
    RowSorter(int column, bool descending);

    void add(const ResultRow& row);

    // A row as bytes, for rows made on other threads (the parallel search's
    // encoder), and addPacked() to take a run of them back in, in order; a
    // row cut at the end of one run is completed by the next.
    static void pack(std::string& out, const ResultRow& row);
    void addPacked(std::string_view bytes);
    // Hands every row to sink in sorted order; the sorter is empty afterwards.
    void write(const std::function<void(const ResultRow&)>& sink);

    std::size_t size() const { return m_rows.size(); }

private:
    static constexpr std::size_t kTexts = ResultRow::ColumnCount + 1;

    struct PackedRow
    {
        const char16_t* texts;
        // Where each text ends, from texts.
        std::array<std::uint32_t, kTexts> ends;
    };

    // The whole rows at the start of bytes; returns the bytes they took.
    std::size_t addWholePacked(std::string_view bytes);
    std::u16string_view text(const PackedRow& row, std::size_t column) const;

    std::size_t m_column;
    bool m_descending;
    std::vector<PackedRow> m_rows;
    TextArena m_texts { std::size_t { 1 } << 16 };
    std::string m_partial; // the start of a packed row, until the rest comes
};

} // namespace kumoroku::cli
