// Shows the real main window on the running X server and photographs the
// whole screen at one moment of its use:
//   kumoroku-screenshots start <out.png>
//   kumoroku-screenshots progress <out.png>   (a search under way)
//   kumoroku-screenshots result <out.png>     (after a search, list filled)
//   kumoroku-screenshots estimate <out.png>   (a search for 40 hours a month,
//                                              sorted by the estimate)
//   kumoroku-screenshots picture <out.png>    (the same in 03 with the
//                                              nationwide numbers, three
//                                              plans in 料金グラフ)
// The data file is the one beside the program.
#include "search/ResultRow.h"
#include "search/SearchStatus.h"
#include "ui/main/CostPictureWindow.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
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
        std::fprintf(stderr, "usage: %s start|progress|result|estimate|picture out.png\n", argv[0]);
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
            const bool pictured = stage == QLatin1String("picture");
            const bool estimate = stage == QLatin1String("estimate") || pictured;
            if (pictured) {
                window.Place1()->setText(QStringLiteral("03"));
                window.FormPlace2(1)->click();
            }
            window.TabRTF()->setCurrentIndex(estimate ? 4 : 1);
            if (estimate)
                window.FormEstimate()->setText(QStringLiteral("40"));
            window.Command1()->click();
            during.stop();
            if (estimate)
                window.ListView1_ColumnClick(kumoroku::kEstimateColumn + 1);
            if (pictured) {
                // Three plans of different kinds, far apart in the list.
                auto* selection = window.ListView1()->selectionModel();
                const int rows = window.ListView1()->model()->rowCount();
                for (const int row : { 0, rows / 2, rows - 1 })
                    selection->select(window.ListView1()->model()->index(row, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
                window.mnuFileChart()->trigger();
                if (kumoroku::CostPictureWindow* picture = window.costPicture()) {
                    picture->move(80, 120);
                    picture->resize(760, 560);
                }
            }
            if (stage == QLatin1String("result") || estimate)
                photograph(out);
        }
        window.close();
    });
    return QApplication::exec();
}
