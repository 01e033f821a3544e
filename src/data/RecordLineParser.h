#pragma once

#include "data/IspRecord.h"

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

// Where the readers' lines end: at LF or at a lone CR (so CRLF leaves an empty
// line, which holds no record, and a file with old or mixed line ends loses no
// record).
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
        // The next LF is kept, so that a file of lone CRs is not searched
        // again from every line to its next LF.
        if (!m_known || m_nextLf < p) {
            const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(m_end - p));
            m_nextLf = lf ? static_cast<const char*>(lf) : m_end;
            m_known = true;
        }
        const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(m_nextLf - p));
        return cr ? static_cast<const char*>(cr) : m_nextLf;
    }

private:
    const char* m_end;
    const char* m_nextLf = nullptr;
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
