#pragma once

#include "data/IspRecord.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace kumoroku {

// Streams the records of a plain data file (code page 932 text, one record a
// line). Memory use does not grow with the file.
//
// Tokenising: values are separated by commas, one record a line (LF, CRLF or CR;
// the last line may lack its break). Empty lines and lines of blanks only are
// no records. A value that starts with a double quote runs to the next lone
// quote, keeping its commas; "" inside it stands for one quote, and a quote
// left open closes at the end of its line. Characters after the closing
// quote up to the comma are kept; a quote inside an unquoted value is an
// ordinary character. Missing values leave text fields empty and numbers 0;
// values after the twentieth are ignored. Numbers are the text's number, 0
// when the text has none; BaseHours is decimal text read as float.
//
// A line of more than maxLineBytes raw bytes (its line end not counted) is no
// record: it is passed over without being held, whatever it holds, and
// counted. So the reader holds at most about one bound of a line's bytes, and
// that line's values, whatever the file.
class IspRecordReader final
{
public:
    // Far longer than any real record, which is a few hundred bytes.
    static constexpr std::size_t kMaxLineBytes = std::size_t { 4 } * 1024 * 1024;

    explicit IspRecordReader(std::size_t maxLineBytes = kMaxLineBytes);
    ~IspRecordReader();
    IspRecordReader(const IspRecordReader&) = delete;
    IspRecordReader& operator=(const IspRecordReader&) = delete;

    // Opens the file for reading from its start; false when it cannot.
    bool open(const std::filesystem::path& path);
    // Reads the file open at descriptor from its start, through a duplicate:
    // the caller's descriptor stays open, and its file position moves.
    bool openDescriptor(int descriptor);
    bool isOpen() const;
    // True when no further record remains, and when no file is open.
    bool atEnd();
    // Reads the next record, whose texts are the reader's until its next read
    // or close (a copy keeps its own); false (record untouched) at the end or
    // when closed.
    bool read(IspRecord& record);
    // Closing a closed reader does nothing.
    void close();

    // Lines passed over for their length in the file opened last, so far; kept
    // after close.
    std::int64_t skippedLineCount() const;

private:
    struct State;
    // Reads from the descriptor, which it owns from here on, also on a throw.
    void adopt(int descriptor);

    std::unique_ptr<State> m_state;
    std::size_t m_maxLineBytes;
    std::int64_t m_skippedLines = 0;
};

} // namespace kumoroku
