/*
 * Drives whole searches from the data file to the listed rows and checks what is left on disk.
 * Step by step, expand() writes a working copy, open() starts a search on it, runRecordLoop()
 * lists the rows, and finish() or the destructor removes the copy; run() covers a search in one
 * call and picks the engine itself. Failures are kept as values in failure(), and an open() that
 * is refused leaves the earlier one in place. The fixture gives each test an emptied folder, so
 * entries() shows any file left behind.
 */
#include "search/SearchSession.h"

#include "data/WorkingCopy.h"
#include "platform/SzddWriter.h"
#include "platform/text/JapaneseText.h"
#include "support/TestFiles.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace kumoroku {
namespace {

namespace fs = std::filesystem;
using namespace testfiles;

// Builds an unpacked data file: a header and count plans with distinct names. With 0 it holds the
// header alone and lists nothing.
std::string plans(int count)
{
    // The comma also ends the last hex escape, which would swallow any hex digit directly behind
    // it.
    std::string text = "\x96\xbc\x91\x4f,URL\r\n"; // 名前 header
    for (int i = 1; i <= count; ++i)
        text += "ISP" + std::to_string(i) + ",http://isp" + std::to_string(i)
            + ".example/,0,1,2000,1,,,0,28800,64,0,0,0,,1,1,03_,0,\r\n";
    return text;
}

// Counts listed rows and lets a test run code in the middle of the loop. The other hooks keep what
// SearchLoopHooks gives them.
class Hooks final : public SearchLoopHooks
{
public:
    void rowListed(const ListedRow&, std::int32_t, std::int32_t) override
    {
        // Runs before the count, so a row whose callback throws is not counted.
        if (onRow)
            onRow();
        ++rows;
    }
    int rows = 0;
    std::function<void()> onRow;
};

class SearchSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Empties the folder, so that files of an earlier run cannot spoil the listings.
        m_dir = scratch();
        m_data = m_dir / "kumoroku.dat";
        m_copy = m_dir / "kensaku.tmp";
        writeBytes(m_data, plans(5));
    }

    fs::path m_dir;
    fs::path m_data;
    fs::path m_copy;
};

TEST_F(SearchSessionTest, ListsEveryRowAndCleansUp)
{
    SearchSession session(m_data, m_copy);
    ASSERT_TRUE(session.expand());
    ASSERT_TRUE(session.open(ReadSearchCriteria(CriteriaControls {})));
    Hooks hooks;
    session.runRecordLoop(hooks);
    EXPECT_EQ(hooks.rows, 5);
    EXPECT_EQ(session.ispCount(), 5);
    EXPECT_EQ(session.failure(), SearchFailure::None);
    // The copy goes here, while the session is still alive; only the data file remains.
    session.finish();
    EXPECT_EQ(entries(m_dir), std::vector<std::string> { "kumoroku.dat" });
}

// What the search reads is the copy it wrote, whatever another running copy
// of the program has since put at the path.
TEST_F(SearchSessionTest, ReadsItsOwnCopyAfterAnotherIsRenamedOverThePath)
{
    SearchSession session(m_data, m_copy);
    ASSERT_TRUE(session.expand());
    // Header only: had the session opened the path anew, it would list 0 rows instead of 5.
    writeBytes(m_dir / "other", plans(0));
    // The rename gives the path to another file but leaves the one the session holds as it is.
    fs::rename(m_dir / "other", m_copy);
    ASSERT_TRUE(session.open(ReadSearchCriteria(CriteriaControls {})));
    Hooks hooks;
    session.runRecordLoop(hooks);
    EXPECT_EQ(hooks.rows, 5);
}

