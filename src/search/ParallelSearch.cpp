#include "search/ParallelSearch.h"

#include "data/IspRecord.h"
#include "data/IspRecordReader.h"
#include "data/RecordLineParser.h"
#include "platform/ReadAlignment.h"
#include "platform/SystemFolder.h"
#include "search/ListingRule.h"
#include "search/RecordFilter.h"
#include "search/SearchRun.h"
#include "search/Spool.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

// A chunk's bytes. They grow without zeroing what they add, since the source
// reads straight into them, and keep their allocation from chunk to chunk;
// copies are one memcpy, also in a build without optimisation. What they
// were assigned ends on a read boundary, where the source's reads go.
class Bytes final
{
public:
    char* data() { return m_base + m_lead; }
    const char* data() const { return m_base + m_lead; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear()
    {
        m_size = 0;
        m_lead = 0;
    }

    void resize(std::size_t size)
    {
        if (m_lead + size > m_capacity) {
            const std::size_t capacity = std::max(m_lead + size, 2 * m_capacity);
            auto larger
                = std::make_unique_for_overwrite<char[]>(capacity + platform::kReadAlignment - 1);
            char* const base = larger.get() + platform::readLead(larger.get(), 0);
            if (m_size != 0)
                std::memcpy(base + m_lead, data(), m_size);
            m_storage = std::move(larger);
            m_base = base;
            m_capacity = capacity;
        }
        m_size = size;
    }

    void append(std::string_view bytes)
    {
        const std::size_t at = m_size;
        resize(at + bytes.size());
        if (!bytes.empty())
            std::memcpy(data() + at, bytes.data(), bytes.size());
    }

    void assign(std::string_view bytes)
    {
        m_size = 0;
        m_lead = platform::readLead(m_base, bytes.size());
        append(bytes);
    }

    // Takes out count bytes from at.
    void erase(std::size_t at, std::size_t count)
    {
        std::memmove(data() + at, data() + at + count, m_size - at - count);
        m_size -= count;
    }

    void swap(Bytes& other) noexcept
    {
        std::swap(m_storage, other.m_storage);
        std::swap(m_base, other.m_base);
        std::swap(m_lead, other.m_lead);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

private:
    std::unique_ptr<char[]> m_storage;
    char* m_base = nullptr; // in m_storage, on a read boundary
    std::size_t m_lead = 0; // where the bytes start after m_base
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // from m_base
};

std::string_view viewOf(const Bytes& bytes)
{
    return { bytes.data(), bytes.size() };
}

// Past the chunk's size, the source reads in pieces this small to the next
// line end, so that little is carried over to the next chunk.
constexpr std::size_t kTailPiece = 4096;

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

// One buffer of the ring: a piece of the content cut at a line end, and
// what a worker made of it. Its strings keep their capacity from chunk to
// chunk, so that the ring's pages are touched once.
struct ChunkResult
{
    bool ready = false; // filled by the source
    bool done = false; // resolved by a worker
    Bytes input;
    std::string out;
    std::vector<Candidate> candidates;
    std::u16string lastName; // of the last row listed, when one was
    std::u16string lastAccessPoints;
    std::int32_t listedTotal = 0;
    std::int32_t newTotal = 0;
    std::int64_t skipped = 0;

    void clear()
    {
        ready = false;
        done = false;
        input.clear();
        out.clear();
        candidates.clear();
        listedTotal = 0;
        newTotal = 0;
        skipped = 0;
    }

    // Gives its memory back (a string's move assignment would keep it).
    void release()
    {
        Bytes().swap(input);
        std::string().swap(out);
        std::vector<Candidate>().swap(candidates);
        std::u16string().swap(lastName);
        std::u16string().swap(lastAccessPoints);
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
        if (lineEnd == stop)
            break;
        p = ends.after(lineEnd);
    }
}

// How many chunks may be in flight in a run with this many workers. Two a
// worker at the least: one it resolves, one waiting for it or for the merge.
// Beyond that, up to six a worker: the merge takes the chunks in order, so a
// worker that the system holds back (on a shared machine, its host) holds up
// the merge, and the others go on only as far as the ring reaches past its
// chunk. Their content stays within 48 MiB, and within an eighth of the
// content when its size is known, so that the pages the ring touches stay a
// small part of the run.
std::size_t ringChunks(std::size_t workers, std::size_t chunkBytes,
    std::uint64_t contentBytes = std::numeric_limits<std::uint64_t>::max())
{
    const std::size_t least = workers * 2 + 2;
    const std::size_t slack = workers * 6 + 2;
    const std::uint64_t room
        = std::min<std::uint64_t>(std::uint64_t { 48 } << 20, contentBytes / 8);
    const std::uint64_t fit = room / std::max<std::size_t>(chunkBytes, 1);
    return std::max(least, static_cast<std::size_t>(std::min<std::uint64_t>(slack, fit)));
}

// Everything the threads of one run share. The source fills the ring's
// buffers in chunk order, the workers resolve them, and the merge empties
// them in order and hands them back to the source; memory is the ring, not
// the content.
class Run final
{
public:
    Run(const SearchCriteria& criteria, const ParallelSearch::RowEncoder& encoder,
        const ParallelSearch::Options& options, std::size_t workers)
        : m_criteria(criteria)
        , m_rows(criteria)
        , m_encoder(encoder)
        , m_chunkBytes(std::max<std::size_t>(options.chunkBytes, 1))
        , m_workers(workers)
        , m_slots(ringChunks(workers, m_chunkBytes))
        , m_held(options.spoolFolder ? *options.spoolFolder : clsSystemFolder().Temp(),
              options.heldBytes)
    {
        // Every slot is spent once at most, so pushing one never allocates.
        m_spent.reserve(m_slots.size());
    }

    // The source's side, on its thread.
    void announce(std::uint64_t size, bool whole)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_whole = whole;
            // The ring's size is settled by the first chunk: a size given
            // later changes nothing.
            if (m_filled == 0 && !m_filling) {
                m_ring = ringChunks(m_workers, m_chunkBytes, size);
                m_size = size;
            }
        }
        m_doneCv.notify_all();
    }

