// kumoroku_window_bench FILE: opens the main window over the data file FILE,
// presses the search button once with the start values and prints how long it
// took until the list was shown, and how often the window got to process
// events meanwhile. Run it on the offscreen platform.

#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: kumoroku_window_bench DATAFILE\n", stderr);
        return 2;
    }
    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status, argv[1]);
    kumoroku::Form1::setMessageBoxHookForTesting(
        [](QMessageBox&) { std::fputs("the data file could not be expanded\n", stderr); });
    window.show();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    // A short timer fires only when the search lets events through: the
    // longest gap between its ticks is the longest the window stayed deaf.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
        ++ticks;
    });
    timer.start();
    clock.start();

    window.Command1()->click();
    // The handler returns with the list shown; let it paint once.
    window.ListView1()->repaint();
    const qint64 elapsed = clock.nsecsElapsed();
    longestGap = std::max(longestGap, elapsed - lastTick);
    timer.stop();

    std::printf("search-ms %.1f\n", static_cast<double>(elapsed) / 1e6);
    std::printf("rows %d\n", window.listModel()->rowCount());
    std::printf("isp-count %d\n", static_cast<int>(status.IspCount));
    std::printf("event-ticks %d\n", ticks);
    std::printf("longest-gap-ms %.1f\n", static_cast<double>(longestGap) / 1e6);
    std::printf("list-visible %d\n", window.ListView1()->isVisible() ? 1 : 0);
    return 0;
}
