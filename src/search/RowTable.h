#pragma once

#include "search/ResultRow.h"
#include "search/TextArena.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku {

// The listed rows of one search: the sixteen texts of each, its estimate
// (column kEstimateColumn) and its total with the calls (kTotalColumn), in
// the order they were appended until sorted.
//
// A search lists up to millions of rows, so no text is a string of its own:
// each row is one block in a shared arena, a header of where its texts end
// and then the texts, and the table holds one pointer a row. A row's ends
// take one code unit each, or two when the row is longer than 65,535 units.
class RowTable final
{
public:
    static constexpr std::size_t kTexts = kRowTexts;

    void append(const ResultRow& row);

    // A row as bytes, for rows made on other threads (the parallel search's
    // encoder), and appendPacked() to take a run of them back in, in order; a
    // row cut at the end of one run is completed by the next.
    static void pack(std::string& out, const ResultRow& row);
    void appendPacked(std::string_view bytes);

    std::size_t size() const { return m_rows.size(); }
    // Valid until the table changes; empty for a column past the total.
    std::u16string_view text(std::size_t row, std::size_t column) const;
    void copyRow(std::size_t row, ResultRow& out) const;

    // The list's sort: by the column's texts compared as UTF-16 code units,
    // so that a blank sorts before a digit and "-" after the padded amounts;
    // descending is the exact reverse of that order. Stable in both
    // directions. Returns, for each new position, the row's old one.
    std::vector<std::uint32_t> sort(std::size_t column, bool descending);

    // Gives the memory back.
    void clear();

private:
    // The whole packed rows at the start of bytes; returns the bytes they took.
    std::size_t appendWholePacked(std::string_view bytes);

    std::vector<const char16_t*> m_rows;
    // Rows are packed into chunks of 32 Ki code units, 64 KiB.
    TextArena m_texts { std::size_t { 32 } * 1024 };
    std::string m_partial; // the start of a packed row, until the rest comes
};

} // namespace kumoroku