// Each session owns its copy: a second one, at another path, neither
// releases nor deletes the first's, and a delete by path does not reach a
// copy that a session holds.
TEST_F(SearchSessionTest, TwoSessionsKeepTheirOwnCopies)
{
    const fs::path otherData = m_dir / "other.dat";
    writeBytes(otherData, plans(2));
    SearchSession first(m_data, m_copy);
    ASSERT_TRUE(first.expand());
    {
        // Left without finish(), so its destructor removes other.tmp at the end of the block and
        // must not touch the first copy.
        SearchSession second(otherData, m_dir / "other.tmp");
        ASSERT_TRUE(second.expand());
        ASSERT_TRUE(second.open(ReadSearchCriteria(CriteriaControls {})));
        Hooks hooks;
        second.runRecordLoop(hooks);
        EXPECT_EQ(hooks.rows, 2);
    }
    // The first session has expanded but not yet opened its copy; that is already enough to keep
    // it from being deleted.
    SearchSession::deleteCopy(m_copy);
    EXPECT_TRUE(fs::exists(m_copy));
    ASSERT_TRUE(first.open(ReadSearchCriteria(CriteriaControls {})));
    Hooks hooks;
    first.runRecordLoop(hooks);
    EXPECT_EQ(hooks.rows, 5);
    EXPECT_EQ(first.failure(), SearchFailure::None);
    first.finish();
    EXPECT_EQ(entries(m_dir), (std::vector<std::string> { "kumoroku.dat", "other.dat" }));
}

TEST_F(SearchSessionTest, FailuresEndTheSearchAsValuesAndLeaveNoCopy)
{
    // An exception thrown while a row is listed becomes a failure value: std::bad_alloc is told
    // apart, the other exception ends as CopyNotRead.
    const struct
    {
        const char* name;
        std::function<void()> onRow;
        SearchFailure failure;
    } cases[] = {
        { "out of memory", [] { throw std::bad_alloc(); }, SearchFailure::OutOfMemory },
        { "other", [] { throw std::runtime_error("row"); }, SearchFailure::CopyNotRead },
    };
    for (const auto& c : cases) {
        {
            SearchSession session(m_data, m_copy);
            ASSERT_TRUE(session.expand());
            ASSERT_TRUE(session.open(ReadSearchCriteria(CriteriaControls {})));
            Hooks hooks;
            hooks.onRow = c.onRow;
            // Returns normally although the callback throws; an exception that got out would fail
            // the test here.
            session.runRecordLoop(hooks);
            EXPECT_EQ(session.failure(), c.failure) << c.name;
            EXPECT_EQ(hooks.rows, 0) << c.name;
            // No finish(): the destructor cleans up.
        }
        // The session's block has ended, so this sees the destructor's work.
        EXPECT_EQ(entries(m_dir), std::vector<std::string> { "kumoroku.dat" }) << c.name;
    }
}

TEST_F(SearchSessionTest, FailedExpansionTellsWhyAndSkipsTheLaterSteps)
{
    fs::remove(m_data);
    SearchSession session(m_data, m_copy);
    EXPECT_FALSE(session.expand());
    EXPECT_EQ(session.expandResult(), kExpandFileNotFound);
    EXPECT_EQ(session.failure(), SearchFailure::DataFileNotFound);
    // Without a copy open() refuses and keeps the failure of expand(), so the first cause is the
    // one reported.
    EXPECT_FALSE(session.open(ReadSearchCriteria(CriteriaControls {})));
    EXPECT_EQ(session.failure(), SearchFailure::DataFileNotFound);
}

