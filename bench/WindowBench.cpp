// kumoroku_window_bench [--repeat] FILE: opens the main window over the data
// file FILE, presses the search button once with the start values from inside
// the event loop and prints how long it took until the final status text was
// on the screen, and the longest stretch in which the window processed no
// events. With --repeat the button is pressed once before, untimed, so that
// the timed press finds the first search's rows listed and replaces them.
// Runs on any platform: offscreen, or xcb on a real X server.

#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The passes of the event dispatcher from the press to the end: every
// processEvents call announces itself with awake (or aboutToBlock when it may
// wait), so the largest distance between two announcements is the longest
// time the window could not have reacted to input, whatever the events.
class EventPassGaps
{
public:
    explicit EventPassGaps(const QElapsedTimer& clock)
        : m_clock(clock)
    {
    }

    void start()
    {
        m_last = m_clock.nsecsElapsed();
        m_start = m_last;
        m_running = true;
    }
    void pass()
    {
        if (!m_running)
            return;
        const qint64 now = m_clock.nsecsElapsed();
        if (m_last - m_start < kPressSpan)
            m_pressLongest = std::max(m_pressLongest, now - m_last);
        if (now - m_last > m_longest) {
            m_longest = now - m_last;
            m_longestEnd = now;
        }
        m_last = now;
        ++m_passes;
    }
    void stop()
    {
        pass();
        m_running = false;
    }

    qint64 longest() const { return m_longest; }
    qint64 longestStart() const { return m_longestEnd - m_longest; }
    int passes() const { return m_passes; }
    // The longest of the stretches that began soon after the press: the
    // stall at the press, before the progress dialog is up.
    qint64 pressLongest() const { return m_pressLongest; }

private:
    const QElapsedTimer& m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
    static constexpr qint64 kPressSpan = 500'000'000;
    qint64 m_start = 0;
    qint64 m_pressLongest = 0;
    int m_passes = 0;
    bool m_running = false;
};

double ms(qint64 nanoseconds)
{
    return static_cast<double>(nanoseconds) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const bool repeat = argc == 3 && std::strcmp(argv[1], "--repeat") == 0;
    if (argc != (repeat ? 3 : 2)) {
        std::fputs("usage: kumoroku_window_bench [--repeat] DATAFILE\n", stderr);
        return 2;
    }
    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status, argv[argc - 1]);
    kumoroku::Form1::setMessageBoxHookForTesting(
        [](QMessageBox&) { std::fputs("the data file could not be expanded\n", stderr); });
    window.show();
    // On a display server the window is usable once it is mapped and painted.
    QElapsedTimer waitClock;
    waitClock.start();
    while (waitClock.elapsed() < 5000
        && !(window.windowHandle() != nullptr && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QGuiApplication::sync();
    if (repeat) {
        // A loop of its own: the application's quit would close the window.
        QEventLoop first;
        QTimer::singleShot(0, &window, [&] {
            window.Command1()->click();
            first.quit();
        });
        first.exec();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QGuiApplication::sync();
    }

    QElapsedTimer clock;
    clock.start();
    EventPassGaps gaps(clock);
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance();
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { gaps.pass(); });
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] { gaps.pass(); });

    qint64 pressed = 0;
    qint64 handlerReturned = 0;
    qint64 shown = 0;
    bool listVisible = false;
    QTimer::singleShot(0, &window, [&] {
        pressed = clock.nsecsElapsed();
        gaps.start();
        window.Command1()->click();
        handlerReturned = clock.nsecsElapsed();
        // The final status text and the list are painted by the pending
        // update; the round trip waits until the server has them.
        QCoreApplication::processEvents();
        QGuiApplication::sync();
        shown = clock.nsecsElapsed();
        gaps.stop();
        // Quitting closes the windows.
        listVisible = window.ListView1()->isVisible();
        QCoreApplication::quit();
    });
    QApplication::exec();

    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));
    std::printf("search-ms %.1f\n", ms(shown - pressed));
    std::printf("handler-ms %.1f\n", ms(handlerReturned - pressed));
    std::printf("rows %d\n", window.listModel()->rowCount());
    std::printf("isp-count %d\n", static_cast<int>(status.IspCount));
    std::printf("event-passes %d\n", gaps.passes());
    std::printf("longest-gap-ms %.1f\n", ms(gaps.longest()));
    std::printf("longest-gap-from-ms %.1f\n", ms(gaps.longestStart() - pressed));
    std::printf("press-gap-ms %.1f\n", ms(gaps.pressLongest()));
    std::printf("status-text %s\n", qPrintable(window.statusText()));
    std::printf("list-visible %d\n", listVisible ? 1 : 0);
    return 0;
}
