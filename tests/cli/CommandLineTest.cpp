/*
 * Checks parseCommandLine() from argument list to ParseResult: the criteria controls it fills in,
 * the action, format, sort order and call charges it picks, and the exact wording of many errors.
 * Two parameterised suites run tables of cases, one comparing controls with changed start values
 * and one covering option syntax; the plain tests loop over accepted and rejected values. The last
 * two tests read the shell completion script and the help file from the source tree, so that these
 * stay in step with the parser's options, column names and defaults.
 */
#include "cli/CommandLine.h"

#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kumoroku::cli {
namespace {

// The views point into the given strings and copy nothing, so the vector must live until parsing
// is done. A temporary list inside the call expression does, but it is gone by the next statement,
// where tests still read the result.
std::vector<std::string_view> views(const std::vector<std::string>& arguments)
{
    return { arguments.begin(), arguments.end() };
}

// Compares field by field so that a failure names the control that differs. A control missing from
// this list goes unchecked by the table below; Calls is one, and TakesTheTelephoneCharges covers
// it.
void expectSameControls(const CriteriaControls& actual, const CriteriaControls& expected)
{
    EXPECT_EQ(actual.Place1, expected.Place1);
    EXPECT_EQ(actual.FormMoney1, expected.FormMoney1);
    EXPECT_EQ(actual.FormMoney2, expected.FormMoney2);
    EXPECT_EQ(actual.FormFirst, expected.FormFirst);
    EXPECT_EQ(actual.FormHour, expected.FormHour);
    EXPECT_EQ(actual.FormHome, expected.FormHome);
    EXPECT_EQ(actual.FormKotei, expected.FormKotei);
    EXPECT_EQ(actual.FormJuko, expected.FormJuko);
    EXPECT_EQ(actual.FormJuryo, expected.FormJuryo);
    EXPECT_EQ(actual.FormShiharai, expected.FormShiharai);
    EXPECT_EQ(actual.Piafs, expected.Piafs);
    EXPECT_EQ(actual.Modem, expected.Modem);
    EXPECT_EQ(actual.FormPlace2, expected.FormPlace2);
    EXPECT_EQ(actual.FormCgi, expected.FormCgi);
    EXPECT_EQ(actual.EstimateHoursText, expected.EstimateHoursText);
}

// One command line and what it changes. The expectation starts from default CriteriaControls, so a
// case states just the differences, and an option that also disturbs another listed control fails.
struct ControlsCase
{
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(CriteriaControls&)> change; // applied to the start values
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ControlsCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineControls : public testing::TestWithParam<ControlsCase>
{
};

TEST_P(CommandLineControls, SetsTheControlsAsTheWindowWouldHoldThem)
{
    const ControlsCase& c = GetParam();
    const ParseResult result = parseCommandLine(views(c.arguments));
    // Stops here on a parse error, as the controls of a failed parse would only add misleading
    // differences.
    ASSERT_EQ(result.error, "");
    CriteriaControls expected;
    c.change(expected);
    expectSameControls(result.commandLine.controls, expected);
    EXPECT_EQ(result.commandLine.action, CommandLine::Action::Search);
}

// Text criteria are expected exactly as typed, blanks and non-numbers included, while list options
// clear the controls of the items left out: "metered,fixed" sets FormJuko to 0 whatever the order,
// and an empty list clears the whole group.
INSTANTIATE_TEST_SUITE_P(Cli, CommandLineControls,
    testing::Values(ControlsCase { "NoArgumentsGiveTheStartValues", {}, [](CriteriaControls&) {} },
        ControlsCase { "AreaKeepsLeadingBlank", { "--area", " 03" },
            [](CriteriaControls& c) { c.Place1 = u" 03"; } },
        ControlsCase { "AreaFullWidthFromUtf8", { "--area=０３" },
            [](CriteriaControls& c) { c.Place1 = u"０３"; } },
        ControlsCase { "LaterOptionWins", { "--area", "03", "--area", "045" },
            [](CriteriaControls& c) { c.Place1 = u"045"; } },
        ControlsCase { "TextsPassedUnread",
            { "--min-monthly", "-200", "--max-monthly", "abc", "--max-join", "", "--min-hours",
                "1500.5", "--min-homepage=  " },
            [](CriteriaControls& c) {
                // None of these texts is a parse error, not even "abc" or a negative amount.
                // Contrast --hours, whose value is checked while parsing.
                c.FormMoney1 = u"-200";
                c.FormMoney2 = u"abc";
                c.FormFirst = u"";
                c.FormHour = u"1500.5";
                c.FormHome = u"  ";
            } },
        ControlsCase { "NationwideOnly", { "--nationwide", "only" },
            [](CriteriaControls& c) {
                // The three flags act as one choice, so exactly one is set: the third for "only",
                // the second for "include".
                c.FormPlace2 = { false, false, true };
            } },
        ControlsCase { "NationwideInclude", { "--nationwide=include" },
            [](CriteriaControls& c) {
                c.FormPlace2 = { false, true, false };
            } },
        ControlsCase { "CgiNotAllowed", { "--cgi", "not-allowed" },
            [](CriteriaControls& c) {
                c.FormCgi = { false, false, true };
            } },
        ControlsCase { "PlansSubsetInAnyOrder", { "--plans", "metered,fixed" },
            [](CriteriaControls& c) { c.FormJuko = 0; } },
        ControlsCase { "PlansNone", { "--plans", "" },
            [](CriteriaControls& c) { c.FormKotei = c.FormJuko = c.FormJuryo = 0; } },
        ControlsCase { "SpeedsIsdnOnly", { "--speeds", "64,128" },
            [](CriteriaControls& c) {
                // Seven flags in the order of the list in the --speeds error message: 28800,
                // 33600, 56000, 38.4, 57.6, 64, 128. Naming 64 and 128 leaves just the last two
                // set.
                c.Modem = { 0, 0, 0, 0, 0, 1, 1 };
            } },
        ControlsCase { "SpeedsNone", { "--speeds=" }, [](CriteriaControls& c) { c.Modem = {}; } },
        ControlsCase { "HoursFullWidthFromUtf8", { "--hours=４０" },
            [](CriteriaControls& c) { c.EstimateHoursText = u"４０"; } },
        ControlsCase { "Flags", { "--hide-annual", "--piafs" },
            [](CriteriaControls& c) {
                c.FormShiharai = 1;
                c.Piafs = 1;
            } }),
    [](const testing::TestParamInfo<ControlsCase>& testCase) { return testCase.param.name; });

// A data file name may begin with a dash, because the argument after --data is taken as its value.
// Options not given stay unset rather than holding a default, so a caller can tell the two apart.
// The thread counts 1 and 1024 are the accepted limits; RejectsWhatItDoesNotKnow tries 0 and 1025.
TEST(CliCommandLine, TakesFormatDataAndActions)
{
    const ParseResult json = parseCommandLine(views({ "--format", "json", "--data", "-x.dat" }));
    ASSERT_EQ(json.error, "");
    EXPECT_EQ(json.commandLine.format, OutputFormat::Json);
    EXPECT_EQ(json.commandLine.dataFile, "-x.dat");

    const ParseResult none = parseCommandLine({});
    EXPECT_FALSE(none.commandLine.format.has_value());
    EXPECT_FALSE(none.commandLine.dataFile.has_value());
    EXPECT_FALSE(none.commandLine.threads.has_value());
    EXPECT_EQ(parseCommandLine(views({ "--threads=1" })).commandLine.threads, 1U);
    EXPECT_EQ(parseCommandLine(views({ "--threads", "1024" })).commandLine.threads, 1024U);

    EXPECT_EQ(parseCommandLine(views({ "--help" })).commandLine.action, CommandLine::Action::Help);
    EXPECT_EQ(
        parseCommandLine(views({ "--version" })).commandLine.action, CommandLine::Action::Version);
}

// One command line with either the exact error or a predicate on the parsed result.
struct ConventionCase
{
    const char* name;
    std::vector<std::string> arguments;
    const char* error; // "" when understood
    // Accepts anything by default, so that cases expecting an error can leave it out.
    std::function<bool(const CommandLine&)> holds = [](const CommandLine&) { return true; };
};

void PrintTo(const ConventionCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineConventions : public testing::TestWithParam<ConventionCase>
{
};

// The GNU conventions that scripts and people expect of a command line.
TEST_P(CommandLineConventions, FollowTheGnuTools)
{
    const ConventionCase& c = GetParam();
    const ParseResult result = parseCommandLine(views(c.arguments));
    EXPECT_EQ(result.error, c.error);
    // The predicate is run on a successful parse alone, since a failed one promises nothing about
    // the command line.
    if (result.error.empty()) {
        EXPECT_TRUE(c.holds(result.commandLine));
    }
}

const auto isHelp
    = [](const CommandLine& line) { return line.action == CommandLine::Action::Help; };

// A long option may be shortened while it fits a single name: "--he" can only be --help, but "--h"
// also begins --hours and --hide-annual and is ambiguous. Error texts quote the argument as typed,
// so "--bogus=1" keeps its value.
INSTANTIATE_TEST_SUITE_P(Cli, CommandLineConventions,
    testing::Values(ConventionCase { "ShortHelp", { "-h" }, "", isHelp },
        ConventionCase { "LongHelp", { "--area", "03", "--help" }, "", isHelp },
        ConventionCase { "UnambiguousAbbreviation", { "--he", "--form=csv" }, "",
            [](const CommandLine& line) {
                return line.action == CommandLine::Action::Help && line.format == OutputFormat::Csv;
            } },
        ConventionCase { "EqualsGivesTheValue", { "--area=-5" }, "",
            [](const CommandLine& line) { return line.controls.Place1 == u"-5"; } },
        ConventionCase { "NextArgumentGivesTheValue", { "--area", "-5" }, "",
            [](const CommandLine& line) { return line.controls.Place1 == u"-5"; } },
        ConventionCase { "EqualsWithNothingIsEmpty", { "--area=", "--max-join", "" }, "",
            [](const CommandLine& line) {
                return line.controls.Place1.empty() && line.controls.FormFirst.empty();
            } },
        ConventionCase { "ValueLikeAnOptionIsAValue", { "--data", "--help" }, "",
            [](const CommandLine& line) {
                // An option that needs a value takes the next argument whatever it looks like, so
                // --help becomes a file name here and the action stays Search.
                return line.action == CommandLine::Action::Search && line.dataFile == "--help";
            } },
        ConventionCase { "DoubleDashEndsTheOptions", { "--area", "03", "--" }, "",
            [](const CommandLine& line) { return line.controls.Place1 == u"03"; } },
        ConventionCase { "NothingAfterDoubleDashIsAnOption", { "--", "--help" },
            "unexpected argument '--help'" },
        ConventionCase { "Operand", { "kumoroku.dat" }, "unexpected argument 'kumoroku.dat'" },
        ConventionCase { "UnknownLong", { "--bogus" }, "unknown option '--bogus'" },
        ConventionCase { "UnknownLongWithValue", { "--bogus=1" }, "unknown option '--bogus=1'" },
        ConventionCase { "UnknownShort", { "-a" }, "unknown option '-a'" },
        ConventionCase { "Ambiguous", { "--h" }, "ambiguous option '--h'" },
        ConventionCase { "MissingValue", { "--area" }, "option --area needs a value" },
        ConventionCase { "ValueForAFlag", { "--piafs=1" }, "option --piafs takes no value" }),
    [](const testing::TestParamInfo<ConventionCase>& testCase) { return testCase.param.name; });

// Column numbers count from 1 on the command line and from 0 in the result: "1" gives column 0,
// and "17" gives kEstimateColumn. Names match without regard to case, and the direction is
// ascending unless ":desc" follows. The hours are passed with each value because sorting by the
// estimate is refused without them.
TEST(CliCommandLine, SortsByColumnNameAliasOrNumber)
{
    EXPECT_FALSE(parseCommandLine({}).commandLine.sort.has_value());
    const struct
    {
        const char* value;
        int column;
        bool descending;
    } cases[] = {
        { "estimate", kEstimateColumn, false },
        { "Estimate:DESC", kEstimateColumn, true },
        { "monthlyestimate:asc", kEstimateColumn, false },
        { "17", kEstimateColumn, false },
        { "MonthlyFeeText", 3, false },
        { "joinfeetext:desc", 1, true },
        { "1:desc", 0, true },
        { "URL", 15, false },
    };
    for (const auto& c : cases) {
        // The order of --hours and --sort does not matter.
        const ParseResult result = parseCommandLine(views({ "--sort", c.value, "--hours", "40" }));
        // Asserted before the sort is dereferenced, as it is empty when parsing failed.
        ASSERT_EQ(result.error, "") << c.value;
        ASSERT_TRUE(result.commandLine.sort.has_value()) << c.value;
        EXPECT_EQ(result.commandLine.sort->column, c.column) << c.value;
        EXPECT_EQ(result.commandLine.sort->descending, c.descending) << c.value;
    }
}

// The upper limit of 744 is 31 days of 24 hours and is itself allowed, while 744.5 is not. Blanks
// around a number are accepted, but blanks alone are not, and neither are signs, exponents or
// units as in "-1", "1e2" and "40h".
TEST(CliCommandLine, RejectsHoursThatAreNoHoursOfAMonth)
{
    for (const char* hours :
        { "", " ", "745", "744.5", "-1", "1e2", "40h", "forty", "99999999999" }) {
        EXPECT_EQ(parseCommandLine(views({ "--hours", hours })).error,
            "invalid value '" + std::string(hours)
                + "' for --hours (expected hours from 0 to 744, a fraction allowed: 1.5 is 90 "
                  "minutes)");
    }
    for (const char* hours : { "0", "744", " 40 ", "1.5", "4.5" })
        EXPECT_EQ(parseCommandLine(views({ "--hours", hours })).error, "") << hours;
}

// Numbers run from 1 to 18, so 0 and 19 are refused as invalid values. 17 and 18 are valid columns
// but depend on other options, hence their own messages. For invalid values just the start of the
// message is compared, leaving its explanation free to change.
TEST(CliCommandLine, RejectsSortsItCannotDo)
{
    for (const char* sort : { "", "0", "19", "-1", "1.5", "bogus", "name:up", "name:", ":desc" }) {
        const std::string error = parseCommandLine(views({ "--sort", sort })).error;
        EXPECT_TRUE(error.starts_with("invalid value '" + std::string(sort) + "' for --sort"))
            << error;
    }
    // The estimate column is there only with hours.
    for (const char* sort : { "estimate", "MonthlyEstimate:desc", "17" })
        EXPECT_EQ(parseCommandLine(views({ "--sort", sort })).error,
            "sorting by the estimate needs --hours")
            << sort;
    // The total only with the telephone charges.
    for (const char* sort : { "total", "TotalWithCalls:desc", "18" })
        EXPECT_EQ(parseCommandLine(views({ "--sort", sort, "--hours", "40" })).error,
            "sorting by the total needs --phone")
            << sort;
}

// The total needs both --hours and --phone; with them its short name, its long name and its number
// all lead to kTotalColumn.
TEST(CliCommandLine, SortsByTheTotal)
{
    for (const char* sort : { "total", "TOTAL:desc", "totalwithcalls", "18" }) {
        const ParseResult result
            = parseCommandLine(views({ "--sort", sort, "--hours", "40", "--phone" }));
        ASSERT_EQ(result.error, "") << sort;
        EXPECT_EQ(result.commandLine.sort->column, kTotalColumn) << sort;
    }
}

// The telephone charges: the defaults with --phone, each option setting its
// input and asking for the total too.
TEST(CliCommandLine, TakesTheTelephoneCharges)
{
    EXPECT_FALSE(parseCommandLine(views({ "--hours", "40" })).commandLine.controls.Calls);
    // Puts --hours in front of the arguments, since the call charges are refused without it, and
    // returns the parsed inputs.
    const auto callsOf = [](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), { "--hours", "40" });
        const ParseResult result = parseCommandLine(views(arguments));
        EXPECT_EQ(result.error, "") << arguments.back();
        // The fallback carries -1 night minutes, which no expectation below has, so missing
        // charges show up as a failed comparison instead of an access to an empty optional.
        return result.commandLine.controls.Calls.value_or(CallChargeInputs { {}, {}, -1 });
    };
    EXPECT_EQ(callsOf({ "--phone" }), CallChargeInputs {});
    EXPECT_EQ(callsOf({ "--call-rate", "20/3" }), (CallChargeInputs { { 20, 3 }, {} }));
    EXPECT_EQ(callsOf({ "--nationwide-rate=10/1" }), (CallChargeInputs { {}, { 10, 1 } }));
    // Night hours are held in minutes: 1.5 hours become 90.
    EXPECT_EQ(callsOf({ "--night-hours", "1.5" }), (CallChargeInputs { {}, {}, 90 }));
    // The flag records that a flat fee was given, apart from its amount, so a fee of 0 in the next
    // check still sets it.
    EXPECT_EQ(callsOf({ "--night-flat", "2000" }), (CallChargeInputs { {}, {}, 0, true, 2000 }));
    EXPECT_EQ(callsOf({ "--night-hours", "40", "--night-flat", "0", "--phone" }),
        (CallChargeInputs { {}, {}, 40 * 60, true, 0 }));

