#pragma once

#include "data/IspRecord.h"

#include <filesystem>
#include <memory>

namespace kumoroku {

// Streams the records of a plain data file (code page 932 text, one record a
// line). Memory use does not grow with the file.
class IspRecordReader final
{
public:
    IspRecordReader() = default;
    ~IspRecordReader();
    IspRecordReader(const IspRecordReader&) = delete;
    IspRecordReader& operator=(const IspRecordReader&) = delete;

    // Opens the file for reading from its start; false when it cannot.
    bool open(const std::filesystem::path& path);
    bool isOpen() const;
    // True when no further record remains, and when no file is open.
    bool atEnd();
    // Reads the next record; false (record untouched) at the end or when closed.
    bool read(IspRecord& record);
    // Closing a closed reader does nothing.
    void close();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace kumoroku
