#include "search/ParallelSearch.h"

#include "Fixtures.h"
#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"
#include "search/SearchRun.h"
#include "support/TestFiles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kumoroku {
namespace {

using testfiles::readBytes;
using testfiles::runningThreads;
using testfiles::writeBytes;

// Every column and the estimate, so that any difference in a row shows; the
// first row is marked, as the JSON writer marks it.
void encodeRow(std::string& out, const ListedRow& listed, bool first)
{
    const ResultRow& row = listed.row();
    out += first ? "<first>" : "";
    for (const std::u16string& column : row.columns) {
        out += text::toUtf8(column);
        out += '|';
    }
    out += text::toUtf8(row.estimate);
    out += '\n';
}

struct Searched
{
    std::string out;
    std::int32_t ispCount = 0;
    std::int32_t rows = 0;
    std::int64_t skipped = 0;
};

class EncodingHooks final : public SearchLoopHooks
{
public:
    void rowListed(const ListedRow& row, std::int32_t rowNumber, std::int32_t) override
    {
        encodeRow(out, row, rowNumber == 1);
    }
    std::string out;
};

Searched sequential(const SearchCriteria& criteria, const std::filesystem::path& data)
{
    Searched s;
    SearchRun run(criteria);
    EncodingHooks hooks;
    EXPECT_TRUE(run.open(data));
    run.runRecordLoop(hooks);
    s.out = hooks.out;
    s.ispCount = run.ispCount();
    s.rows = run.rowNumber();
    s.skipped = run.skippedLineCount();
    return s;
}

// Rows held in memory up to heldBytes, beyond that in a spool in spoolFolder.
ParallelSearch::Options engineOptions(unsigned threads, std::size_t chunkBytes,
    std::size_t heldBytes = ParallelSearch::Options().heldBytes,
    std::string spoolFolder = testfiles::testFolder().string())
{
    ParallelSearch::Options options;
    options.threads = threads;
    options.chunkBytes = chunkBytes;
    options.heldBytes = heldBytes;
    options.spoolFolder = std::move(spoolFolder);
    return options;
}

// The content comes in pieces of pieceBytes (0: in one), as a data file's
// expansion hands it over, so that the pieces end at other places than the
// chunks; an expansion's rows are held back to the end, a plain file's not.
Searched parallel(const SearchCriteria& criteria, std::string_view content,
    const ParallelSearch::Options& options, std::size_t pieceBytes = 0, bool plain = false)
{
    Searched s;
    ParallelSearch search(criteria, encodeRow, options);
    // Of every three pieces, one is read into the room the engine gives (as
    // a plain file is), which may be smaller than asked, and one leaves a
    // room unused and is pushed from elsewhere.
    const auto source
        = [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
              const ParallelSearch::Room& room) -> std::int32_t {
        announce(content.size(), plain);
        const std::size_t step = pieceBytes == 0 ? content.size() : pieceBytes;
        std::size_t turn = 0;
        for (std::size_t at = 0; at < content.size(); ++turn) {
            std::string_view piece = content.substr(at, step);
            if (turn % 3 != 0) {
                std::size_t size = step;
                char* const into = room(size);
                if (!into)
                    return -1;
                if (turn % 3 == 1) {
                    piece = piece.substr(0, size);
                    std::copy(piece.begin(), piece.end(), into);
                    piece = std::string_view(into, piece.size());
                }
            }
            if (!push(piece))
                return -1;
            at += piece.size();
        }
        return 0;
    };
    const ParallelSearch::Outcome outcome = search.run(
        source,
        [&s](std::string_view bytes) {
            s.out += bytes;
            return true;
        },
        [] { return true; });
    EXPECT_FALSE(outcome.stopped);
    s.ispCount = outcome.ispCount;
    s.rows = outcome.rowNumber;
    s.skipped = outcome.skippedLineCount;
    return s;
}

// The first row that differs, rather than two whole outputs.
::testing::AssertionResult sameRows(const std::string& got, const std::string& want)
{
    if (got == want)
        return ::testing::AssertionSuccess();
    std::size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at])
        ++at;
    const std::size_t line = at == 0 ? 0 : got.rfind('\n', at - 1) + 1;
    const auto rowAt
        = [line](const std::string& out) { return out.substr(line, out.find('\n', line) - line); };
    return ::testing::AssertionFailure()
        << "row "
        << std::count(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(line), '\n') + 1
        << " differs:\n  got:  " << rowAt(got) << "\n  want: " << rowAt(want);
}

