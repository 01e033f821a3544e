/*
 * Packs bytes into an SZDD stream in one greedy pass and can save the result to a file. compress()
 * writes the header, then at each position asks MatchFinder for the longest earlier repeat and
 * emits either a literal byte or a two-byte match. The bytes consumed are inserted into the finder
 * in ascending order and only after the search, so candidates always lie behind the current
 * position. Empty input yields the header alone.
 */
#include "platform/SzddWriter.h"

#include "platform/SzddFile.h"

#include <cstdint>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <vector>

namespace kumoroku::platform {

namespace {

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 18;
// One less than the window, so a match never reaches the slot that the
// decoder is about to overwrite.
constexpr std::size_t kMaxDistance = kSzddWindowSize - 1;
constexpr unsigned kHashBits = 15;
// Bounds the work in find() when many positions share a hash, at the price of sometimes missing a
// longer match further back.
constexpr int kChainLimit = 48;
constexpr std::int64_t kNone = -1;

// Reads exactly kMinMatch bytes, so p needs three readable ones. Different triples may share a
// hash, which costs only time because find() compares the bytes themselves.
unsigned hashAt(const unsigned char* p)
{
    const std::uint32_t v = p[0] | (std::uint32_t { p[1] } << 8) | (std::uint32_t { p[2] } << 16);
    return (v * 2654435761U) >> (32 - kHashBits);
}

// Hash chains over the last window of input: head[hash] is the newest
// position with that hash, previous[pos % window] the one before it.
class MatchFinder final
{
public:
    explicit MatchFinder(std::string_view data)
        : m_data(reinterpret_cast<const unsigned char*>(data.data()))
        , m_size(data.size())
        , m_head(std::size_t { 1 } << kHashBits, kNone)
        , m_previous(kSzddWindowSize, kNone)
    {
    }

    void insert(std::size_t pos)
    {
        // The last two positions have too few bytes left to hash or to start a match.
        if (pos + kMinMatch > m_size)
            return;
        const unsigned h = hashAt(m_data + pos);
        m_previous[pos % kSzddWindowSize] = m_head[h];
        m_head[h] = static_cast<std::int64_t>(pos);
    }

    // The longest match for pos among earlier positions; its length is 0
    // when there is none of at least kMinMatch bytes.
    std::size_t find(std::size_t pos, std::size_t& matchPos) const
    {
        const std::size_t limit = std::min(kMaxMatch, m_size - pos);
        if (limit < kMinMatch)
            return 0;
        std::size_t best = 0;
        std::int64_t candidate = m_head[hashAt(m_data + pos)];
        for (int steps = 0; candidate != kNone && steps < kChainLimit; ++steps) {
            const auto from = static_cast<std::size_t>(candidate);
            // Chains run from newest to oldest, so everything after this candidate is too far away
            // as well.
            if (pos - from > kMaxDistance)
                break;
            std::size_t length = 0;
            // The source may run on into the bytes being matched: in "aaaaaa", position 1 matches
            // position 0 for 5 bytes.
            while (length < limit && m_data[from + length] == m_data[pos + length])
                ++length;
            if (length > best) {
                best = length;
                matchPos = from;
                if (length == limit)
                    break;
            }
            const std::int64_t next = m_previous[from % kSzddWindowSize];
            // An older entry overwritten in the ring would point forward.
            if (next >= candidate)
                break;
            candidate = next;
        }
        return best >= kMinMatch ? best : 0;
    }

private:
    const unsigned char* m_data;
    std::size_t m_size;
    std::vector<std::int64_t> m_head;
    std::vector<std::int64_t> m_previous;
};

} // namespace

std::string SzddWriter::compress(std::string_view data, char missingChar)
{
    if (data.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("SZDD cannot declare more than 4 GiB");
    std::string out;
    out.reserve(kSzddHeaderSize + data.size() / 2 + 64);
    out.append(kSzddMagic.begin(), kSzddMagic.end());
    out.push_back(static_cast<char>(kSzddModeLzss));
    out.push_back(missingChar);
    const auto size = static_cast<std::uint32_t>(data.size());
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<char>((size >> shift) & 0xFFU));

    MatchFinder finder(data);
    std::size_t controlAt = 0;
    unsigned bit = 8;
    std::size_t pos = 0;
    while (pos < data.size()) {
        // One control byte governs the next eight items, lowest bit first. It is reserved ahead of
        // them and filled in through its index, which stays valid when out reallocates.
        if (bit == 8) {
            controlAt = out.size();
            out.push_back('\0');
            bit = 0;
        }
        std::size_t matchPos = 0;
        const std::size_t length = finder.find(pos, matchPos);
        if (length == 0) {
            // A set bit marks a literal; a match leaves its bit 0.
            out[controlAt] = static_cast<char>(out[controlAt] | (1U << bit));
            out.push_back(data[pos]);
            finder.insert(pos);
            ++pos;
        } else {
            // The decoder names a source by its slot in the window.
            const auto offset
                = static_cast<unsigned>((kSzddWindowStart + matchPos) % kSzddWindowSize);
            out.push_back(static_cast<char>(offset & 0xFFU));
            // The offset's top four bits share this byte with length - 3, at most 15. For "aaaaaa"
            // the match has offset 0xFF0 and length 5, giving 0xF0 then 0xF2.
            out.push_back(static_cast<char>(((offset >> 4) & 0xF0U) | (length - kMinMatch)));
            for (std::size_t i = 0; i < length; ++i)
                finder.insert(pos + i);
            pos += length;
        }
        ++bit;
    }
    return out;
}

bool SzddWriter::writeFile(
    const std::filesystem::path& path, std::string_view data, char missingChar)
{
    // Packing comes first, so input that is too long throws before the existing file is truncated.
    const std::string packed = compress(data, missingChar);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(packed.data(), static_cast<std::streamsize>(packed.size()));
    // Closing flushes the buffer, so a late write error still shows in fail().
    file.close();
    return !file.fail();
}

} // namespace kumoroku::platform
