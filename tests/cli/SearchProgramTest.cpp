// Runs the built kumoroku-search on small fixtures, as a script would.

#include "data/IspRecordReader.h"
#include "platform/text/JapaneseText.h"
#include "search/SearchTexts.h"
#include "support/TestFiles.h"

#include <array>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Starts the built command-line search as a separate process and compares its exit status,
// standard output and standard error with fixture bytes or literal text. Most tests go through
// run, which builds a quoted shell command, sends both streams to files in the test's own folder
// and reads them back into an Outcome. Expected output is assembled from the lines of
// small.expected.tsv, chosen by index, with extra columns appended where hours or telephone
// charges are asked for. The temporary folder is shared by the runs of a test, and leftFiles looks
// there afterwards for a working copy that was not deleted.
const fs::path kFixtures = fs::path(KUMOROKU_TEST_DIR) / "cli" / "fixtures";
const fs::path kProgram = fs::path(KUMOROKU_BIN_DIR) / "kumoroku-search";
using kumoroku::testfiles::readBytes;
using kumoroku::testfiles::testFolder;

// Each line keeps its '\n', so joining chosen lines gives back the exact bytes of the output. Text
// after the last '\n' is dropped: "a\nb" gives only "a\n". A size check on the result therefore
// counts finished lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start + 1));
    return result;
}

// Inside single quotes the shell takes every character literally except the quote itself, so a
// quote closes the string, adds an escaped quote and opens a new one: it's becomes 'it'\''s'. This
// lets arguments with spaces, control bytes or nothing in them reach the program unchanged.
std::string shellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

struct Outcome
{
    // The program's exit code as the shell passes it on, or -1 when the shell itself did not exit
    // normally.
    int status = -1;
    std::string out;
    std::string err;
};

// The temporary folder of every run, under which the working copy is made.
fs::path tempFolder()
{
    return testFolder() / "tmp";
}

// A search leaves nothing behind there, whatever its outcome.
bool leftFiles()
{
    // The iterator throws if the folder does not exist, so call this only after run, or after the
    // test has created the folder itself. Folders are not counted, only what lies in them.
    for (const auto& entry : fs::recursive_directory_iterator(tempFolder()))
        if (!entry.is_directory())
            return true;
    return false;
}

// shell: run before the program in the same shell (a ulimit, say); out:
// where standard output goes instead of the file that outcome.out reads.
Outcome run(const std::vector<std::string>& arguments, const fs::path& program = kProgram,
    const std::string& shell = {}, const fs::path& out = testFolder() / "stdout")
{
    fs::create_directories(tempFolder());
    // The shell text is put directly before env, so it must bring its own separator: "ulimit -f
    // 64; " is a command of its own, while "NAME=64 " with a trailing space sets a variable for
    // this one command. XDG_RUNTIME_DIR is removed so that the setting of the user running the
    // tests does not reach the program.
    std::string command = shell + "env -u XDG_RUNTIME_DIR TMPDIR="
        + shellQuoted(tempFolder().string() + "/") + " " + shellQuoted(program.string());
    for (const auto& argument : arguments)
        command += " " + shellQuoted(argument);
    const fs::path err = testFolder() / "stderr";
    // Input comes from /dev/null, so a run can never wait for the terminal.
    command += " <" + shellQuoted("/dev/null") + " >" + shellQuoted(out.string()) + " 2>"
        + shellQuoted(err.string());
    const int status = std::system(command.c_str());
    Outcome outcome;
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // A device such as /dev/full is not read back: reading it yields NUL bytes without end.
    // outcome.out then stays empty.
    if (fs::is_regular_file(out))
        outcome.out = readBytes(out);
    outcome.err = readBytes(err);
    return outcome;
}

std::string statusLine(int ispCount)
{
    return kumoroku::text::toUtf8(kumoroku::finalStatusText(ispCount)) + "\n";
}

// Any count line at all, whatever its number.
bool saysACount(const std::string& err)
{
    // For a count of 0 the number takes one byte at the start of the text, so cutting off that
    // byte leaves the words that are the same for each count. Searching for them finds the line
    // whether it says 0 or 80000.
    return err.find(kumoroku::text::toUtf8(kumoroku::finalStatusText(0)).substr(1))
        != std::string::npos;
}

// Read during static initialisation, before any test runs. It needs kFixtures to be set already,
// which holds because variables of one source file are initialised in the order they are defined;
// keep it below kFixtures.
const std::vector<std::string> kAllRows = lines(readBytes(kFixtures / "small.expected.tsv"));

struct SearchCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::vector<std::size_t> rows; // lines of small.expected.tsv
    // Providers, not rows: the first two rows count as one provider. All four rows therefore give
    // 3, rows 0 and 1 give 1, and rows 0 and 3 give 2.
    int ispCount;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << c.name;
}

// Holds no state; it only ties SearchCase to the parameterised test. The same name has to appear
// in TEST_P and in the instantiation.
class SearchProgram : public testing::TestWithParam<SearchCase>
{
};

TEST_P(SearchProgram, PrintsTheListedRowsAndTheCount)
{
    const SearchCase& c = GetParam();
    // The cases address rows by index, so a changed fixture stops here with a clear message
    // instead of an exception from at().
    ASSERT_EQ(kAllRows.size(), 4U);
    const Outcome outcome = run(c.arguments);
    std::string expected;
    for (const std::size_t row : c.rows)
        expected += kAllRows.at(row);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, expected);
    EXPECT_EQ(outcome.err, statusLine(c.ispCount));
    EXPECT_FALSE(leftFiles());
}

const std::string kPlain = (kFixtures / "small.dat").string();
const std::string kSzdd = (kFixtures / "small-szdd.dat").string();

