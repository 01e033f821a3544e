#pragma once

#include "data/IspRecord.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace kumoroku {

// True for a line that holds no record: empty, or blanks and TABs only.
bool isBlankRecordLine(std::string_view line);

// What one whole line (without its line end) is to the readers: a record, a
// line that holds none, or one over maxBytes, passed over and counted.
enum class RecordLineKind
{
    Record,
    Blank,
    Overlong
};
RecordLineKind recordLineKind(std::string_view line, std::size_t maxBytes);

// Turns the bytes of one record line (code page 932, without its line end)
// into an IspRecord, by the rules IspRecordReader states. Lines are
// independent of one another, so each thread can keep a parser of its own;
// the parser keeps its buffers from line to line.
class RecordLineParser final
{
public:
    void parse(std::string_view line, IspRecord& record);

private:
    std::u16string m_decoded;
    std::array<std::u16string_view, IspRecord::FieldCount> m_values;
    std::array<std::u16string, IspRecord::FieldCount> m_held;
};

} // namespace kumoroku
