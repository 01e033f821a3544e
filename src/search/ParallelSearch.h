#pragma once

#include "search/ListedRow.h"
#include "search/SearchCriteria.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kumoroku {

// SearchRun's record loop over a data file's content as it streams in,
// spread over threads: the content is cut at line ends into chunks of a
// bounded ring of reused buffers, and each chunk is read, filtered and
// formatted on a worker thread; memory is the ring, whatever the file's size. The rows, the row
// numbers, the ISP count and the skipped lines come out exactly as the sequential loop gives them,
// and the output in row order.
//
// The only rule that looks back across records is the repeat rule (with the
// count of ISPs that goes with it): a worker resolves its chunk as if the
// first record that meets the conditions were listed, and the calling thread,
// which knows the row listed before the chunk, corrects the start of the chunk
// where that guess was wrong. From the first record on which both agree, the
// chunk's rows and counts are taken as the worker made them.
class ParallelSearch final
{
public:
    // Appends one row to out; first is true for the search's first row only.
    // Called on several worker threads at once, and must allow that.
    using RowEncoder = std::function<void(std::string& out, const ListedRow& row, bool first)>;
    // Takes the next piece of output, on the calling thread, in row order;
    // false stops the search.
    using OutputSink = std::function<bool(std::string_view bytes)>;
    // Asked on the calling thread between chunks and while it waits for
    // one; false stops the search.
    using StopTest = std::function<bool()>;

    struct Options
    {
        // Threads that read and resolve the chunks, 0: one for each
        // processor. The source counts as one of them when they would take
        // every processor of a machine of more than two.
        unsigned threads = 0;
        std::size_t chunkBytes = std::size_t { 1 } << 19; // at least, up to the next line end
        // Rows held in memory while the source still runs; beyond that they
        // wait in a spool in spoolFolder (unset: the program's temporary
        // folder; empty: none, they stay in memory).
        std::size_t heldBytes = std::size_t { 1 } << 23;
        std::optional<std::string> spoolFolder;
    };

    // Hands the content over on a thread of its own: first its size and
    // whether it is known to come whole (announce: a plain file's own bytes,
    // or an expansion measured beforehand), then the bytes in pieces (push;
    // false asks it to give up).
    // Returns zero or more when the whole content came, else a negative code.
    // Other content can turn out damaged at its end: none of its rows is
    // written before the source has returned zero or more. The rows of
    // content known whole are written as they are found; should it change
    // while it is read, the negative code comes after them.
    // The source may also read straight into the ring: room(size) gives room
    // for size bytes (which it may lower) at the end of the chunk being
    // filled, or nullptr on a stop; a piece pushed from there is not copied.
    using Announce = std::function<void(std::uint64_t size, bool whole)>;
    using Push = std::function<bool(std::string_view piece)>;
    using Room = std::function<char*(std::size_t& size)>;
    using Source
        = std::function<std::int32_t(const Announce& announce, const Push& push, const Room& room)>;

    struct Outcome
    {
        std::int32_t sourceResult = 0; // what the source returned
        std::int32_t ispCount = 0;
        std::int32_t rowNumber = 0; // rows listed
        // Lines over IspRecordReader::kMaxLineBytes, counted as the reader does.
        std::int64_t skippedLineCount = 0;
        bool stopped = false; // by keepGoing or the sink, before the end
    };

    ParallelSearch(const SearchCriteria& criteria, RowEncoder encoder, Options options);

    // Searches the plain bytes of a data file as source delivers them. An
    // exception thrown on a worker (out of memory) stops the search and is
    // rethrown here. Fewer workers run when not all of them can be started;
    // std::system_error when none can.
    Outcome run(const Source& source, const OutputSink& sink, const StopTest& keepGoing);
    // The same over content already in memory.
    Outcome run(std::string_view content, const OutputSink& sink, const StopTest& keepGoing);

    // The workers that run for threads asked (0: one for each processor): on
    // more than two processors, one fewer than the processors when they would
    // take every one, so that the source keeps one of its own.
    static unsigned workerCount(unsigned threads, unsigned processors);

private:
    SearchCriteria m_criteria;
    RowEncoder m_encoder;
    Options m_options;
};

} // namespace kumoroku