// The two maximum cases belong together: text that is no number counts as zero and leaves one row,
// while an empty text sets no limit and leaves all four. An empty list of speeds, by contrast,
// matches nothing, and that is still a success with status 0 and a count of 0. The last argument
// makes the case name the test's name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cli, SearchProgram,
    testing::Values(SearchCase { "PlainDefaults", { "--data", kPlain }, { 0, 1, 2, 3 }, 3 },
        SearchCase { "CompressedDefaults", { "--data", kSzdd }, { 0, 1, 2, 3 }, 3 },
        SearchCase { "AreaCode", { "--data", kPlain, "--area", "045" }, { 0, 1 }, 1 },
        SearchCase { "AreaCodeFullWidth", { "--data", kPlain, "--area", "０４５" }, { 0, 1 }, 1 },
        SearchCase { "NationwideOnly", { "--data", kPlain, "--nationwide", "only" }, { 2 }, 1 },
        SearchCase {
            "MaximumThatIsNoNumberIsZero", { "--data", kPlain, "--max-monthly", "abc" }, { 1 }, 1 },
        SearchCase { "EmptyMaximumIsUnlimited", { "--data", kPlain, "--max-monthly", "" },
            { 0, 1, 2, 3 }, 3 },
        SearchCase { "PlansAndSpeeds", { "--data", kPlain, "--plans", "fixed", "--speeds", "128" },
            { 0, 3 }, 2 },
        SearchCase { "HomepageAndCgi",
            { "--data", kPlain, "--min-homepage", "999", "--cgi", "not-allowed" }, { 2 }, 1 },
        SearchCase { "NothingListed", { "--data", kPlain, "--speeds", "" }, {}, 0 }),
    [](const testing::TestParamInfo<SearchCase>& testCase) { return testCase.param.name; });

TEST(CliSearchProgramFormats, WritesCsvJsonAndTable)
{
    // Area 011 leaves only the last row of the fixture, which keeps the literal short. CSV lines
    // end in CRLF, and the amounts keep the leading blanks that pad them.
    const Outcome csv = run({ "--data", kPlain, "--format", "csv", "--area", "011" });
    EXPECT_EQ(csv.out,
        "プロバイダー名,入会金,区分,料金(月あたり),料金,,基本時間,従量課金,アナログ,ISDN1,ISDN2,"
        "ホームページ容量,CGI,支払方法,備考,URL\r\n"
        "その他社,    500円,他, 1500円,  1500円,月,-,-,33600,,128,12000,可,調査中,C:\\path,"
        "http://other.example/\r\n");

    // The backslash in the remarks must come out doubled in JSON, while CSV above writes it as it
    // is. In the C++ literal that makes four.
    const Outcome json = run({ "--data", kPlain, "--format", "json", "--area", "011" });
    EXPECT_TRUE(json.out.starts_with("[\n{\"Name\":\"その他社\",\"JoinFeeText\":\"    500円\","))
        << json.out;
    EXPECT_TRUE(
        json.out.ends_with(",\"Remarks\":\"C:\\\\path\",\"Url\":\"http://other.example/\"}\n]\n"))
        << json.out;
    // An empty result is still a valid JSON document, an empty array.
    EXPECT_EQ(run({ "--data", kPlain, "--format", "json", "--speeds", "" }).out, "[]\n");

    const Outcome table = run({ "--data", kPlain, "--format=table" });
    // Four rows below two lines of heading: the column names come first and the rows begin at the
    // third line.
    ASSERT_EQ(lines(table.out).size(), 6U) << table.out;
    EXPECT_TRUE(table.out.starts_with("プロバイダー名  ")) << table.out;
    EXPECT_EQ(table.err, statusLine(3));
}

// The fixture's rows with their estimates (at 40 hours unless given) as a
// 17th column.
std::vector<std::string> rowsWithEstimates(
    std::array<const char*, 4> estimates = { "   2000円", "   8000円", " 541250円", "-" })
{
    // The line end is cut off, a TAB and the estimate are added, and the line end is put back.
    // Estimates are matched to rows by index, so the array needs an entry for each row of the
    // fixture. Amounts are padded to seven digits' width, as in "   2000円" and " 541250円"; a plan
    // without an estimate has a bare "-".
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < kAllRows.size(); ++i) {
        const std::string& row = kAllRows[i];
        rows.push_back(row.substr(0, row.size() - 1) + "\t" + estimates[i] + "\n");
    }
    return rows;
}

