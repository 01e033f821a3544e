#include "search/ParallelSearch.h"

#include "data/IspRecord.h"
#include "data/IspRecordReader.h"
#include "data/RecordLineParser.h"
#include "search/ListingRule.h"
#include "search/RecordFilter.h"
#include "search/SearchRun.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

// The content's memory: mapped rather than allocated so that it can ask for
// huge pages. At a gigabyte and more, faulting in and zeroing 4 KiB pages
// one by one took as long on the source's thread as the expansion itself.
class ContentMemory final
{
public:
    ContentMemory() = default;
    explicit ContentMemory(std::size_t size)
        : m_size(std::max<std::size_t>(size, 1))
    {
        void* mapped
            = ::mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        m_data = static_cast<char*>(mapped);
        // Only a hint: without huge pages the memory works the same.
        ::madvise(mapped, m_size, MADV_HUGEPAGE);
    }
    ContentMemory(const ContentMemory&) = delete;
    ContentMemory& operator=(const ContentMemory&) = delete;
    ContentMemory(ContentMemory&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr))
        , m_size(std::exchange(other.m_size, 0))
    {
    }
    ContentMemory& operator=(ContentMemory&& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~ContentMemory()
    {
        if (m_data)
            ::munmap(m_data, m_size);
    }

    char* get() const { return m_data; }

    // Faults the pages in, front to back, until stop is asked: the kernel
    // zeroes them here instead of on the thread that fills them.
    void populate(const std::stop_token& stop) const
    {
#ifdef MADV_POPULATE_WRITE
        constexpr std::size_t kStep = std::size_t { 1 } << 25;
        for (std::size_t at = 0; at < m_size && !stop.stop_requested(); at += kStep) {
            if (::madvise(m_data + at, std::min(kStep, m_size - at), MADV_POPULATE_WRITE) != 0)
                return;
        }
#else
        (void)stop;
#endif
    }

private:
    char* m_data = nullptr;
    std::size_t m_size = 0;
};

// A record of a chunk that meets the conditions, and what the worker made of
// it under its guess.
struct Candidate
{
    std::size_t lineBegin = 0; // in the content
    std::size_t lineLength = 0;
    bool listed = false; // by the worker's guess
    std::size_t outBegin = 0; // its row in the chunk's output, when listed
    std::size_t outEnd = 0;
    std::int32_t listedThrough = 0; // rows listed up to and with this one
    std::int32_t newThrough = 0; // ISP count raised up to and with this one
};

struct ChunkResult
{
    bool done = false;
    std::string out;
    std::vector<Candidate> candidates;
    std::u16string lastName; // of the last row listed, when one was
    std::u16string lastAccessPoints;
    std::int32_t listedTotal = 0;
    std::int32_t newTotal = 0;
    std::int64_t skipped = 0;

    void clear()
    {
        done = false;
        out.clear();
        candidates.clear();
        listedTotal = 0;
        newTotal = 0;
        skipped = 0;
    }
};

// Calls f for every line of [begin, end) that may hold a record; counts the
// lines over the reader's bound, blank or not, as the reader does.
template<typename F>
void forEachLine(
    std::string_view content, std::size_t begin, std::size_t end, std::int64_t& skipped, F&& f)
{
    const char* const data = content.data();
    const char* p = data + begin;
    const char* const stop = data + end;
    LineEnds ends(stop);
    while (p < stop) {
        const char* lineEnd = ends.next(p);
        const auto length = static_cast<std::size_t>(lineEnd - p);
        if (holdsRecord(std::string_view(p, length), IspRecordReader::kMaxLineBytes, skipped))
            f(static_cast<std::size_t>(p - data), length);
        p = lineEnd + 1;
    }
}

// Everything the threads of one run share.
class Run final
{
public:
    Run(const SearchCriteria& criteria, const ParallelSearch::RowEncoder& encoder,
        std::size_t chunkBytes, std::size_t window)
        : m_criteria(criteria)
        , m_rows(criteria)
        , m_encoder(encoder)
        , m_chunkBytes(std::max<std::size_t>(chunkBytes, 1))
        , m_slots(window)
    {
    }

    // The source's side, on its thread.
    void announce(std::uint64_t size)
    {
        if (size > std::numeric_limits<std::size_t>::max() / 2)
            throw std::bad_alloc();
        ContentMemory buffer(static_cast<std::size_t>(size));
        {
            const std::lock_guard lock(m_mutex);
            m_buffer = std::move(buffer);
            m_capacity = static_cast<std::size_t>(size);
        }
        // Below some tens of megabytes a thread costs more than it saves.
        constexpr std::uint64_t kPopulateFrom = std::uint64_t { 1 } << 26;
        if (size < kPopulateFrom)
            return;
        try {
            m_populate
                = std::jthread([this](const std::stop_token& stop) { m_buffer.populate(stop); });
        } catch (const std::system_error&) {
            // Without it the pages are faulted in as they are filled.
        }
    }

