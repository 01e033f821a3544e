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

// How long a viewer may take to end once asked, before it is made to.
constexpr int kEndingMilliseconds = 2000;

} // namespace

QStringList helpViewerArguments(const QString& helpFile, int topic)
{
    QStringList arguments;
    if (topic > 0)
        arguments << QStringLiteral("--topic") << QString::number(topic);
    arguments << QStringLiteral("--") + QString::fromUtf16(kHelpRequestsOption);
    // "--" keeps a help file whose name starts with a dash from reading as an option.
    arguments << QStringLiteral("--") << helpFile;
    return arguments;
}

HelpViewerProcess::HelpViewerProcess(QObject* parent)
    : QObject(parent)
{
}

HelpViewerProcess::~HelpViewerProcess()
{
    close();
}

bool HelpViewerProcess::show(const QString& helpFile, int topic)
{
    if (const auto& hook = testHook()) {
        hook(helpFile, topic);
        return true;
    }
    if (m_process != nullptr && m_process->state() == QProcess::Running && helpFile == m_file) {
        m_process->write(QByteArray::number(topic) + '\n');
        return true;
    }
    close();
    const QString program = !m_program.isEmpty()
        ? m_program
        : QString::fromStdString(platform::findHelperProgram(
            "kumoroku-help", QCoreApplication::applicationDirPath().toStdString())
                                     .string());
    m_process = new QProcess(this);
    // Its messages go where ours go; a pipe no one reads would fill and
    // stop it.
    m_process->setProcessChannelMode(QProcess::ForwardedChannels);
    m_process->start(program, helpViewerArguments(helpFile, topic));
    if (!m_process->waitForStarted()) {
        close();
        return false;
    }
    m_file = helpFile;
    return true;
}

void HelpViewerProcess::close()
{
    if (m_process == nullptr)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // The end of its requests is the viewer's sign to end.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(kEndingMilliseconds)) {
            m_process->kill();
            m_process->waitForFinished(kEndingMilliseconds);
        }
    }
    delete std::exchange(m_process, nullptr);
    m_file.clear();
}

qint64 HelpViewerProcess::processId() const
{
    return m_process != nullptr && m_process->state() == QProcess::Running ? m_process->processId()
                                                                           : 0;
}

void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook)
{
    testHook() = std::move(hook);
}

} // namespace kumoroku