TEST(CliSearchProgramEstimate, AddsTheColumnAndSortsInEveryFormat)
{
    // At 40 hours the metered plan costs 800 units of 3 minutes at 10 yen, 8000 yen. The third row
    // starts from 1250 yen with 10 hours included; the other 30 hours add 540000 yen, which makes
    // 541250.
    const std::vector<std::string> withEstimates = rowsWithEstimates();
    const auto joined
        = [](const std::vector<std::string>& rows, std::initializer_list<std::size_t> order) {
              std::string text;
              for (const std::size_t i : order)
                  text += rows.at(i);
              return text;
          };

    // "-" after the amounts, so descending puts the plan without one first.
    const Outcome tsv = run({ "--data", kPlain, "--hours", "40", "--sort", "estimate:desc" });
    EXPECT_EQ(tsv.status, 0) << tsv.err;
    EXPECT_EQ(tsv.out, joined(withEstimates, { 3, 2, 1, 0 }));
    EXPECT_EQ(tsv.err, statusLine(3));
    EXPECT_EQ(
        run({ "--data", kPlain, "--hours", "４０" }).out, joined(withEstimates, { 0, 1, 2, 3 }));
    // An hour and a half: 30 units of 3 minutes on the metered plan, the
    // included 10 hours not used up.
    EXPECT_EQ(run({ "--data", kPlain, "--hours", "1.5" }).out,
        joined(rowsWithEstimates({ "   2000円", "    300円", "   1250円", "-" }), { 0, 1, 2, 3 }));
    // Sorted without hours: the sixteen columns only.
    EXPECT_EQ(
        run({ "--data", kPlain, "--sort", "url:desc" }).out, joined(kAllRows, { 2, 3, 1, 0 }));

    // A column can be given by its number, counted from 1: 4 is the fourth CSV heading, 17 the
    // estimate and 18 the total with calls. The heading line stays on top whatever the order, so
    // the rows start at index 1.
    const Outcome csv
        = run({ "--data", kPlain, "--format", "csv", "--hours", "40", "--sort", "4" });
    const std::vector<std::string> csvLines = lines(csv.out);
    ASSERT_EQ(csvLines.size(), 5U) << csv.out;
    EXPECT_TRUE(csvLines[0].ends_with(",備考,URL,月額目安\r\n")) << csvLines[0];
    EXPECT_TRUE(csvLines[1].starts_with("Zﾈｯﾄ,")) << csvLines[1];
    EXPECT_TRUE(csvLines[1].ends_with(",http://z.example/, 541250円\r\n")) << csvLines[1];
    EXPECT_TRUE(csvLines[2].ends_with(",http://other.example/,-\r\n")) << csvLines[2];
    EXPECT_TRUE(csvLines[3].ends_with(",http://abc.example/,   2000円\r\n")) << csvLines[3];
    EXPECT_TRUE(csvLines[4].ends_with(",http://abc.example/m,   8000円\r\n")) << csvLines[4];

    // Each object has 17 members, the sixteen columns and the estimate. The estimate is a string
    // with its padding, not a JSON number, so it is compared as text.
    const Outcome json
        = run({ "--data", kPlain, "--format", "json", "--hours", "40", "--sort", "Estimate" });
    const nlohmann::json parsed = nlohmann::json::parse(json.out);
    ASSERT_EQ(parsed.size(), 4U) << json.out;
    const char* const ascending[][2]
        = { { "http://abc.example/", "   2000円" }, { "http://abc.example/m", "   8000円" },
              { "http://z.example/", " 541250円" }, { "http://other.example/", "-" } };
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        EXPECT_EQ(parsed[i].size(), 17U);
        EXPECT_EQ(parsed[i].at("Url"), ascending[i][0]);
        EXPECT_EQ(parsed[i].at("MonthlyEstimate"), ascending[i][1]);
    }

    const Outcome table
        = run({ "--data", kPlain, "--format", "table", "--hours", "0", "--sort", "17:desc" });
    const std::vector<std::string> tableLines = lines(table.out);
    ASSERT_EQ(tableLines.size(), 6U) << table.out;
    EXPECT_TRUE(tableLines[0].ends_with("  月額目安\n")) << tableLines[0];
    EXPECT_TRUE(tableLines[2].ends_with("http://other.example/  -\n")) << tableLines[2];
    EXPECT_TRUE(tableLines[3].ends_with("http://abc.example/       2000円\n")) << tableLines[3];
    EXPECT_TRUE(tableLines[4].ends_with("http://z.example/         1250円\n")) << tableLines[4];
    EXPECT_TRUE(tableLines[5].ends_with("http://abc.example/m         0円\n")) << tableLines[5];
    EXPECT_EQ(table.err, statusLine(3));
    EXPECT_FALSE(leftFiles());
}

// The month's bill with its calls: an 18th column after the estimate, in
// every format and sorted.
TEST(CliSearchProgramCalls, AddsTheTotalInEveryFormat)
{
    // Builds the expected TSV by adding an 18th column to the rows that already have their 40-hour
    // estimate. The two lists run in parallel: texts[i] is the total for rows[i], and the order of
    // rows is the order expected in the output.
    const auto withTotals = [](std::vector<std::size_t> rows, std::vector<const char*> texts) {
        const std::vector<std::string> estimated = rowsWithEstimates();
        std::string out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string& row = estimated.at(rows[i]);
            out += row.substr(0, row.size() - 1) + "\t" + texts[i] + "\n";
        }
        return out;
    };
    // No area code: only the nationwide numbers have a price (40 hours at
    // 10 yen for 3 minutes, 8000 yen).
    const Outcome plain = run({ "--data", kPlain, "--hours", "40", "--phone" });
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, withTotals({ 0, 1, 2, 3 }, { "-", "-", " 549250円", "-" }));
    EXPECT_EQ(plain.err, statusLine(3));

    // Local calls with the night service (30 of the 40 hours at night: the fee
    // and 10 hours), the nationwide number at its own rate for all 40.
    const std::vector<std::string> inputs { "--data", kPlain, "--hours", "40", "--area", "03",
        "--nationwide", "include", "--night-hours", "30", "--night-flat", "1800",
        "--nationwide-rate", "20/3" };
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> arguments = inputs;
        arguments.insert(arguments.end(), more.begin(), more.end());
        return run(arguments);
    };
    EXPECT_EQ(with({}).out, withTotals({ 0, 1, 2 }, { "   5800円", "  11800円", " 557250円" }));
    EXPECT_EQ(with({ "--sort", "total:desc" }).out,
        withTotals({ 2, 1, 0 }, { " 557250円", "  11800円", "   5800円" }));
    // At 10 yen an hour the 10 hours outside the night service cost 100 yen, so the calls come to
    // 1900 and the totals to 3900 and 9900. The nationwide row does not change, because it is
    // priced at its own rate.
    EXPECT_EQ(with({ "--call-rate", "10/60" }).out,
        withTotals({ 0, 1, 2 }, { "   3900円", "   9900円", " 557250円" }));

    const std::vector<std::string> csv = lines(with({ "--format", "csv", "--sort", "18" }).out);
    ASSERT_EQ(csv.size(), 4U);
    EXPECT_TRUE(csv[0].ends_with(",備考,URL,月額目安,電話代込み\r\n")) << csv[0];
    EXPECT_TRUE(csv[1].ends_with(",http://abc.example/,   2000円,   5800円\r\n")) << csv[1];
    EXPECT_TRUE(csv[3].ends_with(",http://z.example/, 541250円, 557250円\r\n")) << csv[3];

    const nlohmann::json json = nlohmann::json::parse(with({ "--format", "json" }).out);
    ASSERT_EQ(json.size(), 3U);
    EXPECT_EQ(json[1].size(), 18U);
    EXPECT_EQ(json[1].at("MonthlyEstimate"), "   8000円");
    EXPECT_EQ(json[1].at("TotalWithCalls"), "  11800円");

    // Columns are as wide as their widest cell, with full-width characters counting as two. The
    // heading 月額目安 takes 8 places where the amounts take 9, so one blank of padding and two
    // between the columns make the three before 電話代込み.
    const std::vector<std::string> table = lines(with({ "--format", "table" }).out);
    ASSERT_EQ(table.size(), 5U);
    EXPECT_TRUE(table[0].ends_with("  月額目安   電話代込み\n")) << table[0];
    EXPECT_TRUE(table[2].ends_with("   2000円     5800円\n")) << table[2];
    EXPECT_FALSE(leftFiles());
}

