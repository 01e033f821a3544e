/*
 * Parses arguments by translating the specs into getopt_long's tables and its return values back
 * into spec indexes. Long options get 0x100 plus their index, above any letter, so specOf can tell
 * the two forms apart. Parsing stops at the first error, and the options read before it stay in
 * the result, so callers must look at error first.
 */
#include "platform/OptionParser.h"

#include "platform/text/DisplayText.h"

#include <algorithm>
#include <getopt.h>
#include <mutex>

namespace kumoroku::platform {

namespace {

// getopt_long's long options come back as these values; below them are the
// one-letter forms.
constexpr int kFirstLongValue = 0x100;

std::string quoted(std::string_view text)
{
    return "'" + text::escapedForDisplay(text) + "'";
}

std::string longName(const OptionSpec& known)
{
    return "--" + std::string(known.name);
}

// getopt_long tells an unknown name and an ambiguous abbreviation alike.
std::string unknownOption(std::span<const OptionSpec> specs, std::string_view given)
{
    if (given.starts_with("--")) {
        // In "--col=3" the '=' is at 5, so 3 characters from 2 on give "col". Without '=' the
        // count is huge and substr stops at the end.
        const std::string_view name = given.substr(2, given.find('=') - 2);
        const auto matches = std::count_if(specs.begin(), specs.end(),
            [name](const OptionSpec& known) { return known.name.starts_with(name); });
        if (matches > 1)
            return "ambiguous option " + quoted(given);
    }
    return "unknown option " + quoted(given);
}

} // namespace

ParsedOptions parseOptions(
    std::span<const OptionSpec> specs, const std::vector<std::string_view>& arguments)
{
    // '+': options end at the first argument that is none, whatever
    // POSIXLY_CORRECT says; ':': a missing value is told apart.
    std::string shortOptions = "+:";
    // getopt_long wants NUL-terminated names.
    std::vector<std::string> names;
    // longOptions keeps pointers into these strings. Without the reserve, growing the vector would
    // move them and leave the pointers dangling.
    names.reserve(specs.size());
    std::vector<option> longOptions;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const OptionSpec& known = specs[i];
        longOptions.push_back({ names.emplace_back(known.name).c_str(),
            known.takesValue ? required_argument : no_argument, nullptr,
            kFirstLongValue + static_cast<int>(i) });
        if (known.shortName != 0) {
            shortOptions += known.shortName;
            if (known.takesValue)
                shortOptions += ':';
        }
    }
    // getopt_long finds the end of the table by an entry of zeros.
    longOptions.push_back({});

    // getopt_long skips argv[0], so an empty text stands where the program's name would be.
    std::vector<std::string> copies { "" };
    copies.insert(copies.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(copies.size());

    // 0x102 is the spec at index 2. A letter is searched for and must belong to a spec, as any
    // other would give specs.size(), one past the end.
    const auto specOf = [&](int value) -> std::size_t {
        if (value >= kFirstLongValue)
            return static_cast<std::size_t>(value - kFirstLongValue);
        return static_cast<std::size_t>(
            std::find_if(specs.begin(), specs.end(),
                [value](const OptionSpec& known) { return known.shortName == value; })
            - specs.begin());
    };

    ParsedOptions result;
    // getopt_long keeps its place in globals.
    static std::mutex mutex;
    const std::lock_guard guard(mutex);
    const int savedOptErr = opterr;
    opterr = 0; // the messages are ours
    optind = 0; // starts over, its own state included
    for (;;) {
        const int value
            = getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (value == -1)
            break;
        if (value == ':') {
            // optopt holds the letter or the long value; either way the message names the long
            // form.
            result.error = "option " + longName(specs[specOf(optopt)]) + " needs a value";
            break;
        }
        if (value == '?') {
            // Three cases share '?': a long value in optopt means a value was given to an option
            // that takes none, as in "--name=x"; a letter is an unknown short option; 0 is an
            // unknown or ambiguous long name, and optind has already stepped past it.
            if (optopt >= kFirstLongValue)
                result.error = "option " + longName(specs[specOf(optopt)]) + " takes no value";
            else if (optopt != 0)
                result.error
                    = "unknown option " + quoted(std::string { '-', static_cast<char>(optopt) });
            else
                result.error = unknownOption(specs, copies[static_cast<std::size_t>(optind - 1)]);
            break;
        }
        const std::size_t index = specOf(value);
        // optarg points into copies, which ends with this call, so the value is stored as a string
        // of its own.
        result.options.push_back(
            { index, specs[index].takesValue && optarg != nullptr ? optarg : std::string() });
    }
    // optind now stands at the first argument that is no option, or at argc. Arguments after "--"
    // are refused here too.
    if (result.error.empty() && optind < argc)
        result.error = "unexpected argument " + quoted(copies[static_cast<std::size_t>(optind)]);
    opterr = savedOptErr;
    return result;
}

std::string usageErrorText(std::string_view program, std::string_view error)
{
    return std::string(program) + ": " + std::string(error) + "\nTry '" + std::string(program)
        + " --help' for more information.\n";
}

} // namespace kumoroku::platform