    bool push(std::string_view piece)
    {
        std::size_t at = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (m_stop || piece.size() > m_capacity - m_available)
                return false;
            at = m_available;
        }
        // Only this thread writes the buffer, and only above what it has
        // published, which is all that the others read.
        if (!piece.empty())
            std::memcpy(m_buffer.get() + at, piece.data(), piece.size());
        bool claimable = false;
        {
            const std::lock_guard lock(m_mutex);
            m_available += piece.size();
            claimable = m_available - m_claimedEnd >= m_chunkBytes;
        }
        // One worker, and only when a chunk may be complete: waking them all
        // at every piece would have them queue for the lock the source needs.
        if (claimable)
            m_workCv.notify_one();
        return true;
    }

    void sourceEnded(std::int32_t result)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_sourceDone = true;
            m_sourceResult = result;
            if (result < 0)
                m_stop = true;
        }
        m_workCv.notify_all();
        m_doneCv.notify_all();
    }

    void work()
    {
        try {
            RecordFilter filter(m_criteria);
            RecordLineParser parser;
            IspRecord record;
            ResultRow row;
            for (;;) {
                std::size_t chunk = 0;
                std::size_t begin = 0;
                std::size_t end = 0;
                {
                    std::unique_lock lock(m_mutex);
                    bool claimed = false;
                    m_workCv.wait(lock, [&] {
                        return m_stop || (claimed = claim(chunk, begin, end)) || m_allClaimed;
                    });
                    if (!claimed)
                        return;
                }
                // The next chunk may be there as well.
                m_workCv.notify_one();
                ChunkResult& result = m_slots[chunk % m_slots.size()];
                resolve(begin, end, result, filter, parser, record, row);
                {
                    const std::lock_guard lock(m_mutex);
                    result.done = true;
                }
                m_doneCv.notify_all();
            }
        } catch (...) {
            fail(std::current_exception());
        }
    }

    void fail(std::exception_ptr error)
    {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::move(error);
            m_stop = true;
        }
        m_doneCv.notify_all();
        m_workCv.notify_all();
    }

    // On the calling thread: the chunks in order, each corrected by what came
    // before it, to the sink; held back until the source has succeeded.
    ParallelSearch::Outcome merge(
        const ParallelSearch::OutputSink& sink, const ParallelSearch::StopTest& keepGoing)
    {
        ParallelSearch::Outcome outcome;
        RecordFilter filter(m_criteria);
        RecordLineParser parser;
        IspRecord record;
        ResultRow row;
        std::u16string prevName = filter.prevName();
        std::u16string prevAccessPoints = filter.prevAccessPoints();
        std::string lead;
        // Held as the workers made them: moved, not copied, so that holding
        // a gigabyte of rows costs no more than making them.
        std::vector<std::pair<std::string, std::size_t>> held;
        std::size_t heldBytes = 0;
        bool released = false;

        // Once the source has succeeded, what was held goes first.
        const auto release = [&] {
            released = true;
            bool written = true;
            for (const auto& [bytes, from] : held) {
                if (written)
                    written = sink(std::string_view(bytes).substr(from));
            }
            // Freeing a gigabyte of rows (their pages handed back to the
            // kernel) took 0.2 s; a thread of its own does it while the last
            // chunks are merged.
            constexpr std::size_t kFreeAsideFrom = std::size_t { 1 } << 26;
            try {
                if (heldBytes >= kFreeAsideFrom)
                    m_freeHeld = std::jthread([rows = std::move(held)]() mutable { rows.clear(); });
            } catch (const std::system_error&) {
                // Without it they are freed here.
            }
            decltype(held)().swap(held);
            return written;
        };
        // Takes bytes from the offset from on.
        const auto write = [&](std::string&& bytes, std::size_t from) {
            if (!released && sourceSucceeded() && !release())
                return false;
            if (bytes.size() <= from)
                return true;
            if (released)
                return sink(std::string_view(bytes).substr(from));
            heldBytes += bytes.size() - from;
            held.emplace_back(std::move(bytes), from);
            return true;
        };
        // Waits for test under the lock, asking keepGoing every few ms;
        // false on a stop.
        const auto await = [&](auto test) {
            std::unique_lock lock(m_mutex);
            while (!test() && !m_stop) {
                lock.unlock();
                if (!keepGoing())
                    return false;
                lock.lock();
                m_doneCv.wait_for(
                    lock, std::chrono::milliseconds(20), [&] { return test() || m_stop; });
            }
            return !m_stop;
        };

        for (std::size_t chunk = 0;; ++chunk) {
            if (!released && heldBytes >= kMaxHeldBytes)
                if (!released && heldBytes >= kMaxHeldBytes && !await([&] { return m_sourceDone; }))
                    return stop(outcome, released);
            ChunkResult& result = m_slots[chunk % m_slots.size()];
            if (!await([&] { return result.done || (m_allClaimed && chunk >= m_claimed); }))
                return stop(outcome, released);
            if (!keepGoing())
                return stop(outcome, released);
            {
                const std::lock_guard lock(m_mutex);
                if (!result.done)
                    break; // every chunk merged
            }

            lead.clear();
            std::size_t from = result.out.size();
            for (const Candidate& c : result.candidates) {
                parser.parse(std::string_view(m_buffer.get() + c.lineBegin, c.lineLength), record);
                filter.passesConditions(record);
                const ListedBefore before { prevName, prevAccessPoints };
                if (repeatsListedIsp(record.Name, record.AccessPoints, before))
                    continue;
                countListedRow(record.Name, before, outcome.rowNumber, outcome.ispCount);
                const bool first = outcome.rowNumber == 1;
                if (c.listed) {
                    // Both agree on this row: from here on the worker's
                    // guess was the truth.
                    from = c.outBegin;
                    if (first) {
                        m_rows.format(record, filter, row);
                        m_encoder(lead, row, true);
                        from = c.outEnd;
                    }
                    outcome.rowNumber += result.listedTotal - c.listedThrough;
                    outcome.ispCount += result.newTotal - c.newThrough;
                    prevName = result.lastName;
                    prevAccessPoints = result.lastAccessPoints;
                    break;
                }
                m_rows.format(record, filter, row);
                m_encoder(lead, row, first);
                prevName = record.Name;
                prevAccessPoints = record.AccessPoints;
            }
            outcome.skippedLineCount += result.skipped;

            const bool written = write(std::string(lead), 0) && write(std::move(result.out), from);
            {
                const std::lock_guard lock(m_mutex);
                result.clear();
                ++m_merged;
            }
            m_workCv.notify_one();
            if (!written)
                return stop(outcome, released);
        }

        if (!await([&] { return m_sourceDone; }))
            return stop(outcome, released);
        if (m_sourceResult < 0)
            return stop(outcome, released);
        outcome.sourceResult = m_sourceResult;
        if (!released && !release())
            return stop(outcome, released);
        return outcome;
    }

    void finish()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_workCv.notify_all();
    }

    std::exception_ptr error() const { return m_error; }