// One call, and the session picks the engine: the working copy on one thread
// or for an output that takes rows only one by one; the data in memory else.
TEST_F(SearchSessionTest, RunPicksTheEngineByThreadsAndOutput)
{
    // An output that either offers a row encoder or does not. Rows arrive in one of two ways, and
    // recording each way apart tells which engine ran.
    class Output final : public SearchOutput
    {
    public:
        explicit Output(bool encodes)
            : m_encodes(encodes)
        {
        }
        void rowListed(const ListedRow&, std::int32_t, std::int32_t) override { ++oneByOne; }
        ParallelSearch::RowEncoder rowEncoder() const override
        {
            // An empty encoder tells the session that rows can only be taken one by one.
            if (!m_encodes)
                return {};
            return [](std::string& out, const ListedRow& row, bool) {
                out += text::toUtf8(row.row().columns[0]) + "\n";
            };
        }
        bool writeRows(std::string_view rows) override
        {
            // Appends in the order of the calls, so the comparison below also checks the order of
            // the rows.
            encoded += rows;
            return true;
        }
        int oneByOne = 0;
        std::string encoded;

    private:
        bool m_encodes;
    };
    // Only an encoder together with a thread count other than 1 leads to the data in memory. In
    // the first row the encoder exists but stays unused, and 0 threads is treated like several,
    // not like one.
    const struct
    {
        bool encodes;
        unsigned threads;
        bool inMemory;
    } cases[] = { { true, 1, false }, { false, 3, false }, { true, 3, true }, { true, 0, true } };
    for (const auto& c : cases) {
        Output output(c.encodes);
        SearchSession session(m_data, m_copy);
        session.run(ReadSearchCriteria(CriteriaControls {}), output, c.threads);
        EXPECT_EQ(session.failure(), SearchFailure::None);
        EXPECT_EQ(session.rowNumber(), 5);
        EXPECT_EQ(session.ispCount(), 5);
        EXPECT_EQ(output.oneByOne, c.inMemory ? 0 : 5) << c.threads;
        EXPECT_EQ(output.encoded, c.inMemory ? "ISP1\nISP2\nISP3\nISP4\nISP5\n" : "") << c.threads;
        // The session still exists here, so it is run() itself that leaves no copy behind.
        EXPECT_EQ(entries(m_dir), std::vector<std::string> { "kumoroku.dat" });
    }
    // A data file that cannot be read fails alike on either engine.
    fs::remove(m_data);
    // 1 takes the working copy, 3 the data in memory; both set expandResult() as well.
    for (const unsigned threads : { 1U, 3U }) {
        Output output(true);
        SearchSession session(m_data, m_copy);
        session.run(ReadSearchCriteria(CriteriaControls {}), output, threads);
        EXPECT_EQ(session.expandResult(), kExpandFileNotFound) << threads;
        EXPECT_EQ(session.failure(), SearchFailure::DataFileNotFound) << threads;
    }
}

// A packed file whose stream reaches its declared length lists its rows as
// they are found, like a plain file: the first rows come while the file is
// still being read (the ring holds a few KiB of its 230 KB). A damaged one
// still lists nothing. The streaming engine runs on one thread when asked.
TEST_F(SearchSessionTest, PackedFileKnownWholeListsItsRowsWhileItIsRead)
{
    // Notes, when the first rows are handed over, whether this process still has the data file
    // open.
    class Output final : public SearchOutput
    {
    public:
        explicit Output(fs::path data)
            : m_data(std::move(data))
        {
        }
        void rowListed(const ListedRow&, std::int32_t, std::int32_t) override { ++oneByOne; }
        ParallelSearch::RowEncoder rowEncoder() const override
        {
            return [](std::string& out, const ListedRow&, bool) { out += "row\n"; };
        }
        bool writeRows(std::string_view rows) override
        {
            // True only for the first batch; a later one must not overwrite the answer, as the
            // file may be closed by then.
            if (encoded.empty())
                dataOpenAtFirstRows = dataFileOpen();
            encoded += rows;
            return true;
        }
        int oneByOne = 0;
        std::string encoded;
        bool dataOpenAtFirstRows = false;

    private:
        bool dataFileOpen() const
        {
            // With an error object, a descriptor that closes during the walk makes read_symlink()
            // give an empty path, which matches nothing, and not an exception.
            std::error_code error;
            for (const auto& fd : fs::directory_iterator("/proc/self/fd", error))
                if (fs::read_symlink(fd.path(), error) == m_data)
                    return true;
            return false;
        }
        fs::path m_data;
    };
    const std::string packed = platform::SzddWriter::compress(plans(3000));
    // The links in /proc/self/fd name the resolved path, so a path that runs through a symbolic
    // link would not compare equal.
    m_data = fs::canonical(m_data);
    std::string rows;
    for (int i = 0; i < 3000; ++i)
        rows += "row\n";
    for (const unsigned threads : { 1U, 3U }) {
        writeBytes(m_data, packed);
        Output whole(m_data);
        SearchSession session(m_data, m_copy);
        // The two added arguments make the difference on one thread: without them the test above
        // got its rows one by one from the working copy.
        session.run(ReadSearchCriteria(CriteriaControls {}), whole, threads, 4096, true);
        EXPECT_EQ(session.failure(), SearchFailure::None);
        EXPECT_EQ(session.rowNumber(), 3000);
        EXPECT_EQ(whole.oneByOne, 0);
        // A plain comparison, so a failure does not print two texts of 12000 bytes (3000 rows of
        // 4).
        EXPECT_TRUE(whole.encoded == rows) << threads;
        EXPECT_TRUE(whole.dataOpenAtFirstRows) << threads;

        // The front of the file, with the length it declares, stays whole, but the stream now ends
        // too early. Earlier rows could still be unpacked, so the empty result shows that the
        // length is checked before any row is handed over.
        writeBytes(m_data, packed.substr(0, packed.size() - 3));
        Output damaged(m_data);
        SearchSession damagedSession(m_data, m_copy);
        damagedSession.run(ReadSearchCriteria(CriteriaControls {}), damaged, threads, 4096, true);
        EXPECT_EQ(damagedSession.failure(), SearchFailure::DataFileDamaged);
        EXPECT_EQ(damagedSession.rowNumber(), 0);
        EXPECT_EQ(damaged.encoded, "") << threads;
    }
    EXPECT_EQ(entries(m_dir), std::vector<std::string> { "kumoroku.dat" });
}