struct NamedCriteria
{
    const char* name;
    CriteriaControls controls;
};

// The criteria sets of the filter, row and run tests, and the command line's.
std::vector<NamedCriteria> criteriaSets()
{
    std::vector<NamedCriteria> sets;
    const auto add = [&sets](const char* name, auto change) {
        CriteriaControls c;
        change(c);
        sets.push_back({ name, c });
    };
    add("start values", [](CriteriaControls&) {});
    add("area 03", [](CriteriaControls& c) { c.Place1 = u"03"; });
    add("area full-width", [](CriteriaControls& c) { c.Place1 = u"０４５"; });
    add("nationwide include, no area", [](CriteriaControls& c) {
        c.FormPlace2 = { false, true, false };
    });
    add("nationwide include, area", [](CriteriaControls& c) {
        c.Place1 = u"011";
        c.FormPlace2 = { false, true, false };
    });
    add("nationwide only", [](CriteriaControls& c) {
        c.Place1 = u"03";
        c.FormPlace2 = { false, false, true };
    });
    add("narrow", [](CriteriaControls& c) {
        c.Place1 = u"03";
        c.FormJuko = 0;
        c.FormJuryo = 0;
        c.FormMoney2 = u"2000";
    });
    add("metered only", [](CriteriaControls& c) {
        c.FormKotei = 0;
        c.FormJuko = 0;
    });
    add("fees and hours", [](CriteriaControls& c) {
        c.FormMoney1 = u"1000";
        c.FormMoney2 = u"3000";
        c.FormFirst = u"2000";
        c.FormHour = u"10";
    });
    add("home page, CGI, annual, PIAFS", [](CriteriaControls& c) {
        c.FormHome = u"5";
        c.FormCgi = { false, true, false };
        c.FormShiharai = 1;
        c.Piafs = 1;
    });
    add("no CGI, some speeds", [](CriteriaControls& c) {
        c.FormCgi = { false, false, true };
        c.Modem = { 0, 1, 0, 0, 0, 0, 1 };
    });
    // The estimate takes the listed record and the filter's monthly amount.
    add("start values, 40 hours", [](CriteriaControls& c) { c.EstimateHoursText = u"40"; });
    add("narrow, 0 hours", [](CriteriaControls& c) {
        c.Place1 = u"03";
        c.FormJuko = 0;
        c.EstimateHoursText = u"0";
    });
    add("metered only, 744 hours", [](CriteriaControls& c) {
        c.FormKotei = 0;
        c.EstimateHoursText = u"744";
    });
    return sets;
}

// Tiny chunks put a border after every line end, between CR and LF too;
// pieces of the content (0: all at once) that end elsewhere make chunks wait
// for their line ends.
constexpr std::pair<std::size_t, std::size_t> kChunkAndPieceSizes[] = { { 1, 1 }, { 2, 0 },
    { 3, 5 }, { 7, 0 }, { 61, 1 }, { 4096, 13 }, { std::size_t { 1 } << 20, 0 } };
constexpr unsigned kThreadCounts[] = { 1, 3, 8 };

