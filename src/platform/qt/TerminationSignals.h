#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace kumoroku {

// SIGTERM, SIGHUP and SIGINT close the window as its close button would, so
// that its closing steps (the working copy's deletion among them) run; the
// modal dialogs open over it are closed first. The handler only writes to a
// socket pair, and the close is made from the event loop. A signal that was
// ignored when the program started (nohup, a background job) stays ignored.
// One instance at a time; the destructor puts the previous handlers back.
class TerminationSignals final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QWidget& window);
    ~TerminationSignals() override;

private:
    void closeWindow();

    QWidget& m_window;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace kumoroku
