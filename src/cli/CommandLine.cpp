/*
 * Turns the arguments of kumoroku-search into a ParseResult and builds its help text.
 * platform::parseOptions splits the arguments by the option table, and a switch then carries each
 * value into the CommandLine: search criteria as control states and field texts, the rest as typed
 * members. The helpers in front read names, lists, sort orders and rates and return nullopt for a
 * value they refuse, which the switch turns into a message. The first error ends the loop.
 * Conditions that tie one option to another are tested after the loop, so they hold whatever order
 * the options came in.
 */
#include "cli/CommandLine.h"

#include "platform/DataLocations.h"
#include "platform/OptionParser.h"
#include "platform/text/DisplayText.h"
#include "platform/text/JapaneseText.h"
#include "search/MonthlyEstimate.h"
#include "search/ResultRow.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <string>
#include <utility>

namespace kumoroku::cli {

namespace {

// Far more than any machine has processors; a typo must not start thousands.
constexpr unsigned kMaxThreads = 1024;

// The place of a name is the index of the button it sets in FormPlace2 (through selectedButton),
// so reordering the names changes what they select.
constexpr std::array<std::string_view, 3> kNationwideModes { "ignore", "include", "only" };
// Same rule for FormCgi: "not-allowed" has index 2 and gives { false, false, true }.
constexpr std::array<std::string_view, 3> kCgiModes { "any", "allowed", "not-allowed" };
// parseCommandLine reads the parsed states by position: 0 goes to FormKotei, 1 to FormJuko and 2
// to FormJuryo.
constexpr std::array<std::string_view, 3> kPlanNames { "fixed", "metered-fixed", "metered" };
// In the order of the speed boxes.
constexpr std::array<std::string_view, 7> kSpeedNames {
    "28800",
    "33600",
    "56000",
    "38.4",
    "57.6",
    "64",
    "128",
};

// Position of name in names, or nullopt when it is not there. The match is exact, so "TSV" is not
// "tsv"; names in --sort go through sameName instead, which ignores case.
template<std::size_t N>
std::optional<std::size_t> indexOf(
    const std::array<std::string_view, N>& names, std::string_view name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return std::nullopt;
    // The end was ruled out above, so the difference lies between 0 and N - 1 and the cast to
    // unsigned loses nothing.
    return static_cast<std::size_t>(it - names.begin());
}

// A comma list of names to check states; "" checks none.
template<std::size_t N>
std::optional<std::array<int, N>> parseList(
    const std::array<std::string_view, N>& names, std::string_view list)
{
    // The braces set every state to 0, so a name the list leaves out is unchecked. The callers
    // store the whole result, which makes a list replace the defaults rather than add to them.
    std::array<int, N> states {};
    // Without this return the loop would look up an empty name and refuse the list, and "" could
    // not mean none.
    if (list.empty())
        return states;
    std::size_t start = 0;
    // One name per pass. With the plan names, "fixed,metered" first finds the comma at 5 and sets
    // state 0, then starts at 6, finds no comma, sets state 2 and returns { 1, 0, 1 }. A name
    // given twice sets the same state again.
    while (true) {
        const std::size_t comma = list.find(',', start);
        // For the last name comma is npos, and npos - start is a count beyond the end of the list,
        // which substr cuts to what is left. After a trailing comma start equals the size, which
        // substr accepts; the empty name is then not found and the list is refused.
        const auto index = indexOf(names, list.substr(start, comma - start));
        if (!index)
            return std::nullopt;
        states[*index] = 1;
        if (comma == std::string_view::npos)
            return states;
        start = comma + 1;
    }
}

// Builds the lists of accepted names for the error messages from the same arrays the values are
// matched against, so the two cannot drift apart.
template<std::size_t N>
std::string joined(const std::array<std::string_view, N>& names, std::string_view separator)
{
    std::string text;
    for (std::size_t i = 0; i < N; ++i) {
        if (i != 0)
            text += separator;
        text += names[i];
    }
    return text;
}

// The state of a group of three option buttons with one of them pressed. index must be below 3;
// the callers pass what indexOf found in an array of three names.
std::array<bool, 3> selectedButton(std::size_t index)
{
    std::array<bool, 3> group {};
    group[index] = true;
    return group;
}

// Compares without regard to the case of ASCII letters and independently of the locale; other
// bytes must be identical. Texts of different length are never equal, so a mere beginning of a
// column name does not match.
bool sameName(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, [](char x, char y) {
        const auto lower
            = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// COLUMN[:asc|:desc], COLUMN a column name of the machine-readable output (any
// case), "estimate", or a column number from 1.
std::optional<CommandLine::SortOrder> parseSortOrder(std::string_view value)
{
    CommandLine::SortOrder order;
    // Looks for the last colon, and what follows it has to be a direction: "estimate:desc" splits
    // at 8 into "estimate" and "desc". An empty direction, as in "3:", is neither desc nor asc and
    // refuses the value. Without a colon the order stays ascending, the default of SortOrder.
    if (const std::size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        const std::string_view direction = value.substr(colon + 1);
        if (sameName(direction, "desc"))
            order.descending = true;
        else if (!sameName(direction, "asc"))
            return std::nullopt;
        value = value.substr(0, colon);
    }
    // The estimate and the total each go by two names, the short one and the one used in the JSON
    // output. Neither test checks that the column will exist; parseCommandLine does that once all
    // options are known.
    if (sameName(value, "estimate") || sameName(value, kEstimateName)) {
        order.column = kEstimateColumn;
        return order;
    }
    if (sameName(value, "total") || sameName(value, kTotalName)) {
        order.column = kTotalColumn;
        return order;
    }
    // The index in kColumnNames is the column itself, counted from 0. Names are tried before
    // numbers.
    for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
        if (sameName(value, kColumnNames[i])) {
            order.column = static_cast<int>(i);
            return order;
        }
    }
    int number = 0;
    // from_chars stops at the first character that does not belong to the number and still reports
    // success, so the test below also compares end: "3x" would otherwise count as 3. A number too
    // large for int comes back as an error.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc {} || end != value.data() + value.size() || number < 1
        || number > kTotalColumn + 1)
        return std::nullopt;
    // Users count columns from 1 and SortOrder from 0: 1 becomes column 0, and the highest number
    // allowed, kTotalColumn + 1, becomes kTotalColumn.
    order.column = number - 1;
    return order;
}

// Plain decimal digits, nothing else, within int32.
std::optional<std::int32_t> digitsValue(std::string_view digits)
{
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // from_chars takes a leading minus for a signed type, so the first character is tested as
    // well: "-5" is refused, while "007" gives 7. The test for empty comes before front(), which
    // needs a character. 2147483648 is one too many for int32 and fails through error.
    if (digits.empty() || digits.front() < '0' || digits.front() > '9' || error != std::errc {}
        || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// YEN/MIN, both positive.
std::optional<CallRate> parseCallRate(std::string_view value)
{
    // Splits at the first slash, so "10/3" gives 10 yen and 3 minutes. In "10/3/2" the second part
    // is "3/2", which digitsValue refuses.
    const std::size_t slash = value.find('/');
    if (slash == std::string_view::npos)
        return std::nullopt;
    const auto yen = digitsValue(value.substr(0, slash));
    const auto minutes = digitsValue(value.substr(slash + 1));
    // The order matters: both numbers are known to be there before isUsableRate reads them. That
    // function has the last word on which pairs count as a rate.
    if (!yen || !minutes || !isUsableRate({ *yen, *minutes }))
        return std::nullopt;
    return CallRate { *yen, *minutes };
}

// Builds a message such as: invalid value 'xml' for --format (expected table|tsv|csv|json). The
// value is shown escaped because it comes straight from the command line, and the error has to
// stay one line.
std::string invalidValue(std::string_view option, std::string_view value, std::string_view allowed)
{
    return "invalid value '" + text::escapedForDisplay(value) + "' for " + std::string(option)
        + " (expected " + std::string(allowed) + ")";
}

} // namespace

// Works in two stages: the loop applies the options in the order given, so a later one overwrites
// an earlier one, then the checks after it compare options with each other. When error is set,
// commandLine may be partly filled, so callers must look at error first.
ParseResult parseCommandLine(const std::vector<std::string_view>& arguments)
{
    // The value of each enumerator is the index of its row in kOptions. The parser reports options
    // by that index, and the switch casts it back, so a new option needs its entry at the same
    // place in both lists.
    enum Option : std::size_t
    {
        Help,
        Version,
        Data,
        Format,
        Threads,
        Area,
        Nationwide,
        Plans,
        MinMonthly,
        MaxMonthly,
        MaxJoin,
        MinHours,
        MinHomepage,
        Cgi,
        HideAnnual,
        Piafs,
        Speeds,
        Hours,
        Sort,
        Phone,
        CallRateOption,
        NationwideRate,
        NightHours,
        NightFlat,
    };
    // In the order of the enum.
    static constexpr std::array<platform::OptionSpec, 24> kOptions { {
        { "help", false, 'h' },
        { "version" },
        { "data", true },
        { "format", true },
        { "threads", true },
        { "area", true },
        { "nationwide", true },
        { "plans", true },
        { "min-monthly", true },
        { "max-monthly", true },
        { "max-join", true },
        { "min-hours", true },
        { "min-homepage", true },
        { "cgi", true },
        { "hide-annual" },
        { "piafs" },
        { "speeds", true },
        { "hours", true },
        { "sort", true },
        { "phone" },
        { "call-rate", true },
        { "nationwide-rate", true },
        { "night-hours", true },
        { "night-flat", true },
    } };

    const platform::ParsedOptions parsed = platform::parseOptions(kOptions, arguments);
    ParseResult result;
    // An error from the parser ends the loop below before its first option is applied, so the
    // command line then keeps its defaults.
    result.error = parsed.error;
    CommandLine& line = result.commandLine;
    CriteriaControls& controls = line.controls;
    // Each of the call options asks for the total, with the defaults for the rest.
    const auto calls = [&controls]() -> CallChargeInputs& {
        // Creates the inputs on the first call and hands out the same object afterwards, so
        // --night-hours after --call-rate keeps the rate already set. That Calls has a value is
        // also what the checks at the end take as a request for the total.
        if (!controls.Calls)
            controls.Calls.emplace();
        return *controls.Calls;
    };
    // The text of --night-hours as typed, kept for the message after the loop; by then
    // NightMinutes holds just the minutes.
    std::string nightHours;
    for (const platform::ParsedOption& option : parsed.options) {
        // Tested at the start of each pass, so that the first error stands and no later option can
        // replace it.
        if (!result.error.empty())
            break;
        const std::string_view value = option.value;
        // Messages name the long form of the option.
        const std::string name = "--" + std::string(kOptions[option.option].name);
        switch (static_cast<Option>(option.option)) {
        // Sets the action and goes on, so the options after it are still checked. If both --help
        // and --version are given, the later one decides.
        case Help:
            line.action = CommandLine::Action::Help;
            break;
        case Version:
            line.action = CommandLine::Action::Version;
            break;
        case Data:
            line.dataFile = std::string(value);
            break;
        case Format: {
            // In the order of OutputFormat, because the index is cast to it: "csv" has index 2,
            // which is OutputFormat::Csv.
            static constexpr std::array<std::string_view, 4> kFormats { "table", "tsv", "csv",
                "json" };
            if (const auto index = indexOf(kFormats, value))
                line.format = static_cast<OutputFormat>(*index);
            else
                result.error = invalidValue(name, value, joined(kFormats, "|"));
            break;
        }
        case Threads: {
            unsigned threads = 0;
            const auto [end, error]
                = std::from_chars(value.data(), value.data() + value.size(), threads);
            // Refuses 0, trailing characters as in "8x", and numbers that overflow; from_chars
            // takes no minus sign for an unsigned type. 1024 passes and 1025 does not. With no
            // --threads at all the optional stays empty, which stands for one thread per
            // processor.
            if (error != std::errc() || end != value.data() + value.size() || threads == 0
                || threads > kMaxThreads)
                result.error = invalidValue(
                    name, value, "a number of threads from 1 to " + std::to_string(kMaxThreads));
            else
                line.threads = threads;
            break;
        }
        case Area:
            // The text goes into the control as it is. Nothing is refused here, as the criteria
            // are read later by the rules for the window's fields.
            controls.Place1 = text::fromUtf8(value);
            break;
        case Nationwide:
            if (const auto index = indexOf(kNationwideModes, value))
                controls.FormPlace2 = selectedButton(*index);
            else
                result.error = invalidValue(name, value, joined(kNationwideModes, "|"));
            break;
        case Plans:
            // All three boxes are written each time: "metered" alone gives 0, 0, 1 and so unchecks
            // the two others. If one name in the list is unknown, none of them changes.
            if (const auto states = parseList(kPlanNames, value)) {
                controls.FormKotei = (*states)[0];
                controls.FormJuko = (*states)[1];
                controls.FormJuryo = (*states)[2];
            } else {
                result.error
                    = invalidValue(name, value, "a comma list of " + joined(kPlanNames, ","));
            }
            break;
        // The limits from here to --min-homepage are stored as text without a check, so a value
        // that is not a number raises no error; the usage text tells how such texts count.
        case MinMonthly:
            controls.FormMoney1 = text::fromUtf8(value);
            break;
        case MaxMonthly:
            controls.FormMoney2 = text::fromUtf8(value);
            break;
        case MaxJoin:
            controls.FormFirst = text::fromUtf8(value);
            break;
        case MinHours:
            controls.FormHour = text::fromUtf8(value);
            break;
        case MinHomepage:
            controls.FormHome = text::fromUtf8(value);
            break;
        case Cgi:
            if (const auto index = indexOf(kCgiModes, value))
                controls.FormCgi = selectedButton(*index);
            else
                result.error = invalidValue(name, value, joined(kCgiModes, "|"));
            break;
        case HideAnnual:
            controls.FormShiharai = 1;
            break;
        case Piafs:
            controls.Piafs = 1;
            break;
        case Speeds:
            // The states line up with the speed boxes through the order of kSpeedNames: "56000,64"
            // sets entries 2 and 5 and clears the other five.
            if (const auto states = parseList(kSpeedNames, value))
                controls.Modem = *states;
            else
                result.error
                    = invalidValue(name, value, "a comma list of " + joined(kSpeedNames, ","));
            break;
        case Hours:
            // The control keeps the text, not the minutes. It is read here to refuse a bad value
            // under the name of this option, and once more after the loop for the checks that need
            // the minutes.
            controls.EstimateHoursText = text::fromUtf8(value);
            if (!readEstimateMinutes(controls.EstimateHoursText).minutes)
                result.error = invalidValue(name, value,
                    "hours from 0 to " + std::to_string(kMaxEstimateHours)
                        + ", a fraction allowed: 1.5 is 90 minutes");
            break;
        case Sort:
            // A refused value leaves sort empty, which would otherwise mean the order of the
            // search, so the error has to be set along with it.
            line.sort = parseSortOrder(value);
            if (!line.sort)
                result.error = invalidValue(name, value,
                    "a column name, estimate, total or a column number from 1 to "
                        + std::to_string(kTotalColumn + 1) + ", then :asc or :desc");
            break;
        case Phone:
            // Called for its effect: it makes Calls exist, with the default rates and no change to
            // what other call options have set.
            calls();
            break;
        case CallRateOption:
        case NationwideRate:
            // Both options share the parsing and differ in the field they fill. calls() runs after
            // the rate was accepted, so a refused value does not create the call inputs.
            if (const auto rate = parseCallRate(value))
                (option.option == CallRateOption ? calls().LocalRate : calls().NationwideRate)
                    = *rate;
            else
                result.error = invalidValue(name, value,
                    "YEN/MIN, both whole numbers above 0, as 10/3 for 10 yen a 3 minutes");
            break;
        case NightHours:
            nightHours = value;
            // Read by the same function as --hours, so 1.5 is 90 minutes here too. Whether it fits
            // into --hours cannot be told yet, as that option may still follow.
            if (const auto minutes = readEstimateMinutes(text::fromUtf8(value)).minutes)
                calls().NightMinutes = *minutes;
            else
                result.error = invalidValue(name, value,
                    "hours from 0 to " + std::to_string(kMaxEstimateHours)
                        + ", a fraction allowed, not more than --hours");
            break;
        case NightFlat:
            // A fee of 0 is accepted and still turns the service on; NightService keeps that apart
            // from having no such service.
            if (const auto fee = digitsValue(value)) {
                calls().NightService = true;
                calls().NightFee = *fee;
            } else {
                result.error = invalidValue(name, value, "a monthly fee in yen, a whole number");
            }
            break;
        }
    }
    // Returns before the checks below, which assign error without looking at it and would replace
    // the first message.
    if (!result.error.empty())
        return result;
    // Read after the loop so that --phone or --sort may stand before --hours. It is empty when the
    // text gives no usable hours.
    const auto hours = readEstimateMinutes(controls.EstimateHoursText).minutes;
    // The order of the branches matters. The second takes every case of Calls without hours, so
    // the last may read *hours. --hours 20 with --night-hours 25 compares 1500 with 1200 minutes
    // and fails, while equal values pass. Sorting is checked by the column, so a column given by
    // its number is held to the same conditions as one given by name.
    if (line.sort && line.sort->column == kEstimateColumn && !hours)
        result.error = "sorting by the estimate needs --hours";
    else if (controls.Calls && !hours)
        result.error = "the telephone charges (--phone and its options) need --hours";
    else if (line.sort && line.sort->column == kTotalColumn && !controls.Calls)
        result.error = "sorting by the total needs --phone";
    else if (controls.Calls && controls.Calls->NightMinutes > *hours)
        result.error
            = "--night-hours " + text::escapedForDisplay(nightHours) + " is more than --hours";
    return result;
}

// The limits, defaults and names in this text are typed out, not taken from the constants. A
// change to kMaxThreads, kMaxEstimateHours, the number of columns, the name arrays or kOptions has
// to be repeated here by hand.
std::string usageText()
{
    // Neighbouring literals join into one, so each line needs its own \n, and a doubled backslash
    // prints as one: the reader sees \t where the source has two. The text on the data folders
    // comes from the platform code and is inserted before the exit statuses.
    return "Usage: kumoroku-search [--data FILE] [--format table|tsv|csv|json] [--threads N]\n"
           "                       [criteria]\n"
           "\n"
           "Searches the provider data file as the window's search button does and\n"
           "prints the listed rows; the number of providers found goes to standard error\n"
           "once every row is written (a failed or stopped search prints none).\n"
           "\n"
           "  --data FILE                 data file, plain or compressed\n"
           "                              (default: kumoroku.dat, looked for as below)\n"
           "  --format table|tsv|csv|json (default: table on a terminal, else tsv)\n"
           "  --threads N                 threads that read, filter and format the rows,\n"
           "                              1 to 1024 (default: one for each processor);\n"
           "                              with 1, and for the table, the search goes\n"
           "                              through a working copy as the window's does\n"
           "                              (up to 2 GiB of data); else the data streams\n"
           "                              through a fixed ring of buffers, whatever its\n"
           "                              size; a packed file's stream is first\n"
           "                              followed to its end, so that a damaged one\n"
           "                              lists nothing\n"
           "\n"
           "Output formats (all UTF-8). No format writes a control character (C0,\n"
           "C1, DEL) or a bidirectional override as it is, but the TABs and line\n"
           "ends the format itself needs; each writes them as below.\n"
           "  table  aligned columns for reading; a text wider than 80 cells is cut and\n"
           "         ends in \"\u2026\"; control characters and bidirectional overrides\n"
           "         show as \\t, \\r, \\n, \\xHH or \\uHHHH\n"
           "  tsv    script TSV, for programs that read lines: one line per row (LF),\n"
           "         TAB between the columns, nothing quoted; \\\\, \\t, \\r, \\n, \\xHH\n"
           "         (other control characters and DEL) and \\uHHHH (C1 controls and\n"
           "         bidirectional overrides) stand for the characters. Not the\n"
           "         window's tab-separated text, which is for spreadsheets (quoted\n"
           "         cells, CRLF)\n"
           "  csv    spreadsheet CSV, RFC 4180 with a header line (CRLF, a cell quoted\n"
           "         when it holds a comma, a quote or a line break); TAB, CR and LF\n"
           "         stay in their cells, other control characters show as \\xHH, C1\n"
           "         controls and bidirectional overrides as \\uHHHH; a cell that a\n"
           "         spreadsheet would run as a formula (one starting with =, +, -, @,\n"
           "         TAB or CR, but not a plain number such as -5) gets a leading\n"
           "         apostrophe\n"
           "  json   an array of objects keyed by column name; control characters and\n"
           "         bidirectional overrides as JSON escapes (\\n, \\u001b, \\u202e)\n"
           "\n"
           "Criteria (texts are read as the window reads its fields: an empty maximum\n"
           "is unlimited, one that is not a number is 0):\n"
           "  --area TEXT                 area code of an access point (default empty)\n"
           "  --nationwide ignore|include|only\n"
           "                              nationwide flat-rate access points (default ignore)\n"
           "  --plans LIST                comma list of fixed,metered-fixed,metered\n"
           "                              (default all three; \"\" none)\n"
           "  --min-monthly TEXT          monthly fee at least, in yen\n"
           "  --max-monthly TEXT          monthly fee at most, in yen\n"
           "  --max-join TEXT             joining fee at most, in yen\n"
           "  --min-hours TEXT            included hours at least\n"
           "  --min-homepage TEXT         home page space at least, in MB\n"
           "  --cgi any|allowed|not-allowed  (default any)\n"
           "  --hide-annual               hide plans paid yearly\n"
           "  --piafs                     only plans with PIAFS access points\n"
           "  --speeds LIST               comma list of 28800,33600,56000,38.4,57.6,64,128\n"
           "                              (default all; \"\" none)\n"
           "\n"
           "Estimate and order:\n"
           "  --hours N                   add what each plan costs a month for N hours\n"
           "                              online (0 to 744; 1.5 is 90 minutes): the last\n"
           "                              column, \"月額目安\" in the table and csv,\n"
           "                              MonthlyEstimate in json; join fees and options\n"
           "                              are left out, \"-\" where it cannot be worked out\n"
           "  --phone                     add the month's bill with the telephone calls\n"
           "                              to the access point (needs --hours): the\n"
           "                              column after the estimate, \"電話代込み\" in the\n"
           "                              table and csv, TotalWithCalls in json. A plan\n"
           "                              with an access point in the --area code is a\n"
           "                              local call; else one with a nationwide number\n"
           "                              (0000) is called at the nationwide rate; else\n"
           "                              \"-\", as a long-distance call is not priced. The\n"
           "                              month's calls count as one call: its minutes\n"
           "                              in started units of the rate\n"
           "  --call-rate YEN/MIN         the local call rate: YEN for each started MIN\n"
           "                              minutes (default 10/3)\n"
           "  --nationwide-rate YEN/MIN   the nationwide numbers' rate (default 10/3)\n"
           "  --night-hours M             of the --hours, the hours in the night band\n"
           "                              (default 0, at most --hours)\n"
           "  --night-flat YEN            a night flat-rate service for local numbers at\n"
           "                              YEN a month (the period's fee was 1800): the\n"
           "                              night hours cost the fee alone (default none).\n"
           "                              Each of these four implies --phone\n"
           "  --sort COLUMN[:asc|:desc]   sort the rows once by COLUMN, ascending (the\n"
           "                              default, or :asc) or descending (:desc); COLUMN\n"
           "                              is a column name as json has it (Name,\n"
           "                              JoinFeeText, MonthlyFeeText, ...; any case),\n"
           "                              estimate (needs --hours), total (needs --phone),\n"
           "                              or a column number from 1 to 18. The rows sort\n"
           "                              as the window's list does: by their texts,\n"
           "                              character by character, not as numbers, a blank\n"
           "                              before \"-\" and \"-\" before a digit. Amounts\n"
           "                              padded to their column's width sort by value,\n"
           "                              \"-\" after them, then an amount too long to be\n"
           "                              padded (a bare number such as 123456789). :desc\n"
           "                              is the exact reverse, so there \"-\" comes before\n"
           "                              the padded amounts. Equal rows keep their order\n"
           "                              in both directions\n"
           "\n"
           "  -h, --help                  show this text\n"
           "  --version                   show the version\n"
           "\n"
        + platform::dataFoldersHelpText()
        + "\n"
          "Exit status: 0 after a search (also with no rows), 1 when the data file\n"
          "cannot be read or the rows cannot be written, 2 for a usage error.\n";
}

} // namespace kumoroku::cli
