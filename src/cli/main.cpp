// kumoroku-search: the window's search without the window. The same
// pipeline runs (working copy, shared record loop, rows, count); the rows go to
// standard output and the status text to standard error.

#include "cli/CommandLine.h"
#include "cli/RowFormat.h"
#include "data/WorkingCopy.h"
#include "platform/ProgramFolder.h"
#include "platform/SystemFolder.h"
#include "platform/text/JapaneseText.h"
#include "search/ParallelSearch.h"
#include "search/SearchCriteria.h"
#include "search/SearchRun.h"
#include "search/SearchTexts.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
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
}

std::string_view expandFailureReason(std::int32_t result)
{
    switch (result) {
    case kExpandFileNotFound:
        return "not found";
    case kExpandFolderNotFound:
        return "folder not found";
    case kExpandCannotRead:
        return "unreadable";
    case kExpandCannotCreate:
        return "temporary folder not writable";
    case kExpandDamaged:
        return "damaged";
    case kExpandWriteFailed:
        return "working copy could not be written (disk full?)";
    case kExpandOutOfMemory:
        return "out of memory";
    case kExpandUnknownAlgorithm:
        return "unknown compression";
    default:
        return "cannot be expanded";
    }
}

void writeError(std::string_view text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
}

// Streams the listed rows to standard output in the chosen format; the table
// needs every row for its widths and is written at the end.
class RowPrinter final : public SearchLoopHooks
{
public:
    explicit RowPrinter(OutputFormat format)
        : m_format(format)
    {
        m_buffer.reserve(kFlushSize + 4096);
        if (m_format == OutputFormat::Csv)
            cli::appendCsvHeader(m_buffer);
        else if (m_format == OutputFormat::Json)
            cli::appendJsonOpen(m_buffer);
    }

    // Once standard output is gone, the rest of the search would be lost.
    bool keepGoing() override { return g_stopSignal == 0 && !m_writeFailed; }

    void rowListed(const ResultRow& row, std::int32_t, std::int32_t) override
    {
        switch (m_format) {
        case OutputFormat::Table:
            m_table.add(row);
            return;
        case OutputFormat::Tsv:
            cli::appendTsvRow(m_buffer, row);
            break;
        case OutputFormat::Csv:
            cli::appendCsvRow(m_buffer, row);
            break;
        case OutputFormat::Json:
            cli::appendJsonRow(m_buffer, row, m_rows == 0);
            break;
        }
        ++m_rows;
        if (m_buffer.size() >= kFlushSize)
            flush();
    }

    // Writes what is left; false when standard output could not take it all.
    bool finish()
    {
        if (m_format == OutputFormat::Table) {
            m_table.write([this](std::string_view part) {
                m_buffer += part;
                flush();
            });
        } else if (m_format == OutputFormat::Json)
            cli::appendJsonClose(m_buffer, m_rows == 0);
        flush();
        return std::fflush(stdout) == 0 && !m_writeFailed;
    }

    bool readerWentAway() const { return m_brokenPipe; }

    // Rows that ParallelSearch formatted, in order: count of them and bytes.
    bool writeRows(std::string_view rows)
    {
        if (rows.size() < kFlushSize) {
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
    void countRows(std::int32_t rows) { m_rows += static_cast<std::size_t>(rows); }

    // The writer of the chosen format, for one row.
    ParallelSearch::RowEncoder rowEncoder() const
    {
        switch (m_format) {
        case OutputFormat::Csv:
            return
                [](std::string& out, const ResultRow& row, bool) { cli::appendCsvRow(out, row); };
        case OutputFormat::Json:
            return cli::appendJsonRow;
        case OutputFormat::Table:
        case OutputFormat::Tsv:
            break;
        }
        return [](std::string& out, const ResultRow& row, bool) { cli::appendTsvRow(out, row); };
    }

private:
    static constexpr std::size_t kFlushSize = 1 << 16;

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
    std::string m_buffer;
    cli::TableBuilder m_table;
    std::size_t m_rows = 0;
    bool m_writeFailed = false;
    bool m_brokenPipe = false;
};

int runSearch(const cli::CommandLine& line)
{
    const OutputFormat format
        = line.format.value_or(::isatty(STDOUT_FILENO) ? OutputFormat::Table : OutputFormat::Tsv);
    const std::filesystem::path dataFile = line.dataFile
        ? std::filesystem::path(*line.dataFile)
        : platform::programFolder() / text::toUtf8(kDataFileName);
    const std::filesystem::path workFile = WorkFilePath(clsSystemFolder().Temp());

    const SearchCriteria criteria = ReadSearchCriteria(line.controls);
    installStopHandlers();
    // The rows are buffered here already; unbuffered stdio reports a failed
    // write at the call that made it.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    RemoveStaleWorkingCopy(workFile);

    std::int32_t ispCount = 0;
    RowPrinter printer(format);
    // The table needs every row on one thread for its widths, and one thread
    // is the window's own way through the working copy.
    if (format != OutputFormat::Table && line.threads.value_or(0) != 1) {
        ParallelSearch search(criteria, printer.rowEncoder(), { line.threads.value_or(0) });
        const ParallelSearch::Outcome outcome = search.run(
            [&dataFile](
                const ParallelSearch::Announce& announce, const ParallelSearch::Push& push) {
                return StreamDataFile(dataFile, announce, push);
            },
            [&printer](std::string_view rows) { return printer.writeRows(rows); },
            [&printer] { return printer.keepGoing(); });
        if (outcome.sourceResult < 0) {
            writeError(text::toUtf8(kMissingDataFileMessage)
                + "\nkumoroku-search: " + dataFile.string() + ": "
                + std::string(expandFailureReason(outcome.sourceResult)) + "\n");
            return kExitFailed;
        }
        ispCount = outcome.ispCount;
        printer.countRows(outcome.rowNumber);
    } else {
        const std::int32_t expanded = ExpandDataFile(dataFile, workFile);
        if (expanded < 0) {
            DeleteWorkingCopy(workFile);
            writeError(text::toUtf8(kMissingDataFileMessage) + "\nkumoroku-search: "
                + dataFile.string() + ": " + std::string(expandFailureReason(expanded)) + "\n");
            return kExitFailed;
        }
        SearchRun run(criteria, ispCount);
        run.open(workFile);
        run.runRecordLoop(printer);
        run.close();
        DeleteWorkingCopy(workFile);
    }

    const bool written = printer.finish();
    if (printer.readerWentAway()) {
        // The status as a shell expects it of a program whose reader left.
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    writeError(text::toUtf8(finalStatusText(ispCount)) + "\n");
    if (g_stopSignal != 0)
        std::raise(g_stopSignal);
    if (!written) {
        writeError("kumoroku-search: the rows could not be written to standard output\n");
        return kExitFailed;
    }
    return kExitSearched;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const cli::ParseResult parsed = cli::parseCommandLine(arguments);
    if (!parsed.error.empty()) {
        writeError("kumoroku-search: " + parsed.error + "\n\n" + cli::usageText());
        return kExitUsage;
    }
    switch (parsed.commandLine.action) {
    case cli::CommandLine::Action::Help:
        std::fputs(cli::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? kExitSearched : kExitFailed;
    case cli::CommandLine::Action::Version:
        std::fputs("kumoroku-search " KUMOROKU_VERSION "\n", stdout);
        return std::fflush(stdout) == 0 ? kExitSearched : kExitFailed;
    case cli::CommandLine::Action::Search:
        break;
    }
    return runSearch(parsed.commandLine);
}
