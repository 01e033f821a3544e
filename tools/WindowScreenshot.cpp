// kumoroku-window-screenshot: photographs the program's own main window after
// a search of the given data file, for the AppStream metainfo, so the picture
// a software centre shows is the window as this build draws it.
//   kumoroku-window-screenshot DATA_FILE WORK_FOLDER OUT.png
// Drawn offscreen (no display needed); WORK_FOLDER takes the search's working
// copy.

#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <cstdio>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawn as on a HiDPI screen: software centres show pictures at least
    // 620 pixels wide, and the window at scale 1 is narrower.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4) {
        std::fputs("usage: kumoroku-window-screenshot DATA_FILE WORK_FOLDER OUT.png\n", stderr);
        return 2;
    }
    kumoroku::registerJapaneseUiFont();
    QApplication::setFont(kumoroku::japaneseUiFont());
    QApplication::setWindowIcon(kumoroku::applicationIcon());

    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status, arguments[1].toStdString(),
        QDir(arguments[2]).filePath(QStringLiteral("kensaku.tmp")).toStdString());
    window.show();
    QCoreApplication::processEvents();

    // The area page with an area code, as a first search would be.
    window.TabRTF()->setCurrentIndex(0);
    window.Place1()->setText(QStringLiteral("03"));
    window.Command1()->click();
    QCoreApplication::processEvents();

    const QImage shot = window.grab().toImage();
    window.close();
    if (shot.isNull() || !shot.save(arguments[3], "PNG")) {
        std::fputs("kumoroku-window-screenshot: the screenshot could not be written\n", stderr);
        return 1;
    }
    return 0;
}
