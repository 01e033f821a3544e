/*
 * Opens the viewer's window on the file and topic from the command line and runs the event loop,
 * optionally fed with further topics from standard input.
 */
#include "helpviewer/HelpViewer.h"
#include "helpviewer/TopicRequests.h"

#include <QApplication>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kumoroku-help"));

    const kumoroku::help::HelpRequest request
        = kumoroku::help::parseHelpArguments(QApplication::arguments());
    kumoroku::help::HelpViewer viewer(request);
    if (request.requestsOnInput) {
        // The viewer owns the reader, so both go before app, which was made first.
        auto* requests = new kumoroku::help::TopicRequests(STDIN_FILENO, &viewer);
        QObject::connect(requests, &kumoroku::help::TopicRequests::topicRequested, &viewer,
            &kumoroku::help::HelpViewer::showTopic);
        QObject::connect(
            requests, &kumoroku::help::TopicRequests::closed, &app, &QApplication::quit);
    }
    viewer.show();
    viewer.raise();
    viewer.activateWindow();
    return app.exec();
}
