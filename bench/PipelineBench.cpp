// In-process timings of the search's stages on generated data files, with
// libmspack, glibc iconv and glibc wcwidth as yardsticks. The files come from bench/run.sh:
// KUMOROKU_BENCH_DATA names the folder holding plain-N.dat and szdd-N.dat.

#include "data/IspRecord.h"
#include "data/WorkingCopy.h"
#include "platform/SzddFile.h"
#include "platform/text/CellWidth.h"
#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"
#include "search/RowWriter.h"
#include "search/SearchCriteria.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <iterator>
#include <map>
#include <mspack.h>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace kumoroku;

namespace {

// main sets this before the benchmarks run. The stages that write to disk build their output paths
// from it, each under a file name of its own, so none overwrites another's output.
fs::path g_scratch;

// Takes the bytes unchanged in binary mode. A file that cannot be opened yields an empty string,
// not an error; main registers only files it has found.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Goes from file to file, so reading the packed file and writing the result are both in the time,
// as they are in expandMspack. Each round writes to the same output path.
void expandOurs(benchmark::State& state, const fs::path& szdd)
{
    const fs::path out = g_scratch / "ours.out";
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::int32_t size = ExpandDataFile(szdd, out);
        // A negative size marks failure. SkipWithError only records the message and does not leave
        // the loop, hence the return.
        if (size < 0) {
            state.SkipWithError("ExpandDataFile failed");
            return;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
    fs::remove(out);
}

// The check a packed file passes before its rows stream: its stream followed
// to the declared length by the control bytes and match lengths alone.
void expandMeasure(benchmark::State& state, const fs::path& szdd)
{
    // Opened once, outside the timed loop, so the cost of opening is not measured. Every round
    // works on this one open file and relies on measure starting again from the beginning of the
    // stream.
    platform::SzddFile source;
    if (!source.openRead(szdd)) {
        state.SkipWithError("cannot open the data file");
        return;
    }
    std::int64_t bytes = 0;
    for (auto _ : state) {
        const std::int64_t size = platform::SzddFile::measure(source);
        if (size < 0) {
            state.SkipWithError("the stream does not reach its length");
            return;
        }
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}

// The expansion alone, into memory, as the command line on all cores
// streams it: no file written, one buffer reused across runs.
void expandMemory(benchmark::State& state, const fs::path& szdd)
{
    platform::SzddFile source;
    if (!source.openRead(szdd)) {
        state.SkipWithError("cannot open the data file");
        return;
    }
    std::string content;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        // Clearing keeps the capacity, so once the buffer has grown in the first round, later
        // rounds time the expansion and not the allocation.
        content.clear();
        // The first callback receives the expanded bytes piece by piece and appends them; the
        // second receives a total and reserves that much room.
        const std::int64_t size = platform::SzddFile::copyTo(
            source,
            [&content](const unsigned char* data, std::size_t length) {
                content.append(reinterpret_cast<const char*>(data), length);
                return true;
            },
            [&content](std::uint64_t total) { content.reserve(total); });
        if (size < 0) {
            state.SkipWithError("the expansion failed");
            return;
        }
        benchmark::DoNotOptimize(content.data());
        bytes += size;
    }
    state.SetBytesProcessed(bytes);
}

// The yardstick for expandOurs: the same packed file, also expanded from file to file. The
// decompressor is made once, outside the timing, and the null argument selects libmspack's own
// default file access.
void expandMspack(benchmark::State& state, const fs::path& szdd)
{
    const fs::path out = g_scratch / "mspack.out";
    msszdd_decompressor* decompressor = mspack_create_szdd_decompressor(nullptr);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        if (decompressor->decompress(decompressor, szdd.c_str(), out.c_str()) != MSPACK_ERR_OK) {
            // Leaves by break, not return, so that the decompressor is still destroyed below.
            state.SkipWithError("libmspack failed");
            break;
        }
        // decompress reports only a status, so the size has to be asked of the file system; the
        // clock stands still meanwhile, because expandOurs gets its size from the call itself.
        state.PauseTiming();
        bytes += static_cast<std::int64_t>(fs::file_size(out));
        state.ResumeTiming();
    }
    mspack_destroy_szdd_decompressor(decompressor);
    state.SetBytesProcessed(bytes);
    fs::remove(out);
}

// Decoding alone, in memory: our table against glibc's CP932 converter.
void decodeOurs(benchmark::State& state, const fs::path& plain)
{
    const std::string bytes = readFile(plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(text::decodeCp932(bytes));
    // The rate counts CP932 input bytes, not decoded output: 5 rounds over 1,000 bytes make 5,000.
    // decodeIconv counts the same way, so the two rates compare directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void decodeIconv(benchmark::State& state, const fs::path& plain)
{
    // Not const, because iconv takes its input through a pointer to non-const char.
    std::string bytes = readFile(plain);
    // A CP932 character of one or two bytes becomes one UTF-16 unit of two bytes, so twice the
    // input is enough: 100 bytes of input get 216 bytes of room, 16 of them spare.
    std::vector<char> out(bytes.size() * 2 + 16);
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    const iconv_t converter = iconv_open("UTF-16LE", "CP932");
    for (auto _ : state) {
        // A call without input puts the converter back into its initial state, so no round depends
        // on the one before.
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        // iconv moves both pointers and counts both lengths down. They are set afresh each round;
        // otherwise the second round would find no input left.
        char* in = bytes.data();
        std::size_t inLeft = bytes.size();
        char* to = out.data();
        std::size_t outLeft = out.size();
        iconv(converter, &in, &inLeft, &to, &outLeft);
        benchmark::DoNotOptimize(to);
    }
    iconv_close(converter);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Terminal cell widths of the whole decoded file, as the table format
// measures its cells: utf8proc's tables against glibc's wcwidth(3).
void widthOurs(benchmark::State& state, const fs::path& plain)
{
    // Decoded before the loop, so that only the measuring of widths is timed.
    const std::u16string decoded = text::decodeCp932(readFile(plain));
    for (auto _ : state)
        benchmark::DoNotOptimize(text::textWidth(decoded));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * decoded.size()));
}

void widthWcwidth(benchmark::State& state, const fs::path& plain)
{
    const std::u16string decoded = text::decodeCp932(readFile(plain));
    // wcwidth takes one whole character at a time, so surrogate pairs are joined beforehand and
    // that work stays out of the timing. nextCodePoint moves i forward itself, which is why the
    // loop header has no step.
    std::vector<char32_t> codePoints;
    for (std::size_t i = 0; i < decoded.size();)
        codePoints.push_back(text::nextCodePoint(decoded, i));
    const char* const before = std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string restore = before ? before : "C";
    for (auto _ : state) {
        std::size_t width = 0;
        // wcwidth returns -1 for a character that cannot be printed, such as a line feed. Counting
        // it as 0 keeps it from shortening the sum: widths 1, 2 and -1 make 3, not 2.
        for (const char32_t c : codePoints)
            width += static_cast<std::size_t>(std::max(0, ::wcwidth(static_cast<wchar_t>(c))));
        benchmark::DoNotOptimize(width);
    }
    std::setlocale(LC_CTYPE, restore.c_str());
    // Counts UTF-16 units although the loop runs over code points, so that the rate has the same
    // unit as in widthOurs.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * decoded.size()));
}

// Formats every row as kumoroku-search's TSV does, into a buffer it reuses.
class TsvSink final : public SearchLoopHooks
{
public:
    void rowListed(const ListedRow& row, std::int32_t, std::int32_t) override
    {
        appendRow(m_buffer, RowDialect::ScriptTsv, row);
        // Checked after the append, so the buffer may pass the limit by part of a row: at 65,536
        // bytes it is kept, at 65,537 it is handed on and emptied.
        if (m_buffer.size() > (1 << 16)) {
            benchmark::DoNotOptimize(m_buffer.data());
            m_buffer.clear();
        }
    }

private:
    // Reused within one search only, since search makes a new sink each round. What is left in it
    // at the end is dropped with the sink.
    std::string m_buffer;
};

// Changes four fields and leaves the others at their defaults, so search/narrow differs from
// search/default in these criteria alone.
CriteriaControls narrowControls()
{
    CriteriaControls controls;
    controls.Place1 = u"03";
    controls.FormMoney2 = u"2000";
    controls.FormJuko = 0;
    controls.FormJuryo = 0;
    return controls;
}

// The whole search in one process: expand, read and decode, filter, format.
void search(benchmark::State& state, const fs::path& data, std::int64_t records,
    const CriteriaControls& controls)
{
    const fs::path workCopy = g_scratch / "kensaku.tmp";
    // Read once before the loop; turning the controls into criteria is not part of the measured
    // time.
    const SearchCriteria criteria = ReadSearchCriteria(controls);
    for (auto _ : state) {
        // A new session each round, so its construction and destruction are timed too. The steps
        // build on each other: expand makes the working copy, open takes the criteria, the record
        // loop feeds the sink, and finish closes the run.
        SearchSession session(data, workCopy);
        if (!session.expand()) {
            state.SkipWithError("ExpandDataFile failed");
            return;
        }
        TsvSink sink;
        session.open(criteria);
        session.runRecordLoop(sink);
        session.finish();
        benchmark::DoNotOptimize(session.rowNumber());
    }
    // Counts the records in the file, not the rows listed, so the default and the narrow search
    // can be compared: 10 rounds over 1,750 records make 17,500 items.
    state.SetItemsProcessed(state.iterations() * records);
}

// The row side alone, on one thread: a listed record formatted into its row
// texts, and the rows written in each output format, without reading or
// filtering.
struct Listed
{
    // The three vectors run in parallel: index i means the same listed record in each, and format
    // depends on that.
    std::vector<IspRecord> records;
    std::vector<std::int32_t> amounts;
    std::vector<ResultRow> rows;
};

// Keeps each listed record with its amount and row.
class ListedKeeper final : public SearchLoopHooks
{
public:
    explicit ListedKeeper(Listed& listed)
        : m_listed(listed)
    {
    }

    // Adds one entry to each vector per call, which keeps their indexes in step.
    void rowListed(const ListedRow& row, std::int32_t, std::int32_t) override
    {
        m_listed.records.push_back(row.record());
        m_listed.amounts.push_back(row.monthlyAmount());
        m_listed.rows.push_back(row.row());
    }

private:
    // Not owned. The target must outlive the keeper; in listedOf it lives in a static map.
    Listed& m_listed;
};

// The records that the default search lists, found by the search loop
// itself; read once for each file.
const Listed& listedOf(const fs::path& plain)
{
    // Filled on the first request for a file. A std::map leaves its elements in place when others
    // are added, so references handed out earlier stay valid.
    static std::map<fs::path, Listed> read;
    if (const auto found = read.find(plain); found != read.end())
        return found->second;
    // Creates the entry before the file is read. If opening fails, the empty entry stays, and
    // later calls return it without trying again.
    Listed& listed = read[plain];
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    if (!run.open(plain))
        return listed;
    ListedKeeper keeper(listed);
    run.runRecordLoop(keeper);
    return listed;
}

void format(benchmark::State& state, const fs::path& plain)
{
    const Listed& listed = listedOf(plain);
    // One row is overwritten for every record, so its texts can reuse the memory they already
    // hold.
    ResultRow row;
    for (auto _ : state) {
        for (std::size_t i = 0; i < listed.records.size(); ++i) {
            formatResultRow(listed.records[i], listed.amounts[i], row);
            benchmark::DoNotOptimize(row.columns[0].data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.records.size()));
}

// Each row appended to a buffer that is handed on at 64 KiB, as the command
// line writes.
template<typename Append>
void write(benchmark::State& state, const fs::path& plain, Append append)
{
    const Listed& listed = listedOf(plain);
    // Carried over from round to round: what a round leaves below the limit is handed on together
    // with rows of the next.
    std::string out;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const ResultRow& row : listed.rows) {
            append(out, row);
            if (out.size() > (1 << 16)) {
                // Bytes are counted when the buffer is handed on, before it is cleared: 65,500
                // bytes plus a row of 100 add 65,600.
                bytes += static_cast<std::int64_t>(out.size());
                benchmark::DoNotOptimize(out.data());
                out.clear();
            }
        }
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.rows.size()));
}

