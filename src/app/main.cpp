#include "Version.h"
#include "platform/DataLocations.h"
#include "platform/OptionParser.h"
#include "platform/qt/TerminationSignals.h"
#include "platform/text/DisplayText.h"
#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/QtTranslation.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kExitUsage = 2;

constexpr kumoroku::platform::OptionSpec kOptions[] = { { "help", false, 'h' }, { "version" } };
constexpr std::size_t kHelp = 0;
constexpr std::size_t kVersion = 1;

std::string usageText()
{
    return "Usage: kumoroku [--help] [--version] [Qt options]\n"
           "\n"
           "Opens the search window for the dial-up fee plans of Japanese Internet\n"
           "providers; kumoroku-search runs the same search from a command line.\n"
           "\n"
           "  -h, --help                  show this text\n"
           "  --version                   show the version\n"
           "\n"
           "Qt's own options, such as -platform or -style, are accepted too.\n"
           "\n"
        + kumoroku::platform::dataFoldersHelpText();
}

// The help or the version on standard output; the exit status.
int answer(std::size_t option)
{
    std::fputs(option == kHelp ? usageText().c_str()
                               : (std::string("kumoroku ") + kumoroku::kVersion + "\n").c_str(),
        stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Answered before the window system is reached, so they work without a
// display (their abbreviations are answered once Qt has taken its options).
bool answeredAtOnce(int argc, char** argv, int& status)
{
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            status = answer(kHelp);
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            status = answer(kVersion);
            return true;
        }
    }
    return false;
}

bool isSet(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Without a display to reach and no platform asked for, Qt aborts with a
// core dump and advice to reinstall; this says what is missing instead.
bool noDisplayAtAll(int argc, char** argv)
{
    if (isSet("QT_QPA_PLATFORM") || isSet("DISPLAY") || isSet("WAYLAND_DISPLAY"))
        return false;
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (int status = 0; answeredAtOnce(argc, argv, status))
        return status;
    if (noDisplayAtAll(argc, argv)) {
        std::fputs(("kumoroku: no display found; to run it under a virtual X server: xvfb-run -a "
                       + kumoroku::text::escapedForDisplay(argc > 0 ? argv[0] : "kumoroku") + "\n")
                       .c_str(),
            stderr);
        return 1;
    }

    // Past a file size limit the copy's write fails and the search says so.
    kumoroku::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options (--help and --version
    // are answered above) is read by the conventions of kumoroku-search.
    const kumoroku::platform::ParsedOptions options = kumoroku::platform::parseOptions(
        kOptions, std::vector<std::string_view>(argv + 1, argv + argc));
    if (!options.error.empty()) {
        std::fputs(kumoroku::platform::usageErrorText("kumoroku", options.error).c_str(), stderr);
        return kExitUsage;
    }
    if (!options.options.empty())
        return answer(options.options.front().option);
    QApplication::setApplicationName(QStringLiteral("kumoroku"));
    QApplication::setApplicationVersion(QLatin1String(kumoroku::kVersion));
    // Lets a desktop group the windows with the launcher and find the icon.
    QGuiApplication::setDesktopFileName(QLatin1String(kumoroku::kAppId));
    kumoroku::installQtJapanese();
    kumoroku::registerJapaneseUiFont();
    QApplication::setFont(kumoroku::japaneseUiFont());
    QApplication::setWindowIcon(kumoroku::applicationIcon());

    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status);
    // A signal to end the program closes the window, which deletes the copy.
    const kumoroku::TerminationSignals closeOnSignal(window);
    window.show();
    return QApplication::exec();
}
