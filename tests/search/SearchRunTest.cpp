/*
 * Runs searches over small data files and records what the record loop reports to its front end.
 * The order is open, loop, close: runRecordLoop() calls the hooks while the copy is open, and the
 * counts can still be read after close(). RecordingHooks keeps the calls as plain values for the
 * checks, and can also stop the loop or run code in the middle of it. Fixture files serve the
 * matching rules, while files written on the spot serve the record counting and the overlong line.
 */
#include "search/SearchRun.h"

#include "Fixtures.h"

#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

using ::testing::ElementsAre;
using testing::fixturePath;
using ::testing::IsEmpty;
using testing::utf8;

// One listed row as UTF-8 text of its own, so that it can be compared after the ListedRow passed
// to the hook is gone.
struct SeenRow
{
    std::string name;
    std::string monthly;
    std::string url;
    std::int32_t rowNumber;
    // The count as of this row, not the final one.
    std::int32_t ispCount;

    bool operator==(const SeenRow&) const = default;
};

void PrintTo(const SeenRow& r, std::ostream* os)
{
    *os << "{" << r.name << ", \"" << r.monthly << "\", " << r.url << ", row " << r.rowNumber
        << ", ISPs " << r.ispCount << "}";
}

// Records what the loop asks of its front end. reads counts the records the
// loop went on to read (each keepGoing() that answered true).
class RecordingHooks final : public SearchLoopHooks
{
public:
    void progressReport() override
    {
        // The record about to be read, counted from 1. The entry is made before onReport runs, so
        // the callback already finds its own report in reportsBefore.
        reportsBefore.push_back(reads + 1);
        if (onReport)
            onReport();
    }
    bool keepGoing() override
    {
        // stopBefore numbers records as reportsBefore does, header included: 11 lets ten reads
        // through. 0 means the loop is not stopped.
        if (stopBefore != 0 && reads + 1 == stopBefore)
            return false;
        ++reads;
        return true;
    }
    void rowListed(const ListedRow& listed, std::int32_t rowNumber, std::int32_t ispCount) override
    {
        const ResultRow& row = listed.row();
        rows.push_back({ utf8(row.columns[0]), utf8(row.columns[3]), utf8(row.columns[15]),
            rowNumber, ispCount });
        estimates.push_back(utf8(row.estimate));
    }

    std::vector<int> reportsBefore;
    std::vector<SeenRow> rows;
    std::vector<std::string> estimates;
    int reads = 0;
    int stopBefore = 0;
    std::function<void()> onReport;
};

std::vector<SeenRow> search(const CriteriaControls& controls, std::int32_t& ispCount,
    std::vector<std::string>* estimates = nullptr)
{
    SearchRun run(ReadSearchCriteria(controls));
    RecordingHooks hooks;
    // EXPECT, because ASSERT returns without a value and cannot be used in a function that returns
    // rows. After a failed open the loop ends at once and the result is empty.
    EXPECT_TRUE(run.open(fixturePath("search.dat")));
    run.runRecordLoop(hooks);
    run.close();
    ispCount = run.ispCount();
    // Replaces what an earlier call left, so one vector can serve several searches.
    if (estimates != nullptr)
        *estimates = hooks.estimates;
    return hooks.rows;
}

TEST(SearchRunTest, listsMatchingPlansAndCountsIsps)
{
    CriteriaControls controls;
    controls.Place1 = u"3";
    // The limit is inclusive: the plan at 3000 is listed.
    controls.FormMoney2 = u"3000";
    // A value that differs from the result, to show that the call sets it.
    std::int32_t ispCount = 99;

    const auto rows = search(controls, ispCount);

    // The first two plans are one ISP once their names are half-width; its
    // plan with other access points is dropped until another ISP was listed.
    EXPECT_THAT(rows,
        ElementsAre(SeenRow { "ABCﾈｯﾄ", " 2000円", "http://abc.example/", 1, 1 },
            SeenRow { "ABCﾈｯﾄ", " 3000円", "http://abc.example/", 2, 1 },
            SeenRow { "みなとｺﾑ", "  750円", "http://minato.example/", 3, 2 },
            SeenRow { "ABCﾈｯﾄ", " 1200円", "http://abc.example/", 4, 3 }));
    // Three, although only two names are listed: ABCﾈｯﾄ counts again when it returns after another
    // ISP.
    EXPECT_EQ(ispCount, 3);
}

