// The option parser over arbitrary arguments, cut from the input at NUL
// bytes. Beyond not failing, an option's value must mean the same whether it
// follows "=" or comes as the next argument.

#include "FuzzSupport.h"
#include "cli/CommandLine.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kumoroku;

bool sameLine(const cli::CommandLine& a, const cli::CommandLine& b)
{
    const CriteriaControls& x = a.controls;
    const CriteriaControls& y = b.controls;
    const auto sameSort = [](const auto& p, const auto& q) {
        return p.has_value() == q.has_value()
            && (!p || (p->column == q->column && p->descending == q->descending));
    };
    return a.action == b.action && a.dataFile == b.dataFile && a.format == b.format
        && a.threads == b.threads && sameSort(a.sort, b.sort)
        && x.EstimateHoursText == y.EstimateHoursText && x.Place1 == y.Place1
        && x.FormMoney1 == y.FormMoney1 && x.FormMoney2 == y.FormMoney2
        && x.FormFirst == y.FormFirst && x.FormHour == y.FormHour && x.FormHome == y.FormHome
        && x.FormKotei == y.FormKotei && x.FormJuko == y.FormJuko && x.FormJuryo == y.FormJuryo
        && x.FormShiharai == y.FormShiharai && x.Piafs == y.Piafs && x.Modem == y.Modem
        && x.FormPlace2 == y.FormPlace2 && x.FormCgi == y.FormCgi;
}

// Whether the argument names an option that takes a value, abbreviated or
// not, as the parser reads it (one exact or one unambiguous match).
bool takesValue(std::string_view argument)
{
    struct Known
    {
        std::string_view name;
        bool takesValue;
    };
    static constexpr Known kNames[] = { { "--help", false }, { "--version", false },
        { "--data", true }, { "--format", true }, { "--threads", true }, { "--area", true },
        { "--nationwide", true }, { "--plans", true }, { "--min-monthly", true },
        { "--max-monthly", true }, { "--max-join", true }, { "--min-hours", true },
        { "--min-homepage", true }, { "--cgi", true }, { "--hide-annual", false },
        { "--piafs", false }, { "--speeds", true }, { "--hours", true }, { "--sort", true } };
    if (!argument.starts_with("--") || argument.size() == 2)
        return false;
    const Known* match = nullptr;
    int matches = 0;
    for (const Known& known : kNames) {
        if (known.name == argument)
            return known.takesValue;
        if (known.name.starts_with(argument)) {
            match = &known;
            ++matches;
        }
    }
    return matches == 1 && match->takesValue;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    const std::vector<std::string_view> views(arguments.begin(), arguments.end());
    const cli::ParseResult result = cli::parseCommandLine(views);

    // The same arguments with every "--name=value" of a value option split in two.
    std::vector<std::string> split;
    bool changed = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            // Past it nothing is an option.
            split.insert(
                split.end(), arguments.begin() + static_cast<std::ptrdiff_t>(i), arguments.end());
            break;
        }
        const std::size_t equals = argument.find('=');
        if (argument.starts_with("--") && equals != std::string::npos
            && takesValue(std::string_view(argument).substr(0, equals))) {
            split.push_back(argument.substr(0, equals));
            split.push_back(argument.substr(equals + 1));
            changed = true;
        } else {
            split.push_back(argument);
            // A value given as the next argument is taken as it is.
            if (takesValue(argument) && i + 1 < arguments.size())
                split.push_back(arguments[++i]);
        }
    }
    if (changed) {
        const cli::ParseResult again
            = cli::parseCommandLine(std::vector<std::string_view>(split.begin(), split.end()));
        FUZZ_CHECK(again.error.empty() == result.error.empty());
        if (result.error.empty())
            FUZZ_CHECK(sameLine(again.commandLine, result.commandLine));
    }
    return 0;
}
