#pragma once

#include "data/IspRecord.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kumoroku {

// True for a line that holds no record: empty, or blanks and TABs only.
bool isBlankRecordLine(std::string_view line);

// What one whole line (without its line end) is to the readers: true for a
// record; a blank line holds none, nor does one over maxBytes, which is
// passed over and counted in overlong.
bool holdsRecord(std::string_view line, std::size_t maxBytes, std::int64_t& overlong);

// Where the readers' lines end: at LF or at a lone CR (so a file with old or
// mixed line ends loses no record). A CR LF pair is one line end (after()).
class LineEnds final
{
public:
    explicit LineEnds(const char* end)
        : m_end(end)
    {
    }

    // The first line end at or after p, or the end. One pass for both bytes:
    // lines are short, and two library searches a line cost more than it.
    const char* next(const char* p) const
    {
#if defined(__SSE2__)
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (; m_end - p >= 16; p += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const auto ends = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
            if (ends != 0)
                return p + std::countr_zero(ends);
        }
#endif
        for (; p != m_end; ++p)
            if (*p == '\n' || *p == '\r')
                return p;
        return m_end;
    }

    // Where the line after the one ending at lineEnd starts.
    const char* after(const char* lineEnd) const
    {
        const bool crLf = *lineEnd == '\r' && m_end - lineEnd > 1 && lineEnd[1] == '\n';
        return lineEnd + (crLf ? 2 : 1);
    }

private:
    const char* m_end;
};

// Turns the bytes of one record line (code page 932, without its line end)
// into an IspRecord, by the rules IspRecordReader states. Lines are
// independent of one another, so each thread can keep a parser of its own;
// the parser keeps its buffers from line to line, and the record's texts are
// those buffers' (RecordText), until its next line.
class RecordLineParser final
{
public:
    void parse(std::string_view line, IspRecord& record);

    // Builds what parsing needs once for the process (the decoder's tables,
    // a few ms), for a caller that has the time before its first line.
    static void prepare();

private:
    std::size_t decodeAndSplit(std::string_view line);

    // The decoded line; it only grows. A line's values are views into it, or
    // into m_held for a quoted one.
    std::u16string m_decoded;
    std::array<std::u16string_view, IspRecord::FieldCount> m_values;
    std::array<std::u16string, IspRecord::FieldCount> m_held;
};

} // namespace kumoroku