// The estimate comes from the monthly amount (a yearly 9000 is 750 a month),
// not the fee; without hours every row's estimate stays empty.
TEST(SearchRunTest, fillsTheEstimateOnlyWhenHoursAreGiven)
{
    CriteriaControls controls;
    controls.Place1 = u"3";
    controls.FormMoney2 = u"3000";
    std::int32_t ispCount = 0;
    std::vector<std::string> estimates;

    const auto plain = search(controls, ispCount, &estimates);
    EXPECT_THAT(estimates, ElementsAre("", "", "", ""));

    controls.EstimateHoursText = u"40";
    // Hours fill in the estimates but change neither the rows nor their order.
    EXPECT_EQ(search(controls, ispCount, &estimates), plain);
    EXPECT_THAT(estimates, ElementsAre("   2000円", "   3000円", "    750円", "   1200円"));

    // 2430 minutes give the same amounts here as 2400.
    controls.EstimateHoursText = u"40.5";
    search(controls, ispCount, &estimates);
    EXPECT_THAT(estimates, ElementsAre("   2000円", "   3000円", "    750円", "   1200円"));

    // Not a number of hours, so the search runs as if none were given.
    controls.EstimateHoursText = u"1e2";
    search(controls, ispCount, &estimates);
    EXPECT_THAT(estimates, ElementsAre("", "", "", ""));
}

TEST(SearchRunTest, nationwideAccessPointsWithAnAreaCode)
{
    CriteriaControls controls;
    controls.Place1 = u"011";
    controls.FormPlace2 = { false, true, false };
    std::int32_t ispCount = 0;

    const auto rows = search(controls, ispCount);

    // Ends the test on a wrong size, since the next lines index the rows.
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].name, "北ﾈｯﾄ");
    EXPECT_EQ(rows[1].name, "全国ﾀﾞｲﾔﾙ");
    EXPECT_EQ(ispCount, 2);
}

TEST(SearchRunTest, headerOnlyFileListsNothing)
{
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    EXPECT_EQ(run.ispCount(), 0);
    RecordingHooks hooks;
    ASSERT_TRUE(run.open(fixturePath("header_only.dat")));
    run.runRecordLoop(hooks);
    EXPECT_THAT(hooks.rows, IsEmpty());
    // The header is read as a record like any other; it is just not listed.
    EXPECT_EQ(hooks.reads, 1);
    EXPECT_EQ(run.ispCount(), 0);
}

TEST(SearchRunTest, copyThatIsNotOpenEndsAtOnce)
{
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    EXPECT_FALSE(run.open(fixturePath("no-such-file.dat")));
    RecordingHooks hooks;
    run.runRecordLoop(hooks);
    // Not even the report before record 1 is made.
    EXPECT_THAT(hooks.reportsBefore, IsEmpty());
    EXPECT_EQ(hooks.reads, 0);
    // Closing is allowed without an open copy, and more than once.
    run.close();
    run.close();
}

// A header and 99 plans of different ISPs, all listed.
std::filesystem::path writeHundredRecords()
{
    // ctest runs the cases side by side: each writes its own.
    const std::filesystem::path dir(KUMOROKU_TEST_TMP);
    std::filesystem::create_directories(dir);
    auto path = dir
        / (std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())
            + "-hundred.dat");
    std::ofstream out(path, std::ios::binary);
    std::ifstream header(fixturePath("header_only.dat"), std::ios::binary);
    // If nothing were copied here, the stream would set its fail bit and the plans after it would
    // not be written.
    out << header.rdbuf();
    for (int i = 1; i < 100; ++i) {
        out << "ISP" << i << ",http://isp" << i
            << ".example/,0,1,2000,1,,,0,28800,64,0,0,0,,1,1,03_,0,\r\n";
    }
    // The stream closes as the function returns, so everything is written before the caller opens
    // the file.
    return path;
}