TEST(CliSearchProgramCalls, RefusesWhatItCannotPrice)
{
    // Each case is refused as a usage error before any row is written, hence status 2 and empty
    // output. Only the start of the message is compared. The second and third cases do without
    // --phone: the telephone options are checked on their own.
    for (const auto& [arguments, message] :
        std::vector<std::pair<std::vector<std::string>, std::string>> {
            { { "--phone" }, "the telephone charges (--phone and its options) need --hours" },
            { { "--hours", "2", "--night-hours", "3" }, "--night-hours 3 is more than --hours" },
            { { "--hours", "2", "--call-rate", "10/0" }, "invalid value '10/0' for --call-rate" },
            { { "--hours", "2", "--sort", "total" }, "sorting by the total needs --phone" } }) {
        std::vector<std::string> all { "--data", kPlain };
        all.insert(all.end(), arguments.begin(), arguments.end());
        const Outcome outcome = run(all);
        EXPECT_EQ(outcome.status, 2) << message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("kumoroku-search: " + message)) << outcome.err;
    }
    const std::string help = run({ "--help" }).out;
    // The blanks around each option are part of the search, so an option that is merely mentioned
    // in running text, or has lost its placeholder, does not count as listed.
    for (const char* option : { "  --phone ", "  --call-rate YEN/MIN ",
             "  --nationwide-rate YEN/MIN ", "  --night-hours M ", "  --night-flat YEN " })
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

// Without --hours every format writes what it always has.
TEST(CliSearchProgramEstimate, NoHoursLeaveEveryFormatAsItWas)
{
    // Compared with the whole file, byte for byte, so an empty 17th column or a stray TAB would
    // show here as well.
    EXPECT_EQ(run({ "--data", kPlain }).out, readBytes(kFixtures / "small.expected.tsv"));
    EXPECT_EQ(lines(run({ "--data", kPlain, "--format", "csv" }).out).front(),
        "プロバイダー名,入会金,区分,料金(月あたり),料金,,基本時間,従量課金,アナログ,ISDN1,ISDN2,"
        "ホームページ容量,CGI,支払方法,備考,URL\r\n");
    const nlohmann::json parsed
        = nlohmann::json::parse(run({ "--data", kPlain, "--format", "json" }).out);
    ASSERT_EQ(parsed.size(), 4U);
    EXPECT_FALSE(parsed[0].contains("MonthlyEstimate"));
    EXPECT_TRUE(
        lines(run({ "--data", kPlain, "--format", "table" }).out).front().ends_with("  URL\n"));
}

TEST(CliSearchProgramEstimate, RejectsHoursAndSortsItCannotUse)
{
    // 744 is the hours of a month of 31 days (31 × 24), so 745 is the first whole number refused.
    // Numbers in exponent form are not accepted, although 1e2 would be in range. Column 19 is
    // refused even with --hours, since the total with calls, 18, is the last column there is.
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        { { "--hours", "745" }, "invalid value '745' for --hours (expected hours from 0 to 744" },
        { { "--hours", "1e2" }, "invalid value '1e2' for --hours" },
        { { "--sort", "price" }, "invalid value 'price' for --sort" },
        { { "--sort", "estimate" }, "sorting by the estimate needs --hours" },
        { { "--hours", "40", "--sort", "19" }, "invalid value '19' for --sort" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments { "--data", kPlain };
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.status, 2) << c.message;
        EXPECT_EQ(outcome.out, "");
        EXPECT_TRUE(outcome.err.starts_with("kumoroku-search: " + std::string(c.message)))
            << outcome.err;
    }
    const std::string help = run({ "--help" }).out;
    EXPECT_NE(help.find("  --hours N "), std::string::npos);
    EXPECT_NE(help.find("  --sort COLUMN[:asc|:desc] "), std::string::npos);
    // The help says what the sort does: by text, "-" after the padded amounts
    // ascending and before them descending.
    EXPECT_NE(help.find("not as numbers"), std::string::npos);
    EXPECT_NE(help.find("so there \"-\" comes before"), std::string::npos);
    // Ascending is the default direction, and "17" and "estimate" name the same column, so both
    // runs must agree. The row without an estimate comes last here.
    const std::vector<std::string> ascending
        = lines(run({ "--data", kPlain, "--hours", "40", "--sort", "estimate:asc" }).out);
    EXPECT_EQ(ascending, lines(run({ "--data", kPlain, "--hours", "40", "--sort", "17" }).out));
    ASSERT_EQ(ascending.size(), 4U);
    EXPECT_TRUE(ascending.back().ends_with("\t-\n"));
}

