#pragma once

#include "search/ResultRow.h"
#include "search/TextArena.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku {

// The listed rows of one search: the sixteen texts of each, its estimate
// (column kEstimateColumn), its total with the calls (kTotalColumn) and the
// bill they were worked out from, in the order they were appended until
// sorted.
//
// A search lists up to tens of millions of rows, so no text is a string of
// its own: each row is one block of bytes in an arena, and the table holds
// one pointer a row. Most columns take a few values over a whole search; a
// text is kept once in its column's dictionary and a row names it in a byte
// or two. Other texts are kept in the row, a byte a character when they are
// ASCII and half-width kana (the characters of the data's names and
// addresses), else in UTF-16.
class RowTable final
{
public:
    static constexpr std::size_t kTexts = kRowTexts;

    RowTable();
    ~RowTable();
    RowTable(RowTable&&) noexcept;
    RowTable& operator=(RowTable&&) noexcept;

    // Throws std::bad_alloc when a row would leave less than spare bytes of
    // address space: whoever fills the memory with rows then runs out
    // first, and the rest of the program keeps room to report it. 0 (the
    // default): no such check.
    void setSpareBytes(std::size_t spare) { m_spareBytes = spare; }

    void append(const ResultRow& row);

    // A row as bytes, for rows made on other threads (the parallel search's
    // encoder), and appendPacked() to take a run of them back in, in order; a
    // row cut at the end of one run is completed by the next.
    static void pack(std::string& out, const ResultRow& row);
    void appendPacked(std::string_view bytes);

    std::size_t size() const { return m_rows.size(); }
    // Empty for a column past the total.
    std::u16string text(std::size_t row, std::size_t column) const;
    PlanBill bill(std::size_t row) const;
    void copyRow(std::size_t row, ResultRow& out) const;

    // The list's sort: by the column's texts compared as UTF-16 code units,
    // so that a blank sorts before a digit and "-" after the padded amounts;
    // descending is the exact reverse of that order. Stable in both
    // directions. Returns, for each new position, the row's old one.
    std::vector<std::uint32_t> sort(std::size_t column, bool descending);

    // Gives the memory back.
    void clear();

private:
    // The texts one column has taken so far, each kept once, and where
    // their ids are found by hash: open addressing, twice the room of the
    // texts, no node to chase.
    struct Dictionary
    {
        std::vector<std::u16string_view> texts;
        std::vector<std::uint32_t> byHash; // id + 1, or 0 for a free slot
        // The last text looked up: rows of one provider follow each other.
        std::uint32_t lastId = 0;
        bool hasLast = false;
        // Once full: texts looked up and not found. A column of mostly
        // different texts (names, addresses) stops looking and keeps them in
        // its rows.
        std::uint32_t hits = 0;
        std::uint32_t misses = 0;
    };

    // The whole packed rows at the start of bytes; returns the bytes they took.
    std::size_t appendWholePacked(std::string_view bytes);
    void appendEncoded(const ResultRow& row);
    // The column's text in the dictionary, added when there is room; none
    // when it is full and the text is not in it.
    std::optional<std::uint32_t> dictionaryId(std::size_t column, std::u16string_view text);

    // In blocks: at ten million rows a vector's growth would copy 80 MB at
    // once and hold it twice.
    std::deque<const std::uint8_t*> m_rows;
    // Rows are kept in chunks of 1 MiB, given back to the system one by one.
    BasicArena<std::uint8_t> m_bytes { std::size_t { 1024 } * 1024 };
    std::array<Dictionary, kTexts> m_dictionaries;
    TextArena m_dictionaryTexts { std::size_t { 32 } * 1024 };
    std::size_t m_spareBytes = 0;
    std::string m_encoded; // one row, until it is copied into the arena
    std::string m_partial; // the start of a packed row, until the rest comes
    ResultRow m_unpacked; // a packed row on its way in
};

} // namespace kumoroku