void expectSameAsSequential(const std::filesystem::path& data, const std::string& label)
{
    const std::string content = readBytes(data);
    for (const NamedCriteria& set : criteriaSets()) {
        const SearchCriteria criteria = ReadSearchCriteria(set.controls);
        const Searched want = sequential(criteria, data);
        for (const auto& [chunk, piece] : kChunkAndPieceSizes) {
            for (const unsigned threads : kThreadCounts) {
                const Searched got
                    = parallel(criteria, content, engineOptions(threads, chunk), piece);
                SCOPED_TRACE(label + ", " + set.name + ", chunks of " + std::to_string(chunk)
                    + ", pieces of " + std::to_string(piece) + ", " + std::to_string(threads)
                    + " threads");
                ASSERT_TRUE(sameRows(got.out, want.out));
                ASSERT_EQ(got.ispCount, want.ispCount);
                ASSERT_EQ(got.rows, want.rows);
                ASSERT_EQ(got.skipped, 0);
            }
        }
    }
}

TEST(ParallelSearch, GivesTheSequentialRowsOnEveryFixture)
{
    for (const char* name : { "search.dat", "filter.dat", "rows.dat", "header_only.dat" })
        expectSameAsSequential(testing::fixturePath(name), name);
    expectSameAsSequential(
        std::filesystem::path(KUMOROKU_TEST_DIR) / "cli" / "fixtures" / "small.dat", "small.dat");
}

// One ISP's plans in blocks with other access points, so that the repeat
// rule and the count decide at chunk borders; every kind of line end, quoted
// values with commas and quotes, a quote left open, blank and short lines.
std::string awkwardData()
{
    const auto line = [](std::string_view name, std::string_view fee, std::string_view points,
                          std::string_view remark) {
        return std::string(name) + ",http://x.example/,0,1," + std::string(fee)
            + ",1,,,0,28800,64,0,0,0,,1,1," + std::string(points) + ",0," + std::string(remark);
    };
    const std::string nameA = *text::encodeCp932(u"ＡＢＣネット");
    const std::string nameA2 = *text::encodeCp932(u"ABCﾈｯﾄ");
    std::string data = *text::encodeCp932(u"名前,URL") + "\r\n";
    for (int round = 0; round < 3; ++round) {
        data += line(nameA, "2000", "03_045_", "\"a, quoted \"\"remark\"\"\"") + "\r\n";
        data += line(nameA2, "2100", "03_045_", "plain") + "\n";
        data += line(nameA, "2200", "03_06_", "\"open quote, to the end") + "\r";
        data += line(nameA, "2300", "03_045_", "x\"y") + "\r\n";
        data += "\r\n   \t\n";
        data += line("Other", "1500", "03_", "") + "\n";
        data += line(nameA, "2400", "03_06_", "") + "\n";
        data += line(nameA, "2500", "03_06_", "") + "\r\n";
        data += "short,line\n";
        data += line("\"Quoted, name\"", "1900", "0000_", "") + "\n";
        data += line("Other", "1600", "03_", "") + "\n";
        data += line("Other", "1700", "011_", "") + "\n";
    }
    data += line("Last", "1000", "03_", "no line end");
    return data;
}

TEST(ParallelSearch, GivesTheSequentialRowsAcrossAwkwardBorders)
{
    const std::filesystem::path data = testfiles::scratch() / "awkward.dat";
    writeBytes(data, awkwardData());
    expectSameAsSequential(data, "awkward");
}