private:
    // Rows held back while the source still runs, before the merge waits
    // for it; a bound on the memory a search takes beyond its content. At
    // ten million records a quarter of this left the workers idle for the
    // last second of the expansion; twice this was no faster.
    static constexpr std::size_t kMaxHeldBytes = std::size_t { 1 } << 30;

    // Ends the merge early: a stop, unless the source failed, which lists
    // nothing. Rows still held back were never listed, so they do not count.
    ParallelSearch::Outcome stop(ParallelSearch::Outcome outcome, bool released)
    {
        const std::lock_guard lock(m_mutex);
        if (m_sourceDone && m_sourceResult < 0) {
            ParallelSearch::Outcome failed;
            failed.sourceResult = m_sourceResult;
            return failed;
        }
        if (!released) {
            outcome.rowNumber = 0;
            outcome.ispCount = 0;
        }
        outcome.stopped = true;
        return outcome;
    }

    bool sourceSucceeded()
    {
        const std::lock_guard lock(m_mutex);
        return m_sourceDone && m_sourceResult >= 0;
    }

    // Under the lock: the next chunk, when its end is known and the window
    // has room for it.
    bool claim(std::size_t& chunk, std::size_t& begin, std::size_t& end)
    {
        if (m_allClaimed || m_claimed >= m_merged + m_slots.size())
            return false;
        begin = m_claimedEnd;
        if (begin >= m_available) {
            if (m_sourceDone) {
                m_allClaimed = true;
                m_doneCv.notify_all();
            }
            return false;
        }
        // The first line end chunkBytes or more into the chunk.
        const std::size_t from
            = std::max(m_scanned, std::min(begin + m_chunkBytes - 1, m_available));
        const char* const data = m_buffer.get();
        LineEnds ends(data + m_available);
        const char* found = from < m_available ? ends.next(data + from) : data + m_available;
        if (found != data + m_available) {
            end = static_cast<std::size_t>(found - data) + 1;
        } else if (m_sourceDone) {
            end = m_available;
        } else {
            m_scanned = m_available;
            return false;
        }
        chunk = m_claimed++;
        m_claimedEnd = end;
        m_scanned = 0;
        return true;
    }

    // The chunk's records as if the first one that meets the conditions were
    // listed, whatever row came before the chunk.
    void resolve(std::size_t begin, std::size_t end, ChunkResult& result, RecordFilter& filter,
        RecordLineParser& parser, IspRecord& record, ResultRow& row)
    {
        bool hasListed = false;
        const std::string_view content(m_buffer.get(), end);
        forEachLine(content, begin, end, result.skipped, [&](std::size_t at, std::size_t length) {
            parser.parse(content.substr(at, length), record);
            if (!filter.passesConditions(record))
                return;
            Candidate& c = result.candidates.emplace_back();
            c.lineBegin = at;
            c.lineLength = length;
            const ListedBefore before { result.lastName, result.lastAccessPoints };
            c.listed = !hasListed || !repeatsListedIsp(record.Name, record.AccessPoints, before);
            if (c.listed) {
                ++result.listedTotal;
                if (!hasListed || startsNewIsp(record.Name, before))
                    ++result.newTotal;
                m_rows.format(record, filter, row);
                c.outBegin = result.out.size();
                m_encoder(result.out, row, false);
                c.outEnd = result.out.size();
                result.lastName = record.Name;
                result.lastAccessPoints = record.AccessPoints;
                hasListed = true;
            }
            c.listedThrough = result.listedTotal;
            c.newThrough = result.newTotal;
        });
    }

    const SearchCriteria& m_criteria;
    const ListedRowFormatter m_rows;
    const ParallelSearch::RowEncoder& m_encoder;
    const std::size_t m_chunkBytes;
    std::vector<ChunkResult> m_slots;

    std::mutex m_mutex;
    std::condition_variable m_workCv; // data came, a slot was freed, or stop
    std::condition_variable m_doneCv; // a chunk is done, the source ended, or stop
    ContentMemory m_buffer;
    std::size_t m_capacity = 0;
    std::size_t m_available = 0; // bytes of the content in the buffer
    bool m_sourceDone = false;
    std::int32_t m_sourceResult = 0;
    std::size_t m_claimedEnd = 0; // where the next chunk begins
    std::size_t m_scanned = 0; // searched for its end up to here, when not 0
    std::size_t m_claimed = 0; // chunks handed to workers
    bool m_allClaimed = false;
    std::size_t m_merged = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
    // Last: stopped and joined before the memory it touches goes.
    std::jthread m_populate;
    std::jthread m_freeHeld;
};

} // namespace