// 0 is the one result here that means no failure. A code outside the named ones, such as -99,
// counts as damaged data.
TEST(SearchFailure, EveryExpandResultHasItsFailure)
{
    const struct
    {
        std::int32_t result;
        SearchFailure failure;
    } cases[] = {
        { 0, SearchFailure::None },
        { kExpandFileNotFound, SearchFailure::DataFileNotFound },
        { kExpandFolderNotFound, SearchFailure::DataFolderNotFound },
        { kExpandCannotRead, SearchFailure::DataFileUnreadable },
        { kExpandCannotCreate, SearchFailure::CopyNotCreated },
        { kExpandDamaged, SearchFailure::DataFileDamaged },
        { kExpandWriteFailed, SearchFailure::CopyNotWritten },
        { kExpandOutOfMemory, SearchFailure::OutOfMemory },
        { kExpandUnknownAlgorithm, SearchFailure::UnknownCompression },
        { kExpandTooLarge, SearchFailure::DataFileTooLarge },
        { -99, SearchFailure::DataFileDamaged },
    };
    for (const auto& c : cases)
        EXPECT_EQ(expandFailure(c.result), c.failure) << c.result;
}

// One table says every failure in both front ends' words, each its own.
TEST(SearchFailure, EveryFailureHasAReasonInBothFrontEnds)
{
    std::set<std::u16string_view> window;
    std::set<std::string_view> commandLine;
    // Walks the enumerators by value, so they have to be consecutive with these two at the ends; a
    // failure added behind DataFileTooLarge is not checked until the bound moves.
    for (int i = static_cast<int>(SearchFailure::DataFileNotFound);
         i <= static_cast<int>(SearchFailure::DataFileTooLarge); ++i) {
        const FailureReason& reason = failureReason(static_cast<SearchFailure>(i));
        EXPECT_EQ(static_cast<int>(reason.failure), i);
        // insert() reports false for a text already in the set, so two failures cannot share their
        // wording.
        EXPECT_TRUE(window.insert(reason.window).second) << i;
        EXPECT_TRUE(commandLine.insert(reason.commandLine).second) << i;
        EXPECT_FALSE(reason.window.empty() || reason.commandLine.empty()) << i;
        // 0 marks a reason without an expand result of its own, so there is no code to map back to
        // the failure.
        if (reason.expandResult != 0) {
            EXPECT_EQ(expandFailure(reason.expandResult), reason.failure) << i;
        }
    }
    EXPECT_TRUE(failureReason(SearchFailure::None).commandLine.empty());
}

} // namespace
} // namespace kumoroku
