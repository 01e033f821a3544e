#include "search/SearchSession.h"

#include "platform/SzddFile.h"

#include <csignal>
#include <exception>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <utility>

namespace kumoroku {

namespace {

// The file at path, when it is whole: a packed file whose stream reaches its
// declared length (measured in a fraction of the expansion's time), which
// so cannot turn out damaged at the end of its expansion.
std::optional<struct stat> measuredWhole(const std::filesystem::path& path)
{
    platform::SzddFile file;
    struct stat info
    {
    };
    if (!file.openRead(path) || ::fstat(file.descriptor(), &info) != 0
        || platform::SzddFile::measure(file) < 0)
        return std::nullopt;
    return info;
}

} // namespace

void ignoreFileSizeSignal() noexcept
{
    std::signal(SIGXFSZ, SIG_IGN);
}

SearchSession::SearchSession(std::filesystem::path dataFile, std::filesystem::path workFile)
    : m_dataFile(std::move(dataFile))
    , m_copy(std::move(workFile))
{
}

SearchSession::~SearchSession()
{
    finish();
}

void SearchSession::removeStaleCopy(const std::filesystem::path& workFile) noexcept
{
    try {
        RemoveStaleWorkingCopy(workFile);
    } catch (const std::exception&) {
        // A leftover that cannot be removed now goes at the next start.
    }
}

void SearchSession::deleteCopy(const std::filesystem::path& workFile) noexcept
{
    try {
        DeleteWorkingCopy(workFile);
    } catch (const std::exception&) {
        // A copy that cannot be deleted is no error: the next start clears it.
    }
}

void SearchSession::fail(SearchFailure failure) noexcept
{
    if (m_failure == SearchFailure::None)
        m_failure = failure;
}

bool SearchSession::expand() noexcept
{
    if (m_failure != SearchFailure::None || m_finished)
        return false;
    try {
        m_expandResult = m_copy.ExpandDataFile(m_dataFile).result();
    } catch (const std::bad_alloc&) {
        m_expandResult = kExpandOutOfMemory;
    } catch (const std::exception&) {
        m_expandResult = kExpandDamaged;
    }
    fail(expandFailure(m_expandResult));
    m_expanded = m_expandResult >= 0;
    return m_expanded;
}

bool SearchSession::open(const SearchCriteria& criteria) noexcept
{
    if (!m_expanded || m_failure != SearchFailure::None || m_finished)
        return false;
    try {
        m_run.emplace(criteria);
        // What this search wrote, not whatever is at the path by now.
        if (m_run->openDescriptor(m_copy.descriptor()))
            return true;
        fail(SearchFailure::CopyNotOpened);
    } catch (const std::bad_alloc&) {
        fail(SearchFailure::OutOfMemory);
    } catch (const std::exception&) {
        fail(SearchFailure::CopyNotOpened);
    }
    return false;
}

void SearchSession::runRecordLoop(SearchLoopHooks& hooks) noexcept
{
    if (!m_run || m_failure != SearchFailure::None || m_finished)
        return;
    try {
        m_run->runRecordLoop(hooks);
    } catch (const std::bad_alloc&) {
        fail(SearchFailure::OutOfMemory);
    } catch (const std::exception&) {
        fail(SearchFailure::CopyNotRead);
    }
}

std::int32_t SearchSession::ispCount() const
{
    if (m_streamed)
        return m_streamed->ispCount;
    return m_run ? m_run->ispCount() : 0;
}

std::int32_t SearchSession::rowNumber() const
{
    if (m_streamed)
        return m_streamed->rowNumber;
    return m_run ? m_run->rowNumber() : 0;
}

std::int64_t SearchSession::skippedLineCount() const
{
    if (m_streamed)
        return m_streamed->skippedLineCount;
    return m_run ? m_run->skippedLineCount() : 0;
}

void SearchSession::run(const SearchCriteria& criteria, SearchOutput& output, unsigned threads,
    std::size_t chunkBytes, bool streamOnOneThread) noexcept
{
    ParallelSearch::RowEncoder encoder;
    try {
        if (threads != 1 || streamOnOneThread)
            encoder = output.rowEncoder();
    } catch (const std::exception&) {
        fail(SearchFailure::OutOfMemory);
    }
    if (encoder) {
        ParallelSearch::Options options;
        options.threads = threads;
        if (chunkBytes != 0)
            options.chunkBytes = chunkBytes;
        runStreaming(criteria, std::move(encoder), output, std::move(options));
    } else if (expand() && open(criteria)) {
        runRecordLoop(output);
    }
    finish();
}

void SearchSession::runStreaming(const SearchCriteria& criteria, ParallelSearch::RowEncoder encoder,
    SearchOutput& output, ParallelSearch::Options options) noexcept
{
    if (m_failure != SearchFailure::None || m_finished)
        return;
    try {
        ParallelSearch search(criteria, std::move(encoder), std::move(options));
        m_streamed = search.run(
            [this](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
                const ParallelSearch::Room& room) {
                // A packed file measured whole lists its rows as they are
                // found, as a plain file does, if the file the expansion
                // opened is the one measured, unchanged (not whatever stands
                // at the path by the time it is asked).
                const std::optional<struct stat> measured = measuredWhole(m_dataFile);
                return StreamDataFile(
                    m_dataFile,
                    [&](std::uint64_t size, bool plain, const struct stat& opened) {
                        announce(size, plain || (measured && SameUnchangedFile(*measured, opened)));
                    },
                    push, room);
            },
            [&output](std::string_view rows) { return output.writeRows(rows); },
            [&output] { return output.keepGoing(); });
        m_expandResult = m_streamed->sourceResult;
        fail(expandFailure(m_expandResult));
    } catch (const std::bad_alloc&) {
        fail(SearchFailure::OutOfMemory);
    } catch (const std::system_error& error) {
        m_failureDetail = error.what();
        fail(SearchFailure::NoSearchThread);
    } catch (const std::exception&) {
        fail(SearchFailure::CopyNotRead);
    }
}

void SearchSession::finish() noexcept
{
    if (m_finished)
        return;
    m_finished = true;
    // Each clean-up step runs even when the one before it failed.
    if (m_run) {
        try {
            m_run->close();
        } catch (const std::exception&) {
        }
    }
    m_copy.remove();
}

} // namespace kumoroku