TEST(ParallelSearch, GivesTheSequentialRowsOnGeneratedData)
{
    const std::filesystem::path data = testfiles::scratch() / "generated.dat";
    const std::string command = std::string(KUMOROKU_BIN_DIR) + "/kumoroku-datagen --plain"
        + " --records 2000 --out '" + data.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string content = readBytes(data);
    for (const NamedCriteria& set : criteriaSets()) {
        const SearchCriteria criteria = ReadSearchCriteria(set.controls);
        const Searched want = sequential(criteria, data);
        for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 64 }, std::size_t { 900 },
                 std::size_t { 4096 }, std::size_t { 65536 } }) {
            const Searched got = parallel(criteria, content, engineOptions(6, chunk));
            SCOPED_TRACE(std::string(set.name) + ", chunks of " + std::to_string(chunk));
            ASSERT_TRUE(sameRows(got.out, want.out));
            ASSERT_EQ(got.ispCount, want.ispCount);
            ASSERT_EQ(got.rows, want.rows);
        }
        // Rows held back while the source runs: all but a few hundred bytes
        // in the spool, and all in memory without one.
        for (const auto& [held, folder] :
            { std::pair { std::size_t { 300 }, testfiles::testFolder().string() },
                std::pair { std::size_t { 0 }, std::string() } }) {
            for (const bool plain : { false, true }) {
                const Searched got
                    = parallel(criteria, content, engineOptions(6, 64, held, folder), 7, plain);
                SCOPED_TRACE(std::string(set.name) + ", held " + std::to_string(held) + " in '"
                    + folder + "'" + (plain ? ", plain" : ""));
                ASSERT_TRUE(sameRows(got.out, want.out));
                ASSERT_EQ(got.rows, want.rows);
            }
        }
    }
}

// The ring's size follows the content's size when it is given first; given
// after the first chunk, or not at all, it changes nothing: the chunks filled
// keep their places.
TEST(ParallelSearch, ASizeGivenLateOrNeverChangesNoRow)
{
    const std::filesystem::path data = testfiles::scratch() / "late.dat";
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 5; ++i)
        content += content;
    writeBytes(data, content);
    const SearchCriteria criteria = ReadSearchCriteria({});
    const Searched want = sequential(criteria, data);
    for (const bool announced : { false, true }) {
        ParallelSearch search(criteria, encodeRow, engineOptions(3, 64));
        std::string out;
        const ParallelSearch::Outcome outcome = search.run(
            [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
                const ParallelSearch::Room& /*room*/) {
                for (std::size_t at = 0; at < content.size(); at += 100) {
                    // Midway, a size that would have the ring much longer.
                    if (announced && at == 1000)
                        announce(std::uint64_t { 1 } << 40, true);
                    if (!push(std::string_view(content).substr(at, 100)))
                        return -1;
                }
                return 0;
            },
            [&out](std::string_view bytes) {
                out += bytes;
                return true;
            },
            [] { return true; });
        SCOPED_TRACE(announced ? "announced late" : "never announced");
        EXPECT_TRUE(sameRows(out, want.out));
        EXPECT_EQ(outcome.rowNumber, want.rows);
    }
}

// A worker for each chunk of the content, up to the threads asked; all of
// them when its size is not told. Counted while rows are written, when the
// workers are running (the source may have ended by then).
TEST(ParallelSearch, StartsNoMoreWorkersThanTheContentHasChunks)
{
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 5; ++i)
        content += content;
    struct Case
    {
        const char* what;
        unsigned threads;
        std::size_t chunkBytes;
        bool announced;
        std::size_t workers;
    };
    const Case cases[] = {
        { "one chunk", 8, std::size_t { 1 } << 20, true, 1 },
        { "three chunks", 8, content.size() / 3 + 1, true, 3 },
        { "more chunks than threads", 3, 64, true, 3 },
        { "a size never told", 4, std::size_t { 1 } << 20, false, 4 },
    };
    const std::size_t before = runningThreads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParallelSearch search(
            ReadSearchCriteria({}), encodeRow, engineOptions(c.threads, c.chunkBytes));
        std::size_t during = 0;
        search.run(
            [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
                const ParallelSearch::Room& /*room*/) {
                if (c.announced)
                    announce(content.size(), true);
                return push(content) ? 0 : -1;
            },
            [&](std::string_view) {
                if (during == 0)
                    during = runningThreads() - before;
                return true;
            },
            [] { return true; });
        EXPECT_GE(during, c.workers);
        EXPECT_LE(during, c.workers + 1); // and the source's, until it ends
    }
}

