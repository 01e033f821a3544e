#pragma once

#include "data/IspRecord.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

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

    // The first line end at or after p, or the end; p only moves forward
    // over the same bytes.
    const char* next(const char* p)
    {
        // Both next ends are kept, so that neither byte is looked for again
        // over bytes already searched: a file of LF or of lone CRs costs one
        // search a line.
        if (!m_known || m_lf < p)
            m_lf = find(p, '\n');
        if (!m_known || m_cr < p)
            m_cr = find(p, '\r');
        m_known = true;
        return std::min(m_lf, m_cr);
    }

    // Where the line after the one ending at lineEnd starts.
    const char* after(const char* lineEnd) const
    {
        const bool crLf = *lineEnd == '\r' && m_end - lineEnd > 1 && lineEnd[1] == '\n';
        return lineEnd + (crLf ? 2 : 1);
    }

private:
    const char* find(const char* p, char c) const
    {
        const void* found = std::memchr(p, c, static_cast<std::size_t>(m_end - p));
        return found ? static_cast<const char*>(found) : m_end;
    }

    const char* m_end;
    const char* m_lf = nullptr;
    const char* m_cr = nullptr;
    bool m_known = false;
};

// Turns the bytes of one record line (code page 932, without its line end)
// into an IspRecord, by the rules IspRecordReader states. Lines are
// independent of one another, so each thread can keep a parser of its own;
// the parser keeps its buffers from line to line.
class RecordLineParser final
{
public:
    void parse(std::string_view line, IspRecord& record);

private:
    std::size_t decodeAndSplit(std::string_view line);

    // The decoded line; it only grows, so a line's values are views into it.
    std::u16string m_decoded;
    std::array<std::u16string_view, IspRecord::FieldCount> m_values;
    std::array<std::u16string, IspRecord::FieldCount> m_held;
};

} // namespace kumoroku
