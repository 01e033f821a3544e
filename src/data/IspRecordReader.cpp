#include "data/IspRecordReader.h"

#include "data/RecordLineParser.h"
#include "platform/ReadAlignment.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

constexpr std::size_t kBlockSize = std::size_t { 64 } * 1024;

} // namespace

struct IspRecordReader::State
{
    State(int descriptor, std::size_t maxLine, std::int64_t& skippedLines)
        : fd(descriptor)
        , maxLineBytes(maxLine)
        , skipped(skippedLines)
    {
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    int fd;
    const std::size_t maxLineBytes;
    std::int64_t& skipped;
    std::vector<char> buffer = std::vector<char>(kBlockSize + platform::kReadAlignment);
    std::size_t begin = 0; // unread data is buffer[begin, end)
    std::size_t end = 0;
    bool eof = false;
    bool passingOver = false; // inside a line beyond the bound
    bool hasLine = false;
    std::string_view line; // the next record's bytes, inside buffer
    RecordLineParser parser;

    ~State() { ::close(fd); }

    LineEnds ends() const { return LineEnds(buffer.data() + end); }

    // Where the line that starts at begin ends; nullptr when its end is not
    // in the buffer yet.
    const char* lineEnd() const
    {
        const char* const found = ends().next(buffer.data() + begin);
        return found == buffer.data() + end ? nullptr : found;
    }

    // Finds the next line that holds a record; false at the end of the file.
    bool fetchLine()
    {
        while (!hasLine) {
            const char* data = buffer.data();
            const char* nl = lineEnd();
            if (passingOver) {
                // Only the line end matters: nothing of the line is kept.
                if (nl) {
                    begin = static_cast<std::size_t>(ends().after(nl) - data);
                    passingOver = false;
                    continue;
                }
                begin = end;
                if (eof)
                    return false;
                refill();
                continue;
            }
            std::string_view found;
            if (nl) {
                const auto at = static_cast<std::size_t>(nl - data);
                found = std::string_view(data + begin, at - begin);
                begin = static_cast<std::size_t>(ends().after(nl) - data);
            } else if (end - begin > maxLineBytes) {
                ++skipped;
                passingOver = true;
                continue;
            } else if (eof) {
                if (begin == end)
                    return false;
                found = std::string_view(data + begin, end - begin);
                begin = end;
            } else {
                refill();
                continue;
            }
            if (holdsRecord(found, maxLineBytes, skipped)) {
                line = found;
                hasLine = true;
            }
        }
        return true;
    }

    // Keeps the unread bytes, moved to end where the read that follows them
    // is aligned, and reads after them; a read error ends the file.
    void refill()
    {
        const std::size_t kept = end - begin;
        // Only a line longer than the buffer makes it grow, and a line beyond
        // the bound is given up before it needs more than this.
        if (kept + platform::kReadAlignment >= buffer.size())
            buffer.resize(
                std::min(buffer.size() * 2, maxLineBytes + kBlockSize + platform::kReadAlignment));
        const std::size_t lead = platform::readLead(buffer.data(), kept);
        std::memmove(buffer.data() + lead, buffer.data() + begin, kept);
        begin = lead;
        end = lead + kept;
        ssize_t got = 0;
        do
            got = ::read(fd, buffer.data() + end, buffer.size() - end);
        while (got < 0 && errno == EINTR);
        if (got > 0)
            end += static_cast<std::size_t>(got);
        else
            eof = true;
    }

    void parse(IspRecord& r)
    {
        parser.parse(line, r);
        hasLine = false;
    }
};

IspRecordReader::IspRecordReader(std::size_t maxLineBytes)
    : m_maxLineBytes(maxLineBytes)
{
}

IspRecordReader::~IspRecordReader() = default;

bool IspRecordReader::open(const std::filesystem::path& path)
{
    close();
    m_skippedLines = 0;
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    adopt(fd);
    return true;
}

bool IspRecordReader::openDescriptor(int descriptor)
{
    close();
    m_skippedLines = 0;
    // A duplicate of our own, so that closing the reader leaves the caller's
    // descriptor open; it shares the file position, which starts over here.
    const int own = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    if (::lseek(own, 0, SEEK_SET) != 0) {
        ::close(own);
        return false;
    }
    adopt(own);
    return true;
}

void IspRecordReader::adopt(int descriptor)
{
    try {
        m_state = std::make_unique<State>(descriptor, m_maxLineBytes, m_skippedLines);
    } catch (...) {
        // Out of memory before the state owns it.
        ::close(descriptor);
        throw;
    }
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

std::int64_t IspRecordReader::skippedLineCount() const
{
    return m_skippedLines;
}

} // namespace kumoroku