// Unlike write, this holds all rows in a builder and takes the text once at the end of each round,
// so nothing is handed on in between.
void writeTable(benchmark::State& state, const fs::path& plain)
{
    const Listed& listed = listedOf(plain);
    for (auto _ : state) {
        TableBuilder table;
        for (const ResultRow& row : listed.rows)
            table.add(row);
        benchmark::DoNotOptimize(table.take().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * listed.rows.size()));
}

// The four writers, each appending a row as the command line does.
void registerRowBenchmarks(const std::string& n, const fs::path& plain)
{
    // The inner lambda copies the dialect, so it can outlive this call. Both dialects yield the
    // same closure type, which decltype names below because registering needs a finished instance
    // of write.
    const auto row = [](RowDialect dialect) {
        return [dialect](std::string& out, const ResultRow& r) { appendRow(out, dialect, r); };
    };
    // The separator of a first row when the buffer is empty: as cheap as another.
    const auto json
        = [](std::string& out, const ResultRow& r) { appendJsonRow(out, r, out.empty()); };
    benchmark::RegisterBenchmark(("rows/format/" + n).c_str(), format, plain)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("rows/tsv/" + n).c_str(),
        write<decltype(row(RowDialect::ScriptTsv))>, plain, row(RowDialect::ScriptTsv))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("rows/csv/" + n).c_str(), write<decltype(row(RowDialect::Csv))>,
        plain, row(RowDialect::Csv))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("rows/json/" + n).c_str(), write<decltype(json)>, plain, json)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("rows/table/" + n).c_str(), writeTable, plain)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv)
{
    // Removes the library's own flags from the arguments before anything else is done.
    benchmark::Initialize(&argc, argv);
    const char* dataFolder = std::getenv("KUMOROKU_BENCH_DATA");
    if (dataFolder == nullptr) {
        std::fputs("KUMOROKU_BENCH_DATA must name the folder made by bench/run.sh\n", stderr);
        return 2;
    }
    const fs::path data = dataFolder;
    g_scratch = data / "scratch";
    fs::create_directories(g_scratch);

    for (const std::int64_t records : { 1750, 100000, 1000000 }) {
        const std::string n = std::to_string(records);
        const fs::path plain = data / ("plain-" + n + ".dat");
        const fs::path szdd = data / ("szdd-" + n + ".dat");
        // A size takes part only if both its files are there, so a folder holding just the 1,750
        // pair still gives a valid, shorter run.
        if (!fs::exists(plain) || !fs::exists(szdd))
            continue;
        // The arguments after the function are copied into the benchmark, which matters because
        // these paths end with the loop pass while the run starts only after the loop.
        benchmark::RegisterBenchmark(("expand/ours/" + n).c_str(), expandOurs, szdd)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("expand/memory/" + n).c_str(), expandMemory, szdd)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("expand/measure/" + n).c_str(), expandMeasure, szdd)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("expand/libmspack/" + n).c_str(), expandMspack, szdd)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/ours/" + n).c_str(), decodeOurs, plain)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("decode/iconv/" + n).c_str(), decodeIconv, plain)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("width/ours/" + n).c_str(), widthOurs, plain)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("width/wcwidth/" + n).c_str(), widthWcwidth, plain)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(
            ("search/default/" + n).c_str(), search, szdd, records, CriteriaControls {})
            ->Unit(benchmark::kMillisecond);
        // The listed records are held in memory: not the largest file.
        if (records <= 100000)
            registerRowBenchmarks(n, plain);
        benchmark::RegisterBenchmark(
            ("search/narrow/" + n).c_str(), search, szdd, records, narrowControls())
            ->Unit(benchmark::kMillisecond);
    }
    // Runs what has been registered so far, so it has to follow the loop.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