    // On the calling thread, before the workers start: as many as the
    // content has chunks, up to most; all of them when its size is not known
    // by the time its first chunk is. A small file is then not made to pay
    // for threads that would find nothing to do (15 of them made a search of
    // the shipped file take half as long again as one thread).
    unsigned workersFor(unsigned most, const ParallelSearch::StopTest& keepGoing)
    {
        if (!await([&] { return m_size || m_published != 0 || m_sourceDone; }, keepGoing))
            return 1;
        const std::lock_guard lock(m_mutex);
        if (!m_size)
            return most;
        const std::uint64_t chunks = *m_size / m_chunkBytes + (*m_size % m_chunkBytes != 0);
        return static_cast<unsigned>(std::clamp<std::uint64_t>(chunks, 1, most));
    }

    // Room at the end of the chunk being filled: up to its size, then a
    // small piece at a time.
    char* room(std::size_t& size)
    {
        if (!m_filling && !acquire())
            return nullptr;
        dropRoom();
        Bytes& in = m_filling->input;
        const std::size_t filled = in.size();
        size = std::max<std::size_t>(
            std::min(size, filled < m_chunkBytes ? m_chunkBytes - filled : kTailPiece), 1);
        in.resize(filled + size);
        m_room = filled;
        return in.data() + filled;
    }

