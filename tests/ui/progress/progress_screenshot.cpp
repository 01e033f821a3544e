// Shows the progress dialog at half way, for a look under a real X server:
//   xvfb-run -a -s "-screen 0 1024x768x24" sh -c
//     'kumoroku-progress-screenshot 3000 & sleep 1.5; import -window root /tmp/progress.png; wait'
// The argument is how long to stay open, in milliseconds (default: until killed).

#include "ui/progress/Form3.h"
#include "ui/progress/PictureBox.h"
#include "ui/progress/clsProgressBar.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The program's UI font, drawn with the Japanese Gothic that is installed.
    const QString uiFont = QStringLiteral(u"ＭＳ Ｐゴシック");
    QFont::insertSubstitutions(
        uiFont, { QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP") });
    QApplication::setFont(QFont(uiFont, 9));

    kumoroku::Form3 form;
    kumoroku::clsProgressBar& bar = form.progressBar();
    bar.setValueShow(false);
    bar.setUnit(QStringLiteral("0%"));
    bar.setMax(1750);

    bar.setValue(875);
    bar.setUnit(QStringLiteral("50%"));
    form.showProgress();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1) {
        QTimer::singleShot(args.at(1).toInt(), &app, &QApplication::quit);
    }
    return QApplication::exec();
}