    // The total adds to the estimate, so it needs the hours.
    EXPECT_EQ(parseCommandLine(views({ "--phone" })).error,
        "the telephone charges (--phone and its options) need --hours");
    // An option of the call charges implies --phone, so it needs the hours just the same.
    EXPECT_EQ(parseCommandLine(views({ "--night-flat", "1800" })).error,
        "the telephone charges (--phone and its options) need --hours");
    // The night hours are part of the hours: 10.5 of 10 is an error, whereas 40 of 40 passed
    // above.
    EXPECT_EQ(parseCommandLine(views({ "--hours", "10", "--night-hours", "10.5" })).error,
        "--night-hours 10.5 is more than --hours");
}

// Both sides must be plain digits with a value above 0, with no sign, blank or fraction.
// Full-width digits are refused too, although --hours accepts them, and so is a number as large as
// 99999999999. Both rate options share one rule and one wording, so each value is tried with both.
TEST(CliCommandLine, RejectsRatesThatAreNotYenForMinutes)
{
    for (const char* rate : { "", "10", "10/", "/3", "10/0", "0/3", "-10/3", "10/-3", "+10/3",
             "10/3/1", "10.5/3", " 10/3", "10/3 ", "１０/３", "99999999999/3", "10:3" }) {
        for (const char* option : { "--call-rate", "--nationwide-rate" }) {
            EXPECT_EQ(parseCommandLine(views({ "--hours", "40", option, rate })).error,
                "invalid value '" + std::string(rate) + "' for " + option
                    + " (expected YEN/MIN, both whole numbers above 0, as 10/3 for 10 yen a "
                      "3 minutes)");
        }
    }
    for (const char* fee : { "", "-1", "1800yen", "1.5" })
        EXPECT_EQ(parseCommandLine(views({ "--hours", "40", "--night-flat", fee })).error,
            "invalid value '" + std::string(fee)
                + "' for --night-flat (expected a monthly fee in yen, a whole number)");
    // 745 is beyond the month as well as beyond the 40 hours given, so the check asks for an error
    // without fixing which.
    EXPECT_NE(parseCommandLine(views({ "--hours", "40", "--night-hours", "745" })).error, "");
}

TEST(CliCommandLine, RejectsWhatItDoesNotKnow)
{
    // Choice words are case-sensitive, unlike sort names, so "Any" is refused. An empty item
    // inside or at the end of a list is an error, although a wholly empty list means none.
    const std::vector<std::vector<std::string>> rejected {
        { "--bogus" },
        { "kumoroku.dat" },
        { "-a" },
        { "--area" },
        { "--nationwide", "sometimes" },
        { "--cgi", "Any" },
        { "--format", "xml" },
        { "--plans", "fixed,,metered" },
        { "--plans", "fixed," },
        { "--speeds", "9600" },
        { "--piafs=1" },
        { "--threads", "0" },
        { "--threads", "1025" },
        { "--threads", "-2" },
        { "--threads", "4x" },
        { "--threads=" },
    };
    for (const auto& arguments : rejected) {
        const ParseResult result = parseCommandLine(views(arguments));
        EXPECT_NE(result.error, "") << arguments.front();
    }
    EXPECT_EQ(parseCommandLine(views({ "--speeds", "9600" })).error,
        "invalid value '9600' for --speeds (expected a comma list of "
        "28800,33600,56000,38.4,57.6,64,128)");
}

// Collects the long option names found anywhere in a text, without duplicates. A name ends at the
// first character that is neither a lower-case letter nor a dash, so "--area=03" gives "--area",
// and a bare "--" is not matched because a letter must follow.
std::set<std::string> optionNames(const std::string& text)
{
    static const std::regex option("--[a-z][a-z-]*");
    std::set<std::string> names;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

// The shell completion offers what the program takes and the help text lists:
// every option, and every column that --sort knows by name.
TEST(CliCommandLine, CompletionOffersWhatTheHelpLists)
{
    std::ifstream file(KUMOROKU_SOURCE_DIR "/dist/unix/kumoroku-search.bash-completion");
    ASSERT_TRUE(file);
    const std::string completion { std::istreambuf_iterator<char>(file), {} };

    const std::set<std::string> listed = optionNames(usageText());
    EXPECT_EQ(optionNames(completion), listed);
    // Each name is parsed alone, so complaints such as a missing value are fine here; just an
    // unknown option means that the help lists something the parser lacks.
    for (const std::string& name : listed)
        EXPECT_FALSE(parseCommandLine({ name }).error.starts_with("unknown option")) << name;

    // Relies on the script's layout: the words are taken from the first single-quoted string after
    // the first "--sort)" label. Moving the list or changing its quotes breaks this lookup.
    const std::size_t sortCase = completion.find("--sort)");
    ASSERT_NE(sortCase, std::string::npos);
    const std::size_t wordsStart = completion.find('\'', sortCase) + 1;
    std::istringstream words(
        completion.substr(wordsStart, completion.find('\'', wordsStart) - wordsStart));
    const std::set<std::string> sortWords { std::istream_iterator<std::string>(words), {} };
    // The estimate and the total each have a short and a long name; the other columns come from
    // kColumnNames. Comparing sets ignores order, yet a word missing on either side fails.
    std::set<std::string> sortNames { "estimate", std::string(kEstimateName), "total",
        std::string(kTotalName) };
    for (const std::string_view name : kColumnNames)
        sortNames.emplace(name);
    EXPECT_EQ(sortWords, sortNames);
}

// The help file's topic on the call charge names the column, the options
// and the defaults that the program uses.
TEST(CliCommandLine, HelpFileStatesTheCallChargeDefaults)
{
    std::ifstream file(KUMOROKU_SOURCE_DIR "/resources/kumoroku.hlp");
    ASSERT_TRUE(file);
    const std::string help { std::istreambuf_iterator<char>(file), {} };
    const std::size_t topic = help.find("<h2><a name=\"topic-23\">");
    ASSERT_NE(topic, std::string::npos);
    // Cuts the text at the topic's closing rule, so that a mention in another topic does not
    // count.
    const std::string text = help.substr(topic, help.find("<hr>", topic) - topic);
    // The expected figures come from default-constructed inputs, so changing a default fails here
    // until the help file is updated.
    const CallChargeInputs defaults;
    const auto rate = [](const CallRate& r) {
        // Spells a rate as the help does: 20 yen for 3 minutes becomes "20円/3分".
        return std::to_string(r.yen) + "円/" + std::to_string(r.minutes) + "分";
    };
    for (const std::string& said :
        { text::toUtf8(kTotalHeader), rate(defaults.LocalRate), rate(defaults.NationwideRate),
            std::to_string(defaults.NightFee) + "円", std::string("0000"), std::string("--phone"),
            std::string("--call-rate"), std::string("--nationwide-rate"),
            std::string("--night-hours"), std::string("--night-flat") })
        EXPECT_NE(text.find(said), std::string::npos) << said;
    // The topic must also be reachable through at least one link in the help file.
    EXPECT_NE(help.find("href=\"#topic-23\""), std::string::npos);
}

} // namespace
} // namespace kumoroku::cli
