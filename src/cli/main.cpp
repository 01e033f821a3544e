// kumoroku-search: the window's search without the window. The same
// pipeline runs (working copy, shared record loop, rows, count), or for the
// machine formats on more than one thread the parallel search over the data
// file in memory, with the same rows; the rows go to standard output and the
// status text to standard error.

#include "Version.h"
#include "cli/CommandLine.h"
#include "data/IspRecordReader.h"
#include "data/WorkingCopy.h"
#include "platform/DataLocations.h"
#include "platform/OptionParser.h"
#include "platform/SystemFolder.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "search/ParallelSearch.h"
#include "search/RowTable.h"
#include "search/RowWriter.h"
#include "search/SearchCriteria.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "search/SearchTexts.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using namespace kumoroku;
using kumoroku::cli::OutputFormat;

constexpr int kExitSearched = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void requestStop(int signal)
{
    g_stopSignal = signal;
}

// Ctrl+C stops the search like the window's stop button, so the working copy
// is still deleted; a second one kills at once (the handler is reset).
void installStopHandlers()
{
    struct sigaction action
    {
    };
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // A reader that goes away (| head) shows up as a failed write, so the
    // search can stop and delete its working copy before going quietly.
    std::signal(SIGPIPE, SIG_IGN);
    // Likewise a file size limit: the copy's write fails and it is removed.
    ignoreFileSizeSignal();
}

void writeError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// "kumoroku-search: FILE: WHAT" on standard error; the file's name as given,
// escaped, so that no name can act on the terminal or pass for another.
void reportDataFileProblem(const std::filesystem::path& dataFile, std::string_view what)
{
    writeError("kumoroku-search: " + text::escapedForDisplay(dataFile.string()) + ": "
        + std::string(what) + "\n");
}

// The window's message for a data file that could not be used at all, then why.
void reportUnusableDataFile(const std::filesystem::path& dataFile, SearchFailure failure)
{
    writeError(text::toUtf8(kMissingDataFileMessage) + "\n");
    reportDataFileProblem(dataFile, failureReason(failure).commandLine);
}

// Streams the listed rows to standard output in the chosen format; the table
// needs every row for its widths and is written at the end, and so are sorted
// rows.
class RowPrinter final : public SearchOutput
{
public:
    RowPrinter(OutputFormat format, RowColumns columns,
        const std::optional<cli::CommandLine::SortOrder>& sort)
        : m_format(format)
        , m_columns(columns)
        , m_writeRow(rowWriter(format, columns))
    {
        if (sort) {
            m_sorter.emplace();
            m_sort = *sort;
        }
        m_table.showColumns(columns);
        m_buffer.reserve(kFlushSize + 4096);
        if (m_format == OutputFormat::Csv)
            appendHeaderRow(m_buffer, RowDialect::Csv, m_columns);
        else if (m_format == OutputFormat::Json)
            appendJsonOpen(m_buffer);
    }

    // Once standard output is gone, the rest of the search would be lost.
    bool keepGoing() override { return g_stopSignal == 0 && !m_writeFailed; }

    void rowListed(const ListedRow& row, std::int32_t, std::int32_t) override
    {
        if (m_sorter)
            m_sorter->append(row.row());
        else
            print(row);
    }

    // Writes what is left; false when standard output could not take it all.
    bool finish()
    {
        if (m_sorter) {
            m_sorter->sort(static_cast<std::size_t>(m_sort.column), m_sort.descending);
            ResultRow row;
            for (std::size_t i = 0; i < m_sorter->size(); ++i) {
                m_sorter->copyRow(i, row);
                print(row);
            }
            m_sorter->clear();
        }
        if (m_format == OutputFormat::Table) {
            if (!m_table.write([this](std::string_view part) {
                    m_buffer += part;
                    flush();
                }))
                m_writeFailed = true; // spooled rows were lost
        } else if (m_format == OutputFormat::Json)
            appendJsonClose(m_buffer, m_rows == 0);
        flush();
        return std::fflush(stdout) == 0 && !m_writeFailed;
    }