// A line over the reader's bound is skipped and counted wherever it lies,
// blank or not, a last line without its end too; one of exactly the bound is
// read. Rows and counts are the reader's on the same bytes.
TEST(ParallelSearch, SkipsAndCountsLinesOverTheBound)
{
    constexpr std::size_t bound = IspRecordReader::kMaxLineBytes;
    const std::string base = readBytes(testing::fixturePath("search.dat"));
    const std::size_t cut = base.find('\n', base.size() / 2) + 1;
    const std::string longRemark(bound, 'r');
    const std::string longLine
        = "Long,http://long.example/,0,1,1000,1,,,0,28800,64,0,0,0,,1,1,03_,0,";
    const std::string exact = longLine + longRemark.substr(longLine.size());
    const std::string over = longLine + longRemark.substr(longLine.size() - 1);
    ASSERT_EQ(exact.size(), bound);
    const std::string blankOver = std::string(bound / 2, ' ') + std::string(bound / 2 + 1, '\t');
    const std::string withLong = over + "\r\n" + base.substr(0, cut) + over + "\r\n" + exact + "\n"
        + blankOver + "\r" + base.substr(cut) + "\n" + std::string(bound + 1, ' ');
    const std::filesystem::path data = testfiles::scratch() / "long-lines.dat";
    writeBytes(data, withLong);

    for (const NamedCriteria& set : { criteriaSets().front(), criteriaSets().back() }) {
        const SearchCriteria criteria = ReadSearchCriteria(set.controls);
        const Searched want = sequential(criteria, data);
        ASSERT_EQ(want.skipped, 4); // not the line of exactly the bound
        for (const std::size_t chunk : { std::size_t { 1 }, std::size_t { 100 } }) {
            SCOPED_TRACE(std::string(set.name) + ", chunks of " + std::to_string(chunk));
            const Searched got = parallel(criteria, withLong, engineOptions(4, chunk), 65536);
            EXPECT_TRUE(sameRows(got.out, want.out));
            EXPECT_EQ(got.ispCount, want.ispCount);
            EXPECT_EQ(got.rows, want.rows);
            EXPECT_EQ(got.skipped, want.skipped);
        }
    }
}

