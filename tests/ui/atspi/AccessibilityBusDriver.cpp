// Shows the main window and both dialogs, as a search and the about box
// show them, for a reader on the accessibility bus; ends when it is told
// to (or after a minute).
#include "TestData.h"
#include "search/SearchStatus.h"
#include "ui/about/Form2.h"
#include "ui/main/Form1.h"
#include "ui/main/QtTranslation.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

using namespace kumoroku;

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kumoroku-a11y-driver"));
    installQtJapanese();
    registerJapaneseUiFont();
    QApplication::setFont(japaneseUiFont());

    SearchStatus status;
    const auto folder = kumoroku::testing::scratchFolder("atspi");
    kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
    Form1 window(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
    window.show();

    Form3 progress;
    clsProgressBar& bar = progress.progressBar();
    bar.setValueShow(false);
    bar.setMax(200);
    bar.setUnit(QStringLiteral("50%"));
    bar.setValue(100);
    progress.showProgress();

    Form2 about(folder / "kumoroku.dat", &window);
    about.open();

    QTimer::singleShot(60000, &app, &QApplication::quit);
    std::puts("ready");
    std::fflush(stdout);
    return QApplication::exec();
}