ParallelSearch::ParallelSearch(const SearchCriteria& criteria, RowEncoder encoder, Options options)
    : m_criteria(criteria)
    , m_encoder(std::move(encoder))
    , m_options(options)
{
}

ParallelSearch::Outcome ParallelSearch::run(
    const Source& source, const OutputSink& sink, const StopTest& keepGoing)
{
    unsigned threads = m_options.threads;
    if (threads == 0)
        threads = std::max(1U, std::thread::hardware_concurrency());
    Run run(m_criteria, m_encoder, m_options.chunkBytes, std::size_t { threads } * 4);

    Outcome outcome;
    {
        std::vector<std::jthread> threadsRunning;
        try {
            threadsRunning.reserve(threads + 1);
            threadsRunning.emplace_back([&run, &source] {
                try {
                    run.sourceEnded(source([&run](std::uint64_t size) { run.announce(size); },
                        [&run](std::string_view piece) { return run.push(piece); }));
                } catch (...) {
                    run.sourceEnded(-1);
                    run.fail(std::current_exception());
                }
            });
            for (unsigned i = 0; i < threads; ++i) {
                try {
                    threadsRunning.emplace_back([&run] { run.work(); });
                } catch (const std::system_error&) {
                    // Out of threads or of room for their stacks: the ones
                    // running do the work.
                    if (i == 0)
                        throw;
                    break;
                }
            }
            outcome = run.merge(sink, keepGoing);
        } catch (...) {
            run.finish();
            throw;
        }
        run.finish();
    } // joins
    if (run.error())
        std::rethrow_exception(run.error());
    return outcome;
}

ParallelSearch::Outcome ParallelSearch::run(
    std::string_view content, const OutputSink& sink, const StopTest& keepGoing)
{
    return run(
        [content](const Announce& announce, const Push& push) -> std::int32_t {
            announce(content.size());
            return push(content) ? 0 : -1;
        },
        sink, keepGoing);
}

} // namespace kumoroku
