// Shows the about dialog on a real display for a screenshot, then quits.
// Usage: kumoroku-about-screenshot DATAFILE [SECONDS]
#include "ui/about/Form2.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), { QStringLiteral("IPAPGothic") });
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));

    // A stand-in icon, so the picture area has something to show.
    QPixmap icon(32, 32);
    icon.fill(Qt::transparent);
    {
        QPainter painter(&icon);
        painter.setBrush(QColor(80, 140, 220));
        painter.drawEllipse(2, 8, 28, 18);
    }
    QApplication::setWindowIcon(QIcon(icon));

    const QStringList arguments = QApplication::arguments();
    const std::filesystem::path dataFile
        = arguments.size() > 1 ? arguments.at(1).toStdString() : "kumoroku.dat";
    const int seconds = arguments.size() > 2 ? arguments.at(2).toInt() : 4;

    kumoroku::Form2 dialog(dataFile);
    // exit(), not quit(): quit() asks the windows to close, and this one refuses.
    QTimer::singleShot(seconds * 1000, &app, [] { QApplication::exit(0); });
    dialog.show();
    return app.exec();
}