TEST(CliSearchProgramDataFile, DefaultsToTheDataFileBesideTheProgram)
{
    // The program is copied into a folder with a data file next to it and started without --data.
    // The working directory is not changed, so the file can only be found by the place of the
    // program. The data is the compressed fixture, which shows that the default file may be
    // compressed too.
    const fs::path folder = testFolder() / "installed";
    fs::create_directories(folder);
    fs::copy_file(kProgram, folder / "kumoroku-search", fs::copy_options::overwrite_existing);
    fs::copy_file(kFixtures / "small-szdd.dat", folder / "kumoroku.dat",
        fs::copy_options::overwrite_existing);
    const Outcome outcome = run({}, folder / "kumoroku-search");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, readBytes(kFixtures / "small.expected.tsv"));
}

// All threads give, in every machine format, what the one-thread search
// through the working copy gives: rows, estimates, order, count and status.
TEST(CliSearchProgramDataFile, ThreadsChangeNothingInTheOutput)
{
    const fs::path data = testFolder() / "generated.dat";
    const std::string generate
        = shellQuoted((fs::path(KUMOROKU_BIN_DIR) / "kumoroku-datagen").string())
        + " --records 20000 --out " + shellQuoted(data.string());
    ASSERT_EQ(std::system(generate.c_str()), 0);
    for (const char* format : { "tsv", "csv", "json" }) {
        // The type is spelled out in the first entry because the compiler takes the element type
        // of the list from it; the bare braces that follow could not supply one. The entries mix
        // filters, estimates, totals and sorting, so that both rows passed straight through and
        // rows that must be collected and ordered first are compared.
        for (const std::vector<std::string>& criteria : { std::vector<std::string> {},
                 { "--area", "03", "--plans", "fixed", "--max-monthly", "2000" },
                 { "--nationwide", "include", "--speeds", "64,128" }, { "--hours", "40" },
                 { "--area", "03", "--plans", "fixed,metered", "--hours", "0" },
                 { "--hours", "744", "--sort", "estimate:desc" }, { "--sort", "MonthlyFeeText" },
                 { "--area", "03", "--nationwide", "include", "--hours", "40", "--phone" },
                 { "--hours", "40", "--night-flat", "1800", "--sort", "total:desc" } }) {
            std::vector<std::string> arguments { "--data", data.string(), "--format", format };
            arguments.insert(arguments.end(), criteria.begin(), criteria.end());
            std::vector<std::string> one = arguments;
            one.insert(one.end(), { "--threads", "1" });
            // The one-thread run is the reference for this format and these criteria. If it
            // failed, the comparisons below would mean nothing, hence ASSERT.
            const Outcome want = run(one);
            ASSERT_EQ(want.status, 0) << want.err;
            for (const char* threads : { "2", "7" }) {
                std::vector<std::string> many = arguments;
                many.insert(many.end(), { "--threads", threads });
                // The engine's own chunks, and tiny ones that put a border at
                // every line (64 bytes take seconds a run: once).
                for (const std::string_view chunk :
                    { "", "KUMOROKU_TEST_CHUNK_BYTES=64 ", "KUMOROKU_TEST_CHUNK_BYTES=4096 " }) {
                    // With 64-byte chunks only the plain TSV search is run, once for each thread
                    // count. The comparison goes through string_view because == on two char
                    // pointers would compare addresses, not text.
                    if (chunk.ends_with("=64 ")
                        && (!criteria.empty() || format != std::string_view("tsv")))
                        continue;
                    const Outcome got = run(many, kProgram, std::string(chunk));
                    EXPECT_EQ(got.status, 0) << format << " " << threads << " " << chunk;
                    // EXPECT_TRUE on the comparison, not EXPECT_EQ: a mismatch would otherwise
                    // print two outputs of thousands of rows.
                    EXPECT_TRUE(got.out == want.out)
                        << format << ", " << threads << " threads, " << chunk;
                    EXPECT_EQ(got.err, want.err);
                }
            }
            // Without --threads the program chooses the number itself; the output must still be
            // the same.
            EXPECT_TRUE(run(arguments).out == want.out) << format << ", all threads";
        }
    }
    EXPECT_FALSE(leftFiles());
}