    bool readerWentAway() const { return m_brokenPipe; }

    // Rows that ParallelSearch made with rowEncoder(), whole rows in order.
    bool writeRows(std::string_view rows) override
    {
        if (m_sorter) {
            m_sorter->appendPacked(rows);
        } else if (rows.size() < kFlushSize) {
            m_buffer += rows;
            if (m_buffer.size() >= kFlushSize)
                flush();
        } else {
            // A whole chunk of rows goes out as it is, without a copy.
            flush();
            put(rows);
        }
        return !m_writeFailed;
    }
    // The rows the search listed; sorted rows are counted as they are printed.
    void countRows(std::int32_t rows)
    {
        if (!m_sorter)
            m_rows = static_cast<std::size_t>(rows);
    }

    // The writer of the chosen format for one row, or the sorter's packing;
    // none for the table, which needs every row on one thread for its widths.
    ParallelSearch::RowEncoder rowEncoder() const override
    {
        if (m_format == OutputFormat::Table)
            return {};
        if (m_sorter)
            return [](std::string& out, const ListedRow& row, bool) {
                RowTable::pack(out, row.row());
            };
        return m_writeRow;
    }

private:
    static constexpr std::size_t kFlushSize = 1 << 16;

    // One row of a machine format; the table's rows go to m_table.
    static void writeRow(
        OutputFormat format, RowColumns columns, std::string& out, const ResultRow& row, bool first)
    {
        switch (format) {
        case OutputFormat::Csv:
            appendRow(out, RowDialect::Csv, row, columns);
            return;
        case OutputFormat::Json:
            appendJsonRow(out, row, first, columns);
            return;
        case OutputFormat::Table:
        case OutputFormat::Tsv:
            break;
        }
        appendRow(out, RowDialect::ScriptTsv, row, columns);
    }

    // The same for a listed record; the default format's rows are written
    // straight from it.
    static ParallelSearch::RowEncoder rowWriter(OutputFormat format, RowColumns columns)
    {
        if (format == OutputFormat::Tsv)
            return [columns](std::string& out, const ListedRow& row, bool) {
                appendRow(out, RowDialect::ScriptTsv, row, columns);
            };
        return [format, columns](std::string& out, const ListedRow& row, bool first) {
            writeRow(format, columns, out, row.row(), first);
        };
    }

    void print(const ListedRow& row)
    {
        if (m_format == OutputFormat::Table) {
            m_table.add(row.row());
            return;
        }
        m_writeRow(m_buffer, row, m_rows == 0);
        printed();
    }

    void print(const ResultRow& row)
    {
        if (m_format == OutputFormat::Table) {
            m_table.add(row);
            return;
        }
        writeRow(m_format, m_columns, m_buffer, row, m_rows == 0);
        printed();
    }

    void printed()
    {
        ++m_rows;
        if (m_buffer.size() >= kFlushSize)
            flush();
    }

    void flush()
    {
        put(m_buffer);
        m_buffer.clear();
    }

    void put(std::string_view bytes)
    {
        if (!m_writeFailed && !bytes.empty()
            && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) {
            m_writeFailed = true;
            m_brokenPipe = errno == EPIPE;
        }
    }

    OutputFormat m_format;
    RowColumns m_columns;
    ParallelSearch::RowEncoder m_writeRow;
    std::optional<RowTable> m_sorter;
    cli::CommandLine::SortOrder m_sort {};
    std::string m_buffer;
    TableBuilder m_table;
    std::size_t m_rows = 0;
    bool m_writeFailed = false;
    bool m_brokenPipe = false;
};

// For the tests only: the streaming engine's chunks that small, so that
// whole runs of the program put their borders everywhere. Not documented.
std::size_t testChunkBytes()
{
    const char* value = std::getenv("KUMOROKU_TEST_CHUNK_BYTES");
    return value ? static_cast<std::size_t>(std::strtoull(value, nullptr, 10)) : 0;
}

