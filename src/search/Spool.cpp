#include "search/Spool.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

int openSpoolFile(const std::string& folder)
{
    if (folder.empty())
        return -1;
#ifdef O_TMPFILE
    // Nameless from the start, and O_EXCL keeps it from ever getting one.
    if (const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
        fd >= 0)
        return fd;
#endif
    // File systems without O_TMPFILE: a random name, gone again at once.
    std::string name = folder;
    if (name.back() != '/')
        name += '/';
    name += "kumoroku-spool-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(name.c_str());
    return fd;
}

} // namespace

Spool::Spool(std::string folder, std::size_t memoryBytes)
    : m_folder(std::move(folder))
    , m_memoryBytes(memoryBytes)
{
}

Spool::~Spool()
{
    if (m_file >= 0)
        ::close(m_file);
}

void Spool::append(std::string_view bytes)
{
    m_pending += bytes;
    if (m_pending.size() >= m_memoryBytes && !m_fileFailed)
        moveToFile();
}

void Spool::moveToFile()
{
    if (m_file < 0) {
        m_file = openSpoolFile(m_folder);
        m_fileFailed = m_file < 0;
    }
    std::size_t done = 0;
    while (!m_fileFailed && done < m_pending.size()) {
        const ssize_t written = ::pwrite(m_file, m_pending.data() + done, m_pending.size() - done,
            static_cast<off_t>(m_spooledBytes + done));
        if (written > 0)
            done += static_cast<std::size_t>(written);
        else if (written == 0 || errno != EINTR)
            m_fileFailed = true;
    }
    // What the file could not take whole stays in memory, so that the file
    // always ends with a whole unit; later ones stay in memory too.
    if (m_fileFailed)
        return;
    m_spooledBytes += done;
    // Kept at its size: the next units fill the same pages.
    m_pending.clear();
}

bool Spool::readBack(const std::function<bool(std::string_view)>& sink)
{
    bool complete = true;
    bool going = true;
    if (m_file >= 0) {
        std::vector<char> block(std::size_t { 1 } << 20);
        std::size_t offset = 0;
        while (going && offset < m_spooledBytes) {
            const ssize_t got = ::pread(m_file, block.data(),
                std::min(block.size(), m_spooledBytes - offset), static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                complete = false;
                break;
            }
            offset += static_cast<std::size_t>(got);
            going = sink(std::string_view(block.data(), static_cast<std::size_t>(got)));
        }
        ::close(m_file);
        m_file = -1;
    }
    if (complete && going && !m_pending.empty())
        sink(m_pending);
    std::string().swap(m_pending);
    m_fileFailed = false;
    m_spooledBytes = 0;
    return complete;
}

} // namespace kumoroku
