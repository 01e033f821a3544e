#include "Version.h"
#include "platform/DataLocations.h"
#include "platform/qt/TerminationSignals.h"
#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kExitUsage = 2;

std::string usageText()
{
    return "Usage: kumoroku [--help] [--version] [Qt options]\n"
           "\n"
           "Opens the search window for the dial-up fee plans of Japanese Internet\n"
           "providers; kumoroku-search runs the same search from a command line.\n"
           "\n"
           "  --help                      show this text\n"
           "  --version                   show the version\n"
           "\n"
           "Qt's own options, such as -platform or -style, are accepted too.\n"
           "\n"
        + kumoroku::platform::dataFoldersHelpText();
}

// Answered before the window system is reached, so they work without a display.
bool answeredAtOnce(int argc, char** argv, int& status)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usageText().c_str(), stdout);
        } else if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs((std::string("kumoroku ") + kumoroku::kVersion + "\n").c_str(), stdout);
        } else {
            continue;
        }
        status = std::fflush(stdout) == 0 ? 0 : 1;
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (int status = 0; answeredAtOnce(argc, argv, status))
        return status;

    // Past a file size limit the copy's write fails and the search says so.
    kumoroku::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    // What is left once Qt has taken its own options is nothing we know.
    if (const QStringList rest = QCoreApplication::arguments().mid(1); !rest.isEmpty()) {
        std::fputs(
            ("kumoroku: unknown argument: " + rest.front().toStdString() + "\n\n" + usageText())
                .c_str(),
            stderr);
        return kExitUsage;
    }
    QApplication::setApplicationName(QStringLiteral("kumoroku"));
    QApplication::setApplicationVersion(QLatin1String(kumoroku::kVersion));
    // Lets a desktop group the windows with the launcher and find the icon.
    QGuiApplication::setDesktopFileName(QLatin1String(kumoroku::kAppId));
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
