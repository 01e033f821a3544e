#include "search/ParallelSearch.h"

#include "data/IspRecord.h"
#include "data/RecordLineParser.h"
#include "search/RecordFilter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kumoroku {

namespace {

// Lines end at LF or at a lone CR, as the sequential reader has them (CRLF
// then leaves an empty line, which holds no record).
class LineEnds final
{
public:
    explicit LineEnds(const char* end)
        : m_end(end)
    {
    }

    // The first line end at or after p, or the end.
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

// Chunk borders: each chunk runs to just after the first line end that lies
// chunkBytes or more into it (the last one to the end of the content).
std::vector<std::size_t> chunkBorders(std::string_view content, std::size_t chunkBytes)
{
    std::vector<std::size_t> borders { 0 };
    const char* const data = content.data();
    const std::size_t size = content.size();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t from = std::min(size, pos + std::max<std::size_t>(chunkBytes, 1) - 1);
        LineEnds ends(data + size);
        const char* end = ends.next(data + from);
        pos = end == data + size ? size : static_cast<std::size_t>(end - data) + 1;
        borders.push_back(pos);
    }
    return borders;
}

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
// lines over the bound.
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
        if (length > ParallelSearch::kMaxLineBytes)
            ++skipped;
        else if (!isBlankRecordLine(std::string_view(p, length)))
            f(static_cast<std::size_t>(p - data), length);
        p = lineEnd + 1;
    }
}

// Everything the threads of one run share.
class Run final
{
public:
    Run(const SearchCriteria& criteria, const ParallelSearch::RowEncoder& encoder,
        std::string_view content, std::vector<std::size_t> borders, std::size_t window)
        : m_criteria(criteria)
        , m_encoder(encoder)
        , m_content(content)
        , m_borders(std::move(borders))
        , m_slots(window)
    {
    }

    std::size_t chunkCount() const { return m_borders.size() - 1; }

    void work()
    {
        try {
            RecordFilter filter(m_criteria);
            RecordLineParser parser;
            IspRecord record;
            ResultRow row;
            for (;;) {
                std::size_t chunk = 0;
                {
                    std::unique_lock lock(m_mutex);
                    // Never further ahead of the merge than the window, so
                    // the output waiting in memory stays bounded.
                    m_workCv.wait(lock, [&] {
                        return m_stop || m_nextChunk >= chunkCount()
                            || m_nextChunk < m_merged + m_slots.size();
                    });
                    if (m_stop || m_nextChunk >= chunkCount())
                        return;
                    chunk = m_nextChunk++;
                }
                ChunkResult& result = m_slots[chunk % m_slots.size()];
                resolve(chunk, result, filter, parser, record, row);
                {
                    const std::lock_guard lock(m_mutex);
                    result.done = true;
                }
                m_doneCv.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(m_mutex);
            if (!m_error)
                m_error = std::current_exception();
            m_stop = true;
            m_doneCv.notify_all();
            m_workCv.notify_all();
        }
    }

    // On the calling thread: the chunks in order, each corrected by what came
    // before it, to the sink.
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

        for (std::size_t chunk = 0; chunk < chunkCount(); ++chunk) {
            ChunkResult& result = m_slots[chunk % m_slots.size()];
            {
                std::unique_lock lock(m_mutex);
                while (!result.done && !m_stop) {
                    lock.unlock();
                    if (!keepGoing())
                        return stop(outcome);
                    lock.lock();
                    m_doneCv.wait_for(
                        lock, std::chrono::milliseconds(20), [&] { return result.done || m_stop; });
                }
                if (m_stop)
                    return stop(outcome);
            }
            if (!keepGoing())
                return stop(outcome);

            lead.clear();
            std::size_t from = result.out.size();
            for (const Candidate& c : result.candidates) {
                parser.parse(m_content.substr(c.lineBegin, c.lineLength), record);
                filter.passesConditions(record);
                if (record.Name == prevName && record.AccessPoints != prevAccessPoints)
                    continue;
                ++outcome.rowNumber;
                if (record.Name != prevName)
                    ++outcome.ispCount;
                const bool first = outcome.rowNumber == 1;
                if (c.listed) {
                    // Both agree on this row: from here on the worker's
                    // guess was the truth.
                    from = c.outBegin;
                    if (first) {
                        formatResultRow(record, filter.monthlyAmount(), row);
                        m_encoder(lead, row, true);
                        from = c.outEnd;
                    }
                    outcome.rowNumber += result.listedTotal - c.listedThrough;
                    outcome.ispCount += result.newTotal - c.newThrough;
                    prevName = result.lastName;
                    prevAccessPoints = result.lastAccessPoints;
                    break;
                }
                formatResultRow(record, filter.monthlyAmount(), row);
                m_encoder(lead, row, first);
                prevName = record.Name;
                prevAccessPoints = record.AccessPoints;
            }
            outcome.skippedLineCount += result.skipped;

            const bool written = (lead.empty() || sink(lead))
                && (from == result.out.size() || sink(std::string_view(result.out).substr(from)));
            {
                const std::lock_guard lock(m_mutex);
                result.clear();
                ++m_merged;
            }
            m_workCv.notify_all();
            if (!written)
                return stop(outcome);
        }
        return outcome;
    }

