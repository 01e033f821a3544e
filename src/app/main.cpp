#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // Past a file size limit the copy's write fails and the search says so.
    kumoroku::ignoreFileSizeSignal();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kumoroku"));
    QApplication::setApplicationVersion(QStringLiteral("1.64"));
    kumoroku::registerJapaneseUiFont();
    QApplication::setFont(kumoroku::japaneseUiFont());
    QApplication::setWindowIcon(kumoroku::applicationIcon());

    kumoroku::SearchStatus status;
    kumoroku::Form1 window(status);
    window.show();
    return QApplication::exec();
}