TEST(CliSearchProgramDataFile, ReportsWhyTheDataFileCannotBeUsed)
{
    // Cutting the compressed fixture in half leaves a file that begins properly and then ends too
    // early, so the error can only appear while it is being unpacked.
    const fs::path damaged = testFolder() / "damaged.dat";
    {
        const std::string whole = readBytes(kFixtures / "small-szdd.dat");
        std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    // Sparse: 2 GiB that take no room on the disk.
    const fs::path huge = testFolder() / "2GiB.dat";
    std::ofstream(huge, std::ios::binary) << readBytes(kFixtures / "small.dat");
    // 2 << 30 is 2147483648 bytes, exactly 2 GiB and so the smallest size the message "2 GiB or
    // more" covers.
    fs::resize_file(huge, std::uintmax_t { 2 } << 30);
    const std::string message = kumoroku::text::toUtf8(kumoroku::kMissingDataFileMessage) + "\n";
    // The first two cases differ in what is absent, the file or its folder, and the program must
    // tell them apart. Each run prints the general message on one line and the path with its
    // reason on the next.
    const struct
    {
        fs::path data;
        const char* reason;
    } cases[] = {
        { testFolder() / "absent.dat", "not found" },
        { testFolder() / "no-such-folder" / "kumoroku.dat", "folder not found" },
        { damaged, "damaged" },
        { huge, "too large (2 GiB or more)" },
    };
    // The working copy's search and the streaming search say the same, but
    // for the size: only a working copy has a bound.
    for (const char* threads : { "1", "3" }) {
        for (const auto& c : cases) {
            if (c.data == huge && threads != std::string_view("1"))
                continue;
            const Outcome outcome = run({ "--data", c.data.string(), "--threads", threads });
            EXPECT_EQ(outcome.status, 1) << c.reason;
            EXPECT_EQ(outcome.out, "") << c.reason;
            EXPECT_EQ(outcome.err,
                message + "kumoroku-search: " + c.data.string() + ": " + c.reason + "\n")
                << threads << " threads";
            EXPECT_FALSE(leftFiles()) << c.reason;
        }
    }
}

// Past a file size limit the copy fails as a failed write, with its reason,
// instead of the process dying of the signal and leaving its partial copy.
// One thread: only that search writes a working copy.
TEST(CliSearchProgramDataFile, FileSizeLimitFailsTheCopyAndLeavesNothing)
{
    const fs::path big = testFolder() / "big.dat";
    {
        const std::string records = readBytes(kFixtures / "small.dat") + "\r\n";
        // The stream is closed at the end of the block, so the file is complete on disk before the
        // search starts. The line end added to the records keeps the last record of one repetition
        // apart from the first of the next.
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            out << records;
    }
    // 64 blocks: well below the 700 KB the copy needs, also in 512-byte blocks.
    const Outcome outcome
        = run({ "--data", big.string(), "--threads", "1" }, kProgram, "ulimit -f 64; ");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(
        outcome.err.find(": working copy could not be written (disk full?)\n"), std::string::npos)
        << outcome.err;
    EXPECT_FALSE(leftFiles());
}

// Rows that could not be written leave the count unsaid, on either engine and
// in every format: there is no list on standard output that it could count.
TEST(CliSearchProgramDataFile, SaysNoCountWhenTheRowsCouldNotBeWritten)
{
    // Each write to /dev/full fails as if the disk were full. The error text is compared whole, so
    // a count line before or after it would fail the test.
    for (const char* threads : { "1", "2" }) {
        for (const char* format : { "tsv", "csv", "json", "table" }) {
            const Outcome outcome = run({ "--data", (kFixtures / "small.dat").string(), "--format",
                                            format, "--threads", threads },
                kProgram, {}, "/dev/full");
            EXPECT_EQ(outcome.status, 1) << format << ", " << threads << " threads";
            EXPECT_EQ(
                outcome.err, "kumoroku-search: the rows could not be written to standard output\n")
                << format << ", " << threads << " threads";
        }
    }
    EXPECT_FALSE(leftFiles());
}

// A line far longer than any record is skipped and counted, one of blanks
// too; the records around it are listed as usual, on one thread or many.
TEST(CliSearchProgramDataFile, SaysHowManyOverlongLinesItSkipped)
{
    // The long lines have one byte more than the bound, the shortest length that must be skipped.
    // The expected message spells the bound out as 4194304, which is 4 × 1024 × 1024.
    constexpr std::size_t bound = kumoroku::IspRecordReader::kMaxLineBytes;
    const fs::path one = testFolder() / "overlong.dat";
    const fs::path two = testFolder() / "overlong-blank.dat";
    {
        const std::string records = readBytes(kFixtures / "small.dat");
        std::ofstream(one, std::ios::binary) << records << "\r\n"
                                             << std::string(bound + 1, 'x') << "\r\n";
        // The overlong lines stand at the two ends of the file: one of blanks at the start, ended
        // by a bare '\n', and one at the very end with no line end at all. Both must be counted,
        // which also tests the plural "2 lines".
        std::ofstream(two, std::ios::binary) << std::string(bound + 1,
            ' ') << "\n" << records << "\r\n" << std::string(bound + 1, 'x');
    }
    // The search of the untouched fixture gives the rows and the count. A skipped line adds its
    // notice after that count and leaves the status at 0.
    const Outcome plain = run({ "--data", (kFixtures / "small.dat").string() });
    for (const char* threads : { "1", "3" }) {
        for (const auto& [data, skipped] : { std::pair { one, "1 line" }, { two, "2 lines" } }) {
            const Outcome outcome = run({ "--data", data.string(), "--threads", threads });
            EXPECT_EQ(outcome.status, 0);
            EXPECT_EQ(outcome.out, plain.out) << threads << " threads";
            EXPECT_EQ(outcome.err,
                plain.err + "kumoroku-search: " + data.string() + ": skipped " + skipped
                    + " longer than any record (over 4194304 bytes)\n");
        }
    }
    EXPECT_FALSE(leftFiles());
}

// Controls in the data reach no output raw, in any format or path: only the
// TABs and line ends each format needs itself.
TEST(CliSearchProgramFormats, NoFormatPrintsARawControl)
{
    const fs::path data = testFolder() / "controls.dat";
    using namespace std::string_literals;
    // The s suffix makes the joined literals a std::string of their full length. As a plain char
    // pointer the text would end at the \0 in the remarks, and the NUL and what follows it would
    // never reach the file.
    std::ofstream(data, std::ios::binary)
        << "Esc\x1B]0;PWN\x07Net,http://a.example/\x1B[2J,0,1,1000,1,,,0,33600,64,5,1,0,,1,1,"
           "03_045_,0,nul\0del\x7F\x1B[31m\r\n"s;
    for (const char* format : { "tsv", "csv", "json", "table" }) {
        for (const char* threads : { "1", "3" }) {
            const Outcome outcome = run({ "--data", data.string(), "--format", format, "--threads",
                threads, "--hours", "10" });
            EXPECT_EQ(outcome.status, 0);
            // Shows that the record was listed at all; on empty output the loop over the bytes
            // would pass without testing anything.
            EXPECT_NE(outcome.out.find("Esc"), std::string::npos) << format;
            for (const char c : outcome.out) {
                // Bytes of Japanese text are 0x80 and above and are negative where char is signed,
                // so without the cast they would fail the >= 0x20 check.
                const auto byte = static_cast<unsigned char>(c);
                EXPECT_TRUE((byte >= 0x20 && byte != 0x7F) || c == '\t' || c == '\n' || c == '\r')
                    << format << " " << threads << " threads: byte " << static_cast<int>(byte);
            }
        }
    }
    EXPECT_FALSE(leftFiles());
}

// The streaming search holds a ring of chunks, not the file: 512 MiB stream
// through under a 256 MiB address-space limit. Below what even the ring
// needs, it says so and fails, instead of aborting.
TEST(CliSearchProgramDataFile, StreamsAFileLargerThanItsMemoryAndFailsCleanlyWithout)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the cap";
#else
    // Sparse: nothing on disk, and one line of NUL bytes over the bound.
    const fs::path data = testFolder() / "huge.dat";
    {
        std::ofstream(data, std::ios::binary) << readBytes(kFixtures / "small.dat") << "\n";
    }
    // 1 << 29 is 512 MiB. The space after the records reads as NUL bytes without a line end, so it
    // forms a single line over the bound, and exactly one skipped line is reported.
    fs::resize_file(data, std::uintmax_t { 1 } << 29);
    const Outcome want = run({ "--data", (kFixtures / "small.dat").string(), "--threads", "1" });
    // ulimit -v counts in units of 1024 bytes: 262144 is 256 MiB, half the size of the file. The
    // rows must equal those of the small fixture alone.
    const Outcome streamed
        = run({ "--data", data.string(), "--threads", "2" }, kProgram, "ulimit -v 262144; ");
    EXPECT_EQ(streamed.status, 0) << streamed.err;
    EXPECT_EQ(streamed.out, want.out);
    EXPECT_EQ(streamed.err,
        want.err + "kumoroku-search: " + data.string()
            + ": skipped 1 line longer than any record (over 4194304 bytes)\n");

    // 30000 units are a little over 29 MiB. The failure is reported in the form used for an
    // unusable data file: status 1, no rows, the general message and then the path with its
    // reason.
    const Outcome outcome
        = run({ "--data", data.string(), "--threads", "2" }, kProgram, "ulimit -v 30000; ");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
        kumoroku::text::toUtf8(kumoroku::kMissingDataFileMessage)
            + "\nkumoroku-search: " + data.string() + ": out of memory\n");
    fs::remove(data);
    EXPECT_FALSE(leftFiles());
