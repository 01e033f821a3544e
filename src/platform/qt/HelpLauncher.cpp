#include "platform/qt/HelpLauncher.h"

#include "platform/DataLocations.h"

#include <QCoreApplication>
#include <QProcess>
#include <utility>

namespace kumoroku {

namespace {

std::function<void(const QString&, int)>& testHook()
{
    static std::function<void(const QString&, int)> hook;
    return hook;
}

} // namespace

QStringList helpViewerArguments(const QString& helpFile, int topic)
{
    QStringList arguments;
    if (topic > 0)
        arguments << QStringLiteral("--topic") << QString::number(topic);
    // "--" keeps a help file whose name starts with a dash from reading as an option.
    arguments << QStringLiteral("--") << helpFile;
    return arguments;
}

bool startHelpViewer(const QString& helpFile, int topic)
{
    if (const auto& hook = testHook()) {
        hook(helpFile, topic);
        return true;
    }
    // Beside the program or in our libexec folder, never through PATH or a shell.
    const QString program = QString::fromStdString(platform::findHelperProgram(
        "kumoroku-help", QCoreApplication::applicationDirPath().toStdString())
                                                       .string());
    return QProcess::startDetached(program, helpViewerArguments(helpFile, topic));
}

void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook)
{
    testHook() = std::move(hook);
}

} // namespace kumoroku