    // Appends the piece to the chunk being filled (where it is already, when
    // it was read into the room) and passes on every chunk that reaches its
    // size and a line end.
    bool push(std::string_view piece)
    {
        if (!m_filling && !acquire())
            return false;
        Bytes& in = m_filling->input;
        if (m_room && piece.data() == in.data() + *m_room && piece.size() <= in.size() - *m_room) {
            const std::size_t at = *m_room;
            m_room.reset();
            in.resize(at + piece.size());
            if (m_skipping) {
                // The rest of a line already known to be over the bound.
                const std::size_t lineEnd = viewOf(in).find_first_of("\r\n", at);
                if (lineEnd == std::string_view::npos) {
                    in.resize(at);
                    return true;
                }
                in.erase(at, lineEnd - at);
                m_skipping = false;
            }
        } else {
            dropRoom();
            if (m_skipping) {
                // The rest of a line already known to be over the bound.
                const std::size_t lineEnd = piece.find_first_of("\r\n");
                if (lineEnd == std::string_view::npos)
                    return true;
                piece.remove_prefix(lineEnd);
                m_skipping = false;
            }
            // Copied in as if read into the room, part by part: the chunk
            // is then cut inside a part, and only the little after its line
            // end is carried over, not the rest of a long piece.
            while (!piece.empty()) {
                std::size_t size = piece.size();
                char* const at = room(size);
                if (!at)
                    return false;
                std::memcpy(at, piece.data(), size);
                if (!push(std::string_view(at, size)))
                    return false;
                piece.remove_prefix(size);
            }
            return true;
        }
        while (m_filling->input.size() >= m_chunkBytes) {
            Bytes& chunk = m_filling->input;
            // The first line end chunkBytes or more into the chunk.
            const char* const data = chunk.data();
            const char* const end = data + chunk.size();
            LineEnds ends(end);
            const char* found = ends.next(data + std::max(m_scanned, m_chunkBytes - 1));
            if (found == end) {
                m_scanned = chunk.size();
                // A line this long is passed over whatever follows: keep only
                // enough of it to be known as such.
                const std::size_t keep = m_chunkBytes + IspRecordReader::kMaxLineBytes + 1;
                if (chunk.size() > keep) {
                    chunk.resize(keep);
                    m_scanned = keep;
                    m_skipping = true;
                }
                return true;
            }
            const auto cut = static_cast<std::size_t>(found - data) + 1;
            m_carry.assign(viewOf(chunk).substr(cut));
            chunk.resize(cut);
            publish();
            if (!acquire())
                return false;
            m_filling->input.swap(m_carry);
        }
        return true;
    }

    void sourceEnded(std::int32_t result)
    {
        if (m_filling)
            dropRoom();
        if (result >= 0 && m_filling && !m_filling->input.empty())
            publish();
        {
            const std::lock_guard lock(m_mutex);
            m_sourceDone = true;
            m_sourceResult = result;
            if (result < 0)
                m_stop = true;
            // The slots not in flight are filled no more; those in flight are
            // spent as they are merged.
            for (std::size_t chunk = m_filled; chunk < m_merged + m_ring; ++chunk)
                m_spent.push_back(&slot(chunk));
        }
        m_workCv.notify_all();
        m_doneCv.notify_all();
    }

    void work()
    {
        try {
            RecordFilter filter(m_criteria);
            std::array<ParsedLine, 2> lines;
            ResultRow row;
            for (;;) {
                std::size_t chunk = 0;
                ChunkResult* spent = nullptr;
                {
                    std::unique_lock lock(m_mutex);
                    m_workCv.wait(lock,
                        [&] { return m_stop || m_claimed < m_published || !m_spent.empty(); });
                    if (!m_stop && m_claimed < m_published) {
                        chunk = m_claimed++;
                    } else if (!m_spent.empty()) {
                        spent = m_spent.back();
                        m_spent.pop_back();
                    } else {
                        return;
                    }
                }
                if (spent) {
                    // Once nothing is left to claim, the ring's memory is
                    // given back here, while the last chunks are resolved,
                    // not by one thread after the run: that took 11 to 21 ms
                    // of a 0.7 s run over a large file.
                    spent->release();
                    continue;
                }
                ChunkResult& result = slot(chunk);
                resolve(result, filter, lines, row);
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
        m_freeCv.notify_all();
    }

    // On the calling thread: the chunks in order, each corrected by what came
    // before it, to the sink; held back (in the spool beyond a bound) until
    // the source has succeeded.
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
        bool released = false;

        // Once the source has succeeded, what was held goes first.
        const auto release = [&] {
            released = true;
            bool written = true;
            const bool read = m_held.readBack([&](std::string_view bytes) {
                written = sink(bytes);
                return written;
            });
            if (!read)
                throw std::runtime_error("the held rows could not be read back");
            return written;
        };
        const auto write = [&](std::string_view bytes) {
            if (!released && mayRelease() && !release())
                return false;
            if (bytes.empty())
                return true;
            if (released)
                return sink(bytes);
            m_held.append(bytes);
            return true;
        };
        for (std::size_t chunk = 0;; ++chunk) {
            // The slot is found once the chunk is filled: the ring's size is
            // settled by then.
            if (!await([&] { return slot(chunk).done || (m_sourceDone && chunk >= m_published); },
                    keepGoing))
                return stop(outcome, released);
            if (!keepGoing())
                return stop(outcome, released);
            ChunkResult* filled = nullptr;
            {
                const std::lock_guard lock(m_mutex);
                filled = &slot(chunk);
                if (!filled->done)
                    break; // every chunk merged
            }
            ChunkResult& result = *filled;

            lead.clear();
            std::size_t from = result.out.size();
            for (const Candidate& c : result.candidates) {
                parser.parse(viewOf(result.input).substr(c.lineBegin, c.lineLength), record);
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
                        m_encoder(
                            lead, ListedRow(m_rows, record, filter.monthlyAmount(), row), true);
                        from = c.outEnd;
                    }
                    outcome.rowNumber += result.listedTotal - c.listedThrough;
                    outcome.ispCount += result.newTotal - c.newThrough;
                    prevName = result.lastName;
                    prevAccessPoints = result.lastAccessPoints;
                    break;
                }
                m_encoder(lead, ListedRow(m_rows, record, filter.monthlyAmount(), row), first);
                prevName = record.Name;
                prevAccessPoints = record.AccessPoints;
            }
            outcome.skippedLineCount += result.skipped;

            const bool written = write(lead) && write(std::string_view(result.out).substr(from));
            bool spent = false;
            {
                const std::lock_guard lock(m_mutex);
                result.clear();
                ++m_merged;
                spent = m_sourceDone;
                if (spent)
                    m_spent.push_back(&result);
            }
            if (spent)
                m_workCv.notify_one();
            else
                m_freeCv.notify_one();
            if (!written)
                return stop(outcome, released);
        }

