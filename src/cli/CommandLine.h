#pragma once

#include "search/SearchCriteria.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::cli {

enum class OutputFormat
{
    Table,
    Tsv,
    Csv,
    Json,
};

// What one invocation of kumoroku-search asks for. The criteria are held as
// the window's controls would hold them, so the same rules read them.
struct CommandLine
{
    enum class Action
    {
        Search,
        Help,
        Version,
    };
    Action action = Action::Search;
    std::optional<std::string> dataFile; // none: kumoroku.dat beside the program
    std::optional<OutputFormat> format; // none: table on a terminal, else TSV
    std::optional<unsigned> threads; // none: one for each processor
    CriteriaControls controls;
    // --sort: the column to sort the output by, once (kEstimateColumn for the
    // estimate); none keeps the order the search lists the rows in.
    struct SortOrder
    {
        int column = 0;
        bool descending = false;
    };
    std::optional<SortOrder> sort;
};

struct ParseResult
{
    CommandLine commandLine;
    std::string error; // empty when the arguments were understood
};

// Parses the arguments after the program name by the GNU conventions (see
// platform::parseOptions): --area 03 or --area=03, a value may be empty or
// start with "-", "--" ends the options. A later option overrides an earlier
// one. The error is one line, without the program's name.
ParseResult parseCommandLine(const std::vector<std::string_view>& arguments);

std::string usageText();

} // namespace kumoroku::cli