// For the benches only: the streaming engine on one thread too, so that its
// own scaling can be measured beside the working copy's. Not documented.
bool benchStreamOnOneThread()
{
    const char* value = std::getenv("KUMOROKU_BENCH_STREAM");
    return value && std::string_view(value) == "1";
}

int runSearch(const cli::CommandLine& line)
{
    const OutputFormat format
        = line.format.value_or(::isatty(STDOUT_FILENO) ? OutputFormat::Table : OutputFormat::Tsv);
    const std::filesystem::path dataFile = line.dataFile
        ? std::filesystem::path(*line.dataFile)
        : platform::findDataFile(text::toUtf8(kDataFileName));
    const std::filesystem::path workFile = WorkFilePath(clsSystemFolder().Temp());

    const SearchCriteria criteria = ReadSearchCriteria(line.controls);
    installStopHandlers();
    // The rows are buffered here already; unbuffered stdio reports a failed
    // write at the call that made it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    SearchSession::removeStaleCopy(workFile);

    const RowColumns columns = criteria.Calls ? RowColumns::WithTotal
        : criteria.EstimateMinutes            ? RowColumns::WithEstimate
                                              : RowColumns::Listed;
    RowPrinter printer(format, columns, line.sort);
    SearchSession session(dataFile, workFile);
    session.run(
        criteria, printer, line.threads.value_or(0), testChunkBytes(), benchStreamOnOneThread());
    if (session.expandResult() < 0) {
        reportUnusableDataFile(dataFile, session.failure());
        return kExitFailed;
    }
    if (session.failure() != SearchFailure::None) {
        // Rows already written stay; the status says the list is not whole.
        std::string reason(failureReason(session.failure()).commandLine);
        if (!session.failureDetail().empty())
            reason += " (" + session.failureDetail() + ")";
        reportDataFileProblem(dataFile, reason);
        return kExitFailed;
    }
    const std::int32_t ispCount = session.ispCount();
    const std::int64_t skipped = session.skippedLineCount();
    printer.countRows(session.rowNumber());

    const bool written = printer.finish();
    if (printer.readerWentAway()) {
        // The status as a shell expects it of a program whose reader left.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    // The count says how many providers the rows on standard output list: a
    // stopped run, or rows that did not all get out, leave it unsaid.
    if (g_stopSignal != 0)
        std::raise(g_stopSignal);
    if (!written) {
        writeError("kumoroku-search: the rows could not be written to standard output\n");
        return kExitFailed;
    }
    writeError(text::toUtf8(finalStatusText(ispCount)) + "\n");
    if (skipped > 0)
        reportDataFileProblem(dataFile,
            "skipped " + std::to_string(skipped) + (skipped == 1 ? " line" : " lines")
                + " longer than any record (over " + std::to_string(IspRecordReader::kMaxLineBytes)
                + " bytes)");
    return kExitSearched;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::parseCommandLine(arguments);
    if (!parsed.error.empty()) {
        writeError(platform::usageErrorText("kumoroku-search", parsed.error));
        return kExitUsage;
    }
    switch (parsed.commandLine.action) {
    case cli::CommandLine::Action::Help:
        std::fputs(cli::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitSearched : kExitFailed;
    case cli::CommandLine::Action::Version:
        std::fputs((std::string("kumoroku-search ") + kVersion + "\n").c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitSearched : kExitFailed;
    case cli::CommandLine::Action::Search:
        break;
    }
#if defined(__GLIBC__)
    // The streaming engine's buffers, up to a MiB or two each, from the heap
    // instead of a mapping each: a mapping given back costs a flush on every
    // processor the threads ran on (5 % of a run on all cores).
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
#endif
    try {
        return runSearch(parsed.commandLine);
    } catch (const std::bad_alloc&) {
        // Past the search (the table's widths, say); the session has already
        // removed its copy on the way out.
        writeError("kumoroku-search: out of memory\n");
        return kExitFailed;
    }
}