        if (!await([&] { return m_sourceDone; }, keepGoing))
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
        m_freeCv.notify_all();
    }

    std::exception_ptr error() const { return m_error; }

private:
    // On the calling thread: waits for test (asked under the lock), asking
    // keepGoing every few ms; false on a stop, by keepGoing or the run.
    template<typename Test>
    bool await(const Test& test, const ParallelSearch::StopTest& keepGoing)
    {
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
    }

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

    // Rows of content known whole go at once; others once it has come.
    bool mayRelease()
    {
        const std::lock_guard lock(m_mutex);
        return m_whole || (m_sourceDone && m_sourceResult >= 0);
    }

    // Room given and not pushed (the source gave up on it) is not content.
    void dropRoom()
    {
        if (m_room) {
            m_filling->input.resize(*m_room);
            m_room.reset();
        }
    }

    // Where a chunk goes in the ring; m_ring changes only before the first
    // chunk is filled, so a chunk filled has its place for good.
    ChunkResult& slot(std::size_t chunk) { return m_slots[chunk % m_ring]; }

    // On the source's thread: waits until the next chunk's buffer has been
    // merged, and takes it; false on a stop.
    bool acquire()
    {
        std::unique_lock lock(m_mutex);
        m_freeCv.wait(lock, [&] { return m_stop || m_filled < m_merged + m_ring; });
        if (m_stop)
            return false;
        m_filling = &slot(m_filled);
        m_scanned = 0;
        return true;
    }

    // Hands the chunk being filled to the workers.
    void publish()
    {
        bool first = false;
        {
            const std::lock_guard lock(m_mutex);
            m_filling->ready = true;
            ++m_filled;
            m_published = m_filled;
            first = m_published == 1;
        }
        m_filling = nullptr;
        m_workCv.notify_one();
        if (first)
            m_doneCv.notify_all(); // for workersFor
    }

    // A record and the parser whose text it refers to.
    struct ParsedLine
    {
        RecordLineParser parser;
        IspRecord record;
    };

    // The chunk's records as if the first one that meets the conditions were
    // listed, whatever row came before the chunk. Two records take turns, each
    // with its own parser: the one listed last stays as it is, for the
    // listing rule to look back at, while the next lines are read into the
    // other; only the chunk's last listed texts are copied out.
    void resolve(
        ChunkResult& result, RecordFilter& filter, std::array<ParsedLine, 2>& lines, ResultRow& row)
    {
        ParsedLine* line = &lines[0];
        ParsedLine* listedLine = &lines[1];
        bool hasListed = false;
        const std::string_view content = viewOf(result.input);
        forEachLine(
            content, 0, content.size(), result.skipped, [&](std::size_t at, std::size_t length) {
                IspRecord& record = line->record;
                line->parser.parse(content.substr(at, length), record);
                if (!filter.passesConditions(record))
                    return;
                Candidate& c = result.candidates.emplace_back();
                c.lineBegin = at;
                c.lineLength = length;
                const IspRecord& listedLast = listedLine->record;
                const ListedBefore before { listedLast.Name, listedLast.AccessPoints };
                c.listed
                    = !hasListed || !repeatsListedIsp(record.Name, record.AccessPoints, before);
                if (c.listed) {
                    ++result.listedTotal;
                    if (!hasListed || startsNewIsp(record.Name, before))
                        ++result.newTotal;
                    c.outBegin = result.out.size();
                    m_encoder(
                        result.out, ListedRow(m_rows, record, filter.monthlyAmount(), row), false);
                    c.outEnd = result.out.size();
                    std::swap(line, listedLine);
                    hasListed = true;
                }
                c.listedThrough = result.listedTotal;
                c.newThrough = result.newTotal;
            });
        if (hasListed) {
            result.lastName = listedLine->record.Name;
            result.lastAccessPoints = listedLine->record.AccessPoints;
        }
    }

    const SearchCriteria& m_criteria;
    const ListedRowFormatter m_rows;
    const ParallelSearch::RowEncoder& m_encoder;
    const std::size_t m_chunkBytes;
    const std::size_t m_workers;
    std::vector<ChunkResult> m_slots;
    Spool m_held; // the merge's only

    // The source's only.
    ChunkResult* m_filling = nullptr;
    Bytes m_carry;
    std::optional<std::size_t> m_room; // where the room given starts, until it is pushed
    std::size_t m_scanned = 0; // searched for a line end up to here
    bool m_skipping = false;

    std::mutex m_mutex;
    std::condition_variable m_workCv; // a chunk was published, or stop
    std::condition_variable m_doneCv; // a chunk is done, the source ended, or stop
    std::condition_variable m_freeCv; // a chunk was merged, or stop
    bool m_whole = false;
    std::optional<std::uint64_t> m_size; // as first announced
    // The slots in use, and so the chunks filled and not merged at most; the
    // least until the size is known.
    std::size_t m_ring = ringChunks(m_workers, m_chunkBytes, 0);
    bool m_sourceDone = false;
    std::int32_t m_sourceResult = 0;
    std::size_t m_filled = 0; // chunks the source has filled
    std::size_t m_published = 0; // chunks handed to the workers
    std::size_t m_claimed = 0; // chunks a worker took
    std::size_t m_merged = 0;
    // Slots that the source will fill no more, for a worker to empty.
    std::vector<ChunkResult*> m_spent;
    bool m_stop = false;
    std::exception_ptr m_error;
};

} // namespace

