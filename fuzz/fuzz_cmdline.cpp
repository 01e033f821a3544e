// The option parser over arbitrary arguments, cut from the input at NUL
// bytes. Beyond not failing, an option's value must mean the same whether it
// follows "=" or comes as the next argument.

#include "FuzzSupport.h"
#include "cli/CommandLine.h"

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
    return a.action == b.action && a.dataFile == b.dataFile && a.format == b.format
        && x.Place1 == y.Place1 && x.FormMoney1 == y.FormMoney1 && x.FormMoney2 == y.FormMoney2
        && x.FormFirst == y.FormFirst && x.FormHour == y.FormHour && x.FormHome == y.FormHome
        && x.FormKotei == y.FormKotei && x.FormJuko == y.FormJuko && x.FormJuryo == y.FormJuryo
        && x.FormShiharai == y.FormShiharai && x.Piafs == y.Piafs && x.Modem == y.Modem
        && x.FormPlace2 == y.FormPlace2 && x.FormCgi == y.FormCgi;
}

bool takesValue(std::string_view name)
{
    static constexpr std::string_view kNames[]
        = { "--data", "--format", "--nationwide", "--plans", "--cgi", "--speeds", "--area",
              "--min-monthly", "--max-monthly", "--max-join", "--min-hours", "--min-homepage" };
    for (const std::string_view known : kNames)
        if (name == known)
            return true;
    return false;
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