#endif
}

// Many searches of one user at once share one working-copy path; each must
// still read a whole copy of its own, never an empty or foreign one.
TEST(CliSearchProgramDataFile, HundredsOfSearchesAtOnceEachListEveryRow)
{
    // The processes are forked directly because run waits for each search to end and uses the same
    // two output files every time. Here each search writes to a file named after its index.
    constexpr int kSearches = 400;
    const fs::path data = kFixtures / "small.dat";
    const fs::path outputs = testFolder() / "outputs";
    fs::remove_all(outputs);
    fs::create_directories(outputs);
    fs::create_directories(tempFolder());
    // Not const, since putenv takes a char*. It also keeps the pointer instead of copying the
    // text, so the string must live until the exec.
    std::string tmp = "TMPDIR=" + tempFolder().string() + "/";
    std::vector<pid_t> children;
    for (int i = 0; i < kSearches; ++i) {
        const std::string out = (outputs / std::to_string(i)).string();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // Both streams go to one open file and share its position, so the rows and the count
            // line follow each other without overwriting. If the exec fails, _exit ends the child
            // at once with 127, so that it does not carry on as a second copy of the test.
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, STDOUT_FILENO);
            ::dup2(fd, STDERR_FILENO);
            ::unsetenv("XDG_RUNTIME_DIR");
            ::putenv(tmp.data());
            ::execl(kProgram.c_str(), kProgram.c_str(), "--data", data.c_str(), "--format", "tsv",
                static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    std::vector<int> statuses;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child killed by a signal is recorded as 128 plus the signal number, as a shell would
        // report it, so it cannot be mistaken for a success.
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    std::string expected;
    for (const std::string& row : kAllRows)
        expected += row;
    expected += statusLine(3);
    int wrong = 0;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const std::string got = readBytes(outputs / std::to_string(i));
        // The && comes first, so wrong only goes up for a search that failed, and only the first
        // of these prints its output. The total is checked after the loop.
        if ((statuses[i] != 0 || got != expected) && wrong++ == 0)
            ADD_FAILURE() << "search " << i << ", status " << statuses[i] << ":\n" << got;
    }
    EXPECT_EQ(wrong, 0) << "of " << kSearches << " searches";
    EXPECT_FALSE(leftFiles());
}

