#include "helpviewer/HelpViewer.h"

#include <QCommandLineParser>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>

namespace kumoroku::help {

HelpRequest parseHelpArguments(const QStringList& arguments)
{
    QCommandLineParser parser;
    const QCommandLineOption topicOption(QStringLiteral("topic"), QString(), QStringLiteral("n"));
    parser.addOption(topicOption);
    // Unknown options are not fatal: the viewer still opens what it can.
    parser.parse(arguments);

    HelpRequest request;
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty())
        request.file = files.first();
    bool ok = false;
    const int topic = parser.value(topicOption).toInt(&ok);
    request.topic = ok && topic > 0 ? topic : 0;
    return request;
}

QString topicAnchor(int topic)
{
    return topic > 0 ? QStringLiteral("topic-%1").arg(topic) : QStringLiteral("contents");
}

QString anchorToShow(const QTextDocument& document, int topic)
{
    QString wanted = topicAnchor(topic);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(wanted))
                return wanted;
        }
    }
    return topicAnchor(0);
}

HelpViewer::HelpViewer(const HelpRequest& request, QWidget* parent)
    : QTextBrowser(parent)
{
    setWindowTitle(QStringLiteral("クモロク ヘルプ"));
    resize(640, 480);
    setOpenExternalLinks(false);

    QFile file(request.file);
    if (request.file.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        setPlainText(request.file.isEmpty()
                ? QStringLiteral("ヘルプファイルが指定されていません。")
                : QStringLiteral("ヘルプファイル %1 を開けません。").arg(request.file));
        return;
    }
    setHtml(QString::fromUtf8(file.readAll()));
    m_anchor = anchorToShow(*document(), request.topic);
}

void HelpViewer::showEvent(QShowEvent* event)
{
    QTextBrowser::showEvent(event);
    // Scrolling needs the final width, which the window has only once shown.
    // The contents open the file at its very top.
    if (!m_scrolled && !m_anchor.isEmpty() && m_anchor != topicAnchor(0)) {
        m_scrolled = true;
        scrollToAnchor(m_anchor);
    }
}

} // namespace kumoroku::help
