#include "helpviewer/HelpViewer.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kumoroku-help"));

    kumoroku::help::HelpViewer viewer(kumoroku::help::parseHelpArguments(app.arguments()));
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
    return app.exec();
}