TEST(ParallelSearch, StopsWhenAskedOrWhenTheOutputFails)
{
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 6; ++i)
        content += content;
    const SearchCriteria criteria = ReadSearchCriteria({});
    ParallelSearch search(criteria, encodeRow, engineOptions(4, 64));

    // The rows held back while the source ran may come as one piece.
    int pieces = 0;
    const auto failingSink = [&pieces](std::string_view) { return ++pieces < 1; };
    ParallelSearch::Outcome outcome = search.run(content, failingSink, [] { return true; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(pieces, 1);

    int asked = 0;
    std::string out;
    outcome = search.run(
        content,
        [&out](std::string_view bytes) {
            out += bytes;
            return true;
        },
        [&asked] { return ++asked < 5; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_LT(outcome.rowNumber, parallel(criteria, content, engineOptions(4, 64)).rows);
    // What was written is a whole prefix of the rows.
    EXPECT_EQ(out, parallel(criteria, content, engineOptions(4, 64)).out.substr(0, out.size()));
}

// A source that fails, also after the content came, lists nothing: no row
// is written before the data file is known to be whole.
TEST(ParallelSearch, WritesNothingWhenTheSourceFails)
{
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 6; ++i)
        content += content;
    ParallelSearch search(ReadSearchCriteria({}), encodeRow, engineOptions(4, 64));
    for (const std::size_t delivered : { std::size_t { 0 }, content.size() / 2, content.size() }) {
        std::string out;
        const ParallelSearch::Outcome outcome = search.run(
            [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
                const ParallelSearch::Room& /*room*/) {
                announce(content.size(), false);
                for (std::size_t at = 0; at < delivered; at += 100)
                    push(std::string_view(content).substr(
                        at, std::min<std::size_t>(100, delivered - at)));
                return -5;
            },
            [&out](std::string_view bytes) {
                out += bytes;
                return true;
            },
            [] { return true; });
        EXPECT_EQ(outcome.sourceResult, -5);
        EXPECT_FALSE(outcome.stopped);
        EXPECT_EQ(outcome.rowNumber, 0);
        EXPECT_EQ(outcome.ispCount, 0);
        EXPECT_EQ(out, "") << delivered;
    }
}

// A plain file's rows go out while it is still read; should it then fail,
// the failure comes after them and no count is given.
TEST(ParallelSearch, WritesAPlainFilesRowsAsTheyAreFound)
{
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 6; ++i)
        content += content;
    ParallelSearch search(ReadSearchCriteria({}), encodeRow, engineOptions(4, 64));
    std::atomic<bool> written = false;
    bool writtenBeforeTheEnd = false;
    std::string out;
    const ParallelSearch::Outcome outcome = search.run(
        [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
            const ParallelSearch::Room& /*room*/) {
            announce(content.size(), true);
            push(content);
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!written && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            writtenBeforeTheEnd = written;
            return -5;
        },
        [&](std::string_view bytes) {
            out += bytes;
            written = true;
            return true;
        },
        [] { return true; });
    EXPECT_TRUE(writtenBeforeTheEnd);
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(outcome.sourceResult, -5);
    EXPECT_EQ(outcome.rowNumber, 0);
}

// A stop while the data file is still coming lists nothing: the rows held
// back are dropped, and the source is told to give up.
TEST(ParallelSearch, StopsWhileTheSourceStillRuns)
{
    std::string content = readBytes(testing::fixturePath("search.dat"));
    for (int i = 0; i < 6; ++i)
        content += content;
    ParallelSearch search(ReadSearchCriteria({}), encodeRow, engineOptions(4, 64));
    bool refused = false;
    std::string out;
    int asked = 0;
    const ParallelSearch::Outcome outcome = search.run(
        [&](const ParallelSearch::Announce& announce, const ParallelSearch::Push& push,
            const ParallelSearch::Room& /*room*/) {
            announce(content.size(), false);
            push(std::string_view(content).substr(0, content.size() / 2));
            while (push({}))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            refused = true;
            return -6;
        },
        [&out](std::string_view bytes) {
            out += bytes;
            return true;
        },
        [&asked] { return ++asked < 10; });
    EXPECT_TRUE(outcome.stopped);
    EXPECT_TRUE(refused);
    EXPECT_EQ(outcome.rowNumber, 0);
    EXPECT_EQ(outcome.ispCount, 0);
    EXPECT_EQ(out, "");
}

TEST(ParallelSearch, RethrowsAFailureOnAWorker)
{
    const std::string content = readBytes(testing::fixturePath("search.dat"));
    ParallelSearch search(
        ReadSearchCriteria({}),
        [](std::string&, const ListedRow&, bool) { throw std::bad_alloc(); }, engineOptions(3, 16));
    EXPECT_THROW(search.run(
                     content, [](std::string_view) { return true; }, [] { return true; }),
        std::bad_alloc);
}

// The source keeps a processor of its own once the workers would take them
// all; on one or two processors, and below the count, the threads asked run.
TEST(ParallelSearch, LeavesTheSourceAProcessorOnceTheWorkersWouldTakeThemAll)
{
    struct Case
    {
        unsigned threads;
        unsigned processors;
        unsigned workers;
    };
    const Case cases[] = {
        { 0, 15, 14 },
        { 15, 15, 14 },
        { 1024, 15, 14 },
        { 14, 15, 14 },
        { 13, 15, 13 },
        { 1, 15, 1 },
        { 0, 3, 2 },
        { 0, 2, 2 },
        { 5, 2, 5 },
        { 0, 1, 1 },
        { 4, 1, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParallelSearch::workerCount(c.threads, c.processors), c.workers)
            << c.threads << " threads on " << c.processors << " processors";
}

} // namespace
} // namespace kumoroku
