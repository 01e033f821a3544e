#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::platform {

// One option of a program: --name, with a value or without, and a one-letter
// form where it has one.
struct OptionSpec
{
    std::string_view name; // without the leading "--"
    bool takesValue = false;
    char shortName = 0;
};

struct ParsedOption
{
    std::size_t option = 0; // index into the specs
    std::string value; // empty for an option that takes none
};

struct ParsedOptions
{
    std::vector<ParsedOption> options; // in the order given
    std::string error; // empty when the arguments were understood
};

// The GNU conventions, through getopt_long: "--name value" and
// "--name=value" (a value may be empty or start with "-"), an unambiguous
// abbreviation of a name, "-h" for a one-letter form, and "--" ending the
// options. Nothing but options is taken: an argument that is none is an error.
// Texts from the arguments are escaped in the error (text::escapedForDisplay).
ParsedOptions parseOptions(
    std::span<const OptionSpec> specs, const std::vector<std::string_view>& arguments);

// A usage error as the GNU tools say it, two lines for standard error:
// "PROGRAM: ERROR" and "Try 'PROGRAM --help' for more information.".
std::string usageErrorText(std::string_view program, std::string_view error);

} // namespace kumoroku::platform
