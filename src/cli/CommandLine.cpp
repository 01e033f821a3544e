#include "cli/CommandLine.h"

#include "platform/DataLocations.h"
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

constexpr std::array<std::string_view, 3> kNationwideModes { "ignore", "include", "only" };
constexpr std::array<std::string_view, 3> kCgiModes { "any", "allowed", "not-allowed" };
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

template<std::size_t N>
std::optional<std::size_t> indexOf(
    const std::array<std::string_view, N>& names, std::string_view name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end())
        return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
}

// A comma list of names to check states; "" checks none.
template<std::size_t N>
std::optional<std::array<int, N>> parseList(
    const std::array<std::string_view, N>& names, std::string_view list)
{
    std::array<int, N> states {};
    if (list.empty())
        return states;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        const auto index = indexOf(names, list.substr(start, comma - start));
        if (!index)
            return std::nullopt;
        states[*index] = 1;
        if (comma == std::string_view::npos)
            return states;
        start = comma + 1;
    }
}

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

std::array<bool, 3> selectedButton(std::size_t index)
{
    std::array<bool, 3> group {};
    group[index] = true;
    return group;
}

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
    if (const std::size_t colon = value.rfind(':'); colon != std::string_view::npos) {
        const std::string_view direction = value.substr(colon + 1);
        if (sameName(direction, "desc"))
            order.descending = true;
        else if (!sameName(direction, "asc"))
            return std::nullopt;
        value = value.substr(0, colon);
    }
    if (sameName(value, "estimate") || sameName(value, kEstimateName)) {
        order.column = kEstimateColumn;
        return order;
    }
    for (std::size_t i = 0; i < kColumnNames.size(); ++i) {
        if (sameName(value, kColumnNames[i])) {
            order.column = static_cast<int>(i);
            return order;
        }
    }
    int number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc {} || end != value.data() + value.size() || number < 1
        || number > kEstimateColumn + 1)
        return std::nullopt;
    order.column = number - 1;
    return order;
}

std::string invalidValue(std::string_view option, std::string_view value, std::string_view allowed)
{
    return "invalid value '" + std::string(value) + "' for " + std::string(option) + " (expected "
        + std::string(allowed) + ")";
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string_view>& arguments)
{
    ParseResult result;
    CommandLine& line = result.commandLine;
    CriteriaControls& controls = line.controls;

    const auto textOption = [&](std::string_view name) -> std::u16string* {
        if (name == "--area")
            return &controls.Place1;
        if (name == "--min-monthly")
            return &controls.FormMoney1;
        if (name == "--max-monthly")
            return &controls.FormMoney2;
        if (name == "--max-join")
            return &controls.FormFirst;
        if (name == "--min-hours")
            return &controls.FormHour;
        if (name == "--min-homepage")
            return &controls.FormHome;
        return nullptr;
    };
    constexpr std::array<std::string_view, 2> kEstimateOptions { "--hours", "--sort" };
    constexpr std::array<std::string_view, 7> kValueOptions {
        "--data",
        "--threads",
        "--format",
        "--nationwide",
        "--plans",
        "--cgi",
        "--speeds",
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view name = arguments[i];
        std::optional<std::string_view> inlineValue;
        if (const std::size_t equals = name.find('=');
            name.starts_with("--") && equals != name.npos) {
            inlineValue = name.substr(equals + 1);
            name = name.substr(0, equals);
        }

        if (name == "--help" || name == "--version" || name == "--hide-annual"
            || name == "--piafs") {
            if (inlineValue) {
                result.error = "option " + std::string(name) + " takes no value";
                return result;
            }
            if (name == "--help")
                line.action = CommandLine::Action::Help;
            else if (name == "--version")
                line.action = CommandLine::Action::Version;
            else if (name == "--hide-annual")
                controls.FormShiharai = 1;
            else
                controls.Piafs = 1;
            continue;
        }

        std::u16string* text = textOption(name);
        if (text == nullptr && indexOf(kValueOptions, name) == std::nullopt
            && indexOf(kEstimateOptions, name) == std::nullopt) {
            result.error = "unknown option '" + std::string(arguments[i]) + "'";
            return result;
        }
        std::string_view value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            result.error = "option " + std::string(name) + " needs a value";
            return result;
        }

        if (text != nullptr) {
            *text = text::fromUtf8(value);
        } else if (name == "--data") {
            line.dataFile = std::string(value);
        } else if (name == "--threads") {
            unsigned threads = 0;
            const auto [end, error]
                = std::from_chars(value.data(), value.data() + value.size(), threads);
            if (error != std::errc() || end != value.data() + value.size() || threads == 0
                || threads > kMaxThreads) {
                result.error = invalidValue(
                    name, value, "a number of threads from 1 to " + std::to_string(kMaxThreads));
                return result;
            }
            line.threads = threads;
        } else if (name == "--format") {
            static constexpr std::array<std::string_view, 4> kFormats { "table", "tsv", "csv",
                "json" };
            const auto index = indexOf(kFormats, value);
            if (!index) {
                result.error = invalidValue(name, value, joined(kFormats, "|"));
                return result;
            }
            line.format = static_cast<OutputFormat>(*index);
        } else if (name == "--nationwide") {
            const auto index = indexOf(kNationwideModes, value);
            if (!index) {
                result.error = invalidValue(name, value, joined(kNationwideModes, "|"));
                return result;
            }
            controls.FormPlace2 = selectedButton(*index);
        } else if (name == "--cgi") {
            const auto index = indexOf(kCgiModes, value);
            if (!index) {
                result.error = invalidValue(name, value, joined(kCgiModes, "|"));
                return result;
            }
            controls.FormCgi = selectedButton(*index);
        } else if (name == "--plans") {
            const auto states = parseList(kPlanNames, value);
            if (!states) {
                result.error
                    = invalidValue(name, value, "a comma list of " + joined(kPlanNames, ","));
                return result;
            }
            controls.FormKotei = (*states)[0];
            controls.FormJuko = (*states)[1];
            controls.FormJuryo = (*states)[2];
        } else if (name == "--hours") {
            controls.EstimateHoursText = text::fromUtf8(value);
            if (!readEstimateMinutes(controls.EstimateHoursText).minutes) {
                result.error = invalidValue(name, value,
                    "hours from 0 to " + std::to_string(kMaxEstimateHours)
                        + ", a fraction allowed: 1.5 is 90 minutes");
                return result;
            }
        } else if (name == "--sort") {
            line.sort = parseSortOrder(value);
            if (!line.sort) {
                result.error = invalidValue(name, value,
                    "a column name, estimate or a column number from 1 to "
                        + std::to_string(kEstimateColumn + 1) + ", then :desc to reverse");
                return result;
            }
        } else if (name == "--speeds") {
            const auto states = parseList(kSpeedNames, value);
            if (!states) {
                result.error
                    = invalidValue(name, value, "a comma list of " + joined(kSpeedNames, ","));
                return result;
            }
            controls.Modem = *states;
        }
    }
    if (line.sort && line.sort->column == kEstimateColumn && controls.EstimateHoursText.empty())
        result.error = "sorting by the estimate needs --hours";
    return result;
}

