// Shows the real main window on the running X server and photographs the
// whole screen at one moment of its use:
//   kumoroku-screenshots start <out.png>
//   kumoroku-screenshots progress <out.png>   (a search under way)
//   kumoroku-screenshots result <out.png>     (after a search, list filled)
//   kumoroku-screenshots estimate <out.png>   (a search for 40 hours a month,
//                                              sorted by the estimate)
// The data file is the one beside the program.
#include "search/ResultRow.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <cstdio>

namespace {

void photograph(const QString& out)
{
    // Let every pending paint reach the server first.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QGuiApplication::primaryScreen()->grabWindow(0).save(out);
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s start|progress|result|estimate out.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    kumoroku::registerJapaneseUiFont();
    QApplication::setFont(kumoroku::japaneseUiFont());
    QApplication::setWindowIcon(kumoroku::applicationIcon());
    const QString stage = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status);
    window.move(40, 40);
    window.show();

    QTimer::singleShot(500, &window, [&] {
        if (stage == QLatin1String("start")) {
            photograph(out);
        } else {
            bool taken = false;
            QTimer during;
            during.setInterval(0);
            QObject::connect(&during, &QTimer::timeout, [&] {
                if (stage == QLatin1String("progress") && !taken
                    && window.progressBar().Value() >= 600) {
                    taken = true;
                    photograph(out);
                }
            });
            during.start();
            const bool estimate = stage == QLatin1String("estimate");
            window.TabRTF()->setCurrentIndex(estimate ? 4 : 1);
            if (estimate)
                window.FormEstimate()->setText(QStringLiteral("40"));
            window.Command1()->click();
            during.stop();
            if (estimate)
                window.ListView1_ColumnClick(kumoroku::kEstimateColumn + 1);
            if (stage == QLatin1String("result") || estimate)
                photograph(out);
        }
        window.close();
    });
    return QApplication::exec();
}
