#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace kumoroku {

// The one help viewer of a window (kumoroku-help, beside the program or in
// our libexec folder, never through PATH or a shell). The first show()
// starts it on the help file at the topic (0: the contents); later ones send
// the topic to the running viewer on its standard input, one a line, and it
// shows it and comes to the front. The viewer ends when this object closes
// it or is destroyed, and by itself when its standard input closes, so also
// when this program dies.
class HelpViewerProcess final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelpViewerProcess)

public:
    explicit HelpViewerProcess(QObject* parent = nullptr);
    ~HelpViewerProcess() override;

    // False when the viewer could not be started. The caller never waits for
    // the viewer to show anything.
    bool show(const QString& helpFile, int topic);

    // Ends the viewer, if it runs, and waits a moment for it.
    void close();

    // The viewer's process id while it runs, else 0.
    qint64 processId() const;

    // The program to start instead of kumoroku-help.
    void setProgramForTesting(const QString& program) { m_program = program; }

private:
    QProcess* m_process = nullptr;
    QString m_file;
    QString m_program;
};

// Replaces every viewer's real launch in tests; an empty hook restores it.
void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook);

// The viewer's command line (without the program): "--topic N" for a topic,
// the option that has it read requests from its standard input, then the
// help file.
QStringList helpViewerArguments(const QString& helpFile, int topic);

// The option of helpViewerArguments() that makes the viewer take topics from
// its standard input and end when it closes.
inline constexpr char16_t kHelpRequestsOption[] = u"requests-on-stdin";

} // namespace kumoroku