TEST(SearchRunTest, reportsProgressEveryThirtyRecordsFromTheFirst)
{
    const auto path = writeHundredRecords();
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    RecordingHooks hooks;
    ASSERT_TRUE(run.open(path));
    run.runRecordLoop(hooks);

    EXPECT_THAT(hooks.reportsBefore, ElementsAre(1, 31, 61, 91));
    // The end of the file is noticed before keepGoing() is asked again; otherwise this would be
    // 101.
    EXPECT_EQ(hooks.reads, 100);
    ASSERT_EQ(hooks.rows.size(), 99U);
    EXPECT_EQ(hooks.rows.back().rowNumber, 99);
    EXPECT_EQ(run.ispCount(), 99);
}

TEST(SearchRunTest, stopsBeforeTheNextRecord)
{
    const auto path = writeHundredRecords();
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    RecordingHooks hooks;
    hooks.stopBefore = 11;
    ASSERT_TRUE(run.open(path));
    run.runRecordLoop(hooks);

    // Ten records are the header and nine plans.
    EXPECT_EQ(hooks.reads, 10);
    EXPECT_EQ(hooks.rows.size(), 9U);
    EXPECT_EQ(run.ispCount(), 9);
}

// The search button pressed again closes the copy from inside the event
// processing of a progress report: the loop must not read on.
TEST(SearchRunTest, copyClosedDuringAReportEndsTheLoop)
{
    const auto path = writeHundredRecords();
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    RecordingHooks hooks;
    hooks.onReport = [&] {
        // The second report comes before record 31, so the header and 29 plans have been read by
        // then.
        if (hooks.reportsBefore.size() == 2)
            run.close();
    };
    ASSERT_TRUE(run.open(path));
    run.runRecordLoop(hooks);

    EXPECT_THAT(hooks.reportsBefore, ElementsAre(1, 31));
    EXPECT_EQ(hooks.rows.size(), 29U);
    EXPECT_EQ(run.ispCount(), 29);
}

// A line far longer than any record between two plans: both plans are
// listed, and the run tells how many lines it passed over, also once closed.
TEST(SearchRunTest, countsTheLinesPassedOverForTheirLength)
{
    const std::filesystem::path dir(KUMOROKU_TEST_TMP);
    std::filesystem::create_directories(dir);
    const auto path = dir / "long_line.dat";
    {
        // The block closes the stream before the run opens the file.
        std::ofstream out(path, std::ios::binary);
        const std::string plan
            = ",http://temp.example/,0,1,2000,1,,,0,28800,64,0,0,0,,1,1,03_,0,\r\n";
        // The line end is cut from the middle plan so that the filler belongs to the same line,
        // which then exceeds kMaxLineBytes. There is no header here, and the first line is still
        // listed: nothing is passed over just for being first.
        out << "temp" << plan << "BIG" << plan.substr(0, plan.size() - 2)
            << std::string(IspRecordReader::kMaxLineBytes, 'x') << "\r\nAFTER" << plan;
    }
    SearchRun run(ReadSearchCriteria(CriteriaControls {}));
    RecordingHooks hooks;
    ASSERT_TRUE(run.open(path));
    run.runRecordLoop(hooks);
    run.close();

    std::vector<std::string> names;
    for (const SeenRow& row : hooks.rows)
        names.push_back(row.name);
    EXPECT_THAT(names, ElementsAre("temp", "AFTER"));
    EXPECT_EQ(run.ispCount(), 2);
    EXPECT_EQ(run.skippedLineCount(), 1);
}

} // namespace
} // namespace kumoroku