std::string usageText()
{
    return "Usage: kumoroku-search [--data FILE] [--format table|tsv|csv|json] [--threads N]\n"
           "                       [criteria]\n"
           "\n"
           "Searches the provider data file as the window's search button does and\n"
           "prints the listed rows; the number of providers found goes to standard error.\n"
           "\n"
           "  --data FILE                 data file, plain or compressed\n"
           "                              (default: kumoroku.dat, looked for as below)\n"
           "  --format table|tsv|csv|json (default: table on a terminal, else tsv)\n"
           "  --threads N                 threads that read, filter and format the rows,\n"
           "                              1 to 1024 (default: one for each processor);\n"
           "                              with 1, and for the table, the search goes\n"
           "                              through a working copy as the window's does\n"
           "\n"
           "Output formats (all UTF-8):\n"
           "  table  aligned columns for reading; a text wider than 80 cells is cut and\n"
           "         ends in \"\u2026\"; control characters and bidirectional overrides\n"
           "         show as \\t, \\r, \\n, \\xHH or \\uHHHH, so no text can act on the\n"
           "         terminal\n"
           "  tsv    one line per row, TAB between the columns; \\\\, \\t, \\r, \\n and\n"
           "         \\xHH (other control characters and DEL) stand for the characters\n"
           "  csv    RFC 4180 with a header line; a cell that a spreadsheet would run as\n"
           "         a formula (one starting with =, +, -, @, TAB or CR, but not a plain\n"
           "         number such as -5) gets a leading apostrophe\n"
           "  json   an array of objects keyed by column name\n"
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
           "  --sort COLUMN[:desc]        sort the rows once by COLUMN, ascending, or\n"
           "                              descending with :desc; COLUMN is a column name\n"
           "                              as json has it (Name, JoinFeeText,\n"
           "                              MonthlyFeeText, ...; any case), estimate (needs\n"
           "                              --hours), or a column number from 1 to 17;\n"
           "                              amounts sort by value, \"-\" after them, and\n"
           "                              equal rows keep their order\n"
           "\n"
           "  --help                      show this text\n"
           "  --version                   show the version\n"
           "\n"
        + platform::dataFoldersHelpText()
        + "\n"
          "Exit status: 0 after a search (also with no rows), 1 when the data file\n"
          "cannot be read or the rows cannot be written, 2 for a usage error.\n";
}

} // namespace kumoroku::cli