// A reader that leaves early (| head) ends the search; the working copy is
// still deleted, and the status is that of a broken pipe.
TEST(CliSearchProgramDataFile, StopsAndCleansUpWhenTheReaderLeaves)
{
    const fs::path big = testFolder() / "big.dat";
    {
        const std::string records = readBytes(kFixtures / "small.dat") + "\r\n";
        std::ofstream out(big, std::ios::binary);
        // 20000 repetitions give far more output than a pipe can hold, so the search is still
        // writing when head closes its end.
        for (int i = 0; i < 20000; ++i)
            out << records;
    }
    fs::create_directories(tempFolder());
    // On one thread the search goes through a working copy; on more it does not.
    for (const char* threads : { "1", "2" }) {
        // PIPESTATUS is a bash feature, so bash is called by name; it gives the status of the
        // search instead of that of head. The paths are quoted once for the bash script, and the
        // whole script again for the shell that system starts. TMPDIR has no trailing slash here,
        // unlike in run.
        const std::string command
            = "env -u XDG_RUNTIME_DIR TMPDIR=" + shellQuoted(tempFolder().string()) + " bash -c "
            + shellQuoted(shellQuoted(kProgram.string()) + " --threads " + threads + " --data "
                + shellQuoted(big.string())
                + " 2>/dev/null | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}");
        const int status = std::system(command.c_str());
        // SIGPIPE is 13 on Linux, so the expected status is 141.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + SIGPIPE) << threads;
        EXPECT_FALSE(leftFiles()) << threads;
    }
}

// Ctrl+C stops the search as the window's stop button does: the working copy
// is deleted, and the program then ends by the signal. The reader holds off,
// so the search is still writing its rows when the signal comes.
TEST(CliSearchProgramDataFile, StopsAndCleansUpOnInterrupt)
{
    const fs::path big = testFolder() / "interrupted.dat";
    {
        const std::string records = readBytes(kFixtures / "small.dat") + "\r\n";
        std::ofstream out(big, std::ios::binary);
        for (int i = 0; i < 20000; ++i)
            out << records;
    }
    fs::create_directories(tempFolder());
    const fs::path err = testFolder() / "interrupted.err";
    for (const char* threads : { "1", "2" }) {
        // The reader sleeps 1.5 seconds and the signal comes after 0.5, when the full pipe is
        // holding the search up. $! is the search's process, and wait passes its status on as
        // bash's own. A script's bash starts background commands with SIGINT ignored, so the
        // expected 130 also requires the program to set up its own handling of the signal.
        const std::string command
            = "env -u XDG_RUNTIME_DIR TMPDIR=" + shellQuoted(tempFolder().string()) + " bash -c "
            + shellQuoted(shellQuoted(kProgram.string()) + " --threads " + threads + " --data "
                + shellQuoted(big.string()) + " 2>" + shellQuoted(err.string())
                + " > >(sleep 1.5; cat >/dev/null) & pid=$!; sleep 0.5;"
                  " kill -INT $pid; wait $pid");
        const int status = std::system(command.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 128 + SIGINT) << threads;
        EXPECT_FALSE(leftFiles()) << threads;
        // A stopped search lists only part of the data: no count of it.
        EXPECT_FALSE(saysACount(readBytes(err))) << threads << ": " << readBytes(err);
    }
}

// Whatever comes from outside (an argument, a file name) is shown escaped in
// the messages: no control, no bidirectional override reaches the terminal.
TEST(CliSearchProgramUsage, MessagesEscapeWhatTheyEcho)
{
    const struct
    {
        std::vector<std::string> arguments;
        const char* shown;
    } cases[] = {
        { { "--data", "x\x1B]0;PWN\a" }, "kumoroku-search: x\\x1B]0;PWN\\x07: not found\n" },
        { { "--data", "report\u202Evsc.dat", "--threads", "1" },
            "kumoroku-search: report\\u202Evsc.dat: not found\n" },
        { { "--sort", "\x1B[2J" }, "kumoroku-search: invalid value '\\x1B[2J' for --sort" },
        { { "--\x1B[2J" }, "kumoroku-search: unknown option '--\\x1B[2J'\n" },
        { { "--", "\x9B" }, "kumoroku-search: unexpected argument '\\x9B'\n" },
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        // Searched for, not compared whole, because other lines may stand around it, such as the
        // general message before a missing file.
        EXPECT_NE(outcome.err.find(c.shown), std::string::npos) << outcome.err;
        for (const char byte : outcome.err)
            EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << outcome.err;
        EXPECT_EQ(outcome.err.find("\u202E"), std::string::npos) << outcome.err;
    }
}

// A usage error is two lines, as the GNU tools write it, not the whole help.
TEST(CliSearchProgramUsage, ExitsWithTwoAndTwoLinesOnAUsageError)
{
    // The last case shows that "--" ends the options: --help after it is an unexpected argument
    // and prints no help.
    const struct
    {
        std::vector<std::string> arguments;
        const char* error;
    } cases[] = {
        { { "--bogus" }, "unknown option '--bogus'" },
        { { "--nationwide", "sometimes" },
            "invalid value 'sometimes' for --nationwide (expected ignore|include|only)" },
        { { "--format=xml" }, "invalid value 'xml' for --format (expected table|tsv|csv|json)" },
        { { "extra" }, "unexpected argument 'extra'" },
        { { "--", "--help" }, "unexpected argument '--help'" },
    };
    for (const auto& c : cases) {
        const Outcome outcome = run(c.arguments);
        EXPECT_EQ(outcome.status, 2) << c.error;
        EXPECT_EQ(outcome.out, "");
        // The comparison is exact, so the help text or any further line on standard error would
        // fail it.
        EXPECT_EQ(outcome.err,
            "kumoroku-search: " + std::string(c.error)
                + "\nTry 'kumoroku-search --help' for more information.\n");
    }

    // Help that was asked for is a success: it goes to standard output with status 0, unlike the
    // hint after a usage error.
    for (const char* option : { "--help", "-h" }) {
        const Outcome help = run({ option });
        EXPECT_EQ(help.status, 0);
        EXPECT_TRUE(help.out.starts_with("Usage: kumoroku-search")) << help.out;
    }
    const Outcome version = run({ "--version" });
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(version.out.starts_with("kumoroku-search ")) << version.out;
}

} // namespace