    void finish()
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_workCv.notify_all();
    }

    std::exception_ptr error() const { return m_error; }

private:
    ParallelSearch::Outcome stop(ParallelSearch::Outcome outcome)
    {
        outcome.stopped = true;
        return outcome;
    }

    // The chunk's records as if the first one that meets the conditions were
    // listed, whatever row came before the chunk.
    void resolve(std::size_t chunk, ChunkResult& result, RecordFilter& filter,
        RecordLineParser& parser, IspRecord& record, ResultRow& row)
    {
        bool hasListed = false;
        forEachLine(m_content, m_borders[chunk], m_borders[chunk + 1], result.skipped,
            [&](std::size_t begin, std::size_t length) {
                parser.parse(m_content.substr(begin, length), record);
                if (!filter.passesConditions(record))
                    return;
                Candidate& c = result.candidates.emplace_back();
                c.lineBegin = begin;
                c.lineLength = length;
                c.listed = !hasListed
                    || !(record.Name == result.lastName
                        && record.AccessPoints != result.lastAccessPoints);
                if (c.listed) {
                    ++result.listedTotal;
                    if (!hasListed || record.Name != result.lastName)
                        ++result.newTotal;
                    formatResultRow(record, filter.monthlyAmount(), row);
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
    const ParallelSearch::RowEncoder& m_encoder;
    std::string_view m_content;
    std::vector<std::size_t> m_borders;
    std::vector<ChunkResult> m_slots;

    std::mutex m_mutex;
    std::condition_variable m_workCv; // a slot was freed, or stop
    std::condition_variable m_doneCv; // a chunk is done, or stop
    std::size_t m_nextChunk = 0;
    std::size_t m_merged = 0;
    bool m_stop = false;
    std::exception_ptr m_error;
};

} // namespace

ParallelSearch::ParallelSearch(const SearchCriteria& criteria, RowEncoder encoder, Options options)
    : m_criteria(criteria)
    , m_encoder(std::move(encoder))
    , m_options(options)
{
}

ParallelSearch::Outcome ParallelSearch::run(
    std::string_view content, const OutputSink& sink, const StopTest& keepGoing)
{
    unsigned threads = m_options.threads;
    if (threads == 0)
        threads = std::max(1U, std::thread::hardware_concurrency());
    Run run(m_criteria, m_encoder, content, chunkBorders(content, m_options.chunkBytes),
        std::size_t { threads } * 4);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, run.chunkCount()));

    std::vector<std::jthread> workers;
    Outcome outcome;
    try {
        workers.reserve(threads);
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([&run] { run.work(); });
        outcome = run.merge(sink, keepGoing);
    } catch (...) {
        run.finish();
        workers.clear();
        throw;
    }
    run.finish();
    workers.clear(); // joins
    if (run.error())
        std::rethrow_exception(run.error());
    return outcome;
}

} // namespace kumoroku