ParallelSearch::ParallelSearch(const SearchCriteria& criteria, RowEncoder encoder, Options options)
    : m_criteria(criteria)
    , m_encoder(std::move(encoder))
    , m_options(std::move(options))
{
}

unsigned ParallelSearch::workerCount(unsigned threads, unsigned processors)
{
    if (threads == 0)
        threads = processors;
    // The source is a thread too, busy for half of a run on all processors
    // or more: with a worker on every processor one of them keeps taking
    // the source's, and the ordered merge waits for whichever is held back.
    if (threads >= processors && processors > 2)
        return processors - 1;
    return threads;
}

ParallelSearch::Outcome ParallelSearch::run(
    const Source& source, const OutputSink& sink, const StopTest& keepGoing)
{
    const unsigned threads
        = workerCount(m_options.threads, std::max(1U, std::thread::hardware_concurrency()));
    Run run(m_criteria, m_encoder, m_options, threads);

    Outcome outcome;
    {
        std::vector<std::jthread> threadsRunning;
        try {
            threadsRunning.reserve(threads + 1);
            threadsRunning.emplace_back([&run, &source] {
                try {
                    run.sourceEnded(source(
                        [&run](std::uint64_t size, bool whole) { run.announce(size, whole); },
                        [&run](std::string_view piece) { return run.push(piece); },
                        [&run](std::size_t& size) { return run.room(size); }));
                } catch (...) {
                    run.sourceEnded(-1);
                    run.fail(std::current_exception());
                }
            });
            // While the source opens the file and reads its first chunk, not
            // once the first worker has it.
            RecordLineParser::prepare();
            const unsigned workers = run.workersFor(threads, keepGoing);
            for (unsigned i = 0; i < workers; ++i) {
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
        [content](
            const Announce& announce, const Push& push, const Room& /*room*/) -> std::int32_t {
            announce(content.size(), true);
            return push(content) ? 0 : -1;
        },
        sink, keepGoing);
}

} // namespace kumoroku
