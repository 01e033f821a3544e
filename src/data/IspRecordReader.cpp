#include "data/IspRecordReader.h"

#include "data/RecordLineParser.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace kumoroku {

namespace {

constexpr std::size_t kBlockSize = std::size_t { 64 } * 1024;

} // namespace

struct IspRecordReader::State
{
    std::FILE* file = nullptr;
    std::vector<char> buffer = std::vector<char>(kBlockSize);
    std::size_t begin = 0; // unread data is buffer[begin, end)
    std::size_t end = 0;
    bool eof = false;
    bool hasLine = false;
    std::string_view line; // the next record's bytes, inside buffer
    RecordLineParser parser;

    ~State()
    {
        if (file)
            std::fclose(file);
    }

    // Finds the next line that holds a record; false at the end of the file.
    bool fetchLine()
    {
        while (!hasLine) {
            const char* data = buffer.data();
            const void* nl = std::memchr(data + begin, '\n', end - begin);
            // A lone CR ends a line too (CRLF then leaves an empty line), so
            // that a file with old or mixed line ends loses no record.
            const std::size_t span = nl
                ? static_cast<std::size_t>(static_cast<const char*>(nl) - (data + begin))
                : end - begin;
            if (const void* cr = std::memchr(data + begin, '\r', span))
                nl = cr;
            std::string_view found;
            if (nl) {
                const auto at = static_cast<std::size_t>(static_cast<const char*>(nl) - data);
                found = std::string_view(data + begin, at - begin);
                begin = at + 1;
            } else if (eof) {
                if (begin == end)
                    return false;
                found = std::string_view(data + begin, end - begin);
                begin = end;
            } else {
                refill();
                continue;
            }
            if (!isBlankRecordLine(found)) {
                line = found;
                hasLine = true;
            }
        }
        return true;
    }

    void refill()
    {
        std::memmove(buffer.data(), buffer.data() + begin, end - begin);
        end -= begin;
        begin = 0;
        // Only a line longer than the buffer makes it grow.
        if (end == buffer.size())
            buffer.resize(buffer.size() * 2);
        const std::size_t got = std::fread(buffer.data() + end, 1, buffer.size() - end, file);
        end += got;
        if (got == 0)
            eof = true;
    }

    void parse(IspRecord& r)
    {
        parser.parse(line, r);
        hasLine = false;
    }
};

IspRecordReader::IspRecordReader() = default;
IspRecordReader::~IspRecordReader() = default;

bool IspRecordReader::open(const std::filesystem::path& path)
{
    close();
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    m_state = std::make_unique<State>();
    m_state->file = file;
    return true;
}

bool IspRecordReader::isOpen() const
{
    return m_state != nullptr;
}

bool IspRecordReader::atEnd()
{
    return !m_state || !m_state->fetchLine();
}

bool IspRecordReader::read(IspRecord& record)
{
    if (!m_state || !m_state->fetchLine())
        return false;
    m_state->parse(record);
    return true;
}

void IspRecordReader::close()
{
    m_state.reset();
}

} // namespace kumoroku
