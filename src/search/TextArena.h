#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace kumoroku {

// Storage for many short texts without an allocation each: blocks are cut
// from large chunks and live until clear(). Lists of millions of rows keep
// their texts here.
template<typename Unit>
class BasicArena final
{
public:
    explicit BasicArena(std::size_t chunkUnits)
        : m_chunkUnits(chunkUnits)
    {
    }

    // Room for units code units, uninitialised; a block larger than a chunk
    // gets a chunk of its own.
    Unit* allocate(std::size_t units)
    {
        if (units > m_free) {
            const std::size_t size = std::max(m_chunkUnits, units);
            m_chunks.push_back(std::make_unique_for_overwrite<Unit[]>(size));
            m_next = m_chunks.back().get();
            m_free = size;
        }
        Unit* const block = m_next;
        m_next += units;
        m_free -= units;
        return block;
    }

    std::size_t chunkCount() const { return m_chunks.size(); }

    // Gives the memory back; every block handed out is gone.
    void clear()
    {
        m_chunks.clear();
        m_chunks.shrink_to_fit();
        m_next = nullptr;
        m_free = 0;
    }

private:
    std::size_t m_chunkUnits;
    std::vector<std::unique_ptr<Unit[]>> m_chunks;
    Unit* m_next = nullptr;
    std::size_t m_free = 0;
};

using TextArena = BasicArena<char16_t>;

} // namespace kumoroku
