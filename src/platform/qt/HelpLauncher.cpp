#include "platform/qt/HelpLauncher.h"

#include <QCoreApplication>
#include <QDir>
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
    // Beside the program, never through PATH or a shell.
    const QString program
        = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kumoroku-help"));
    return QProcess::startDetached(program, helpViewerArguments(helpFile, topic));
}

void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook)
{
    testHook() = std::move(hook);
}

} // namespace kumoroku
