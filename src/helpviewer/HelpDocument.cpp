#include "helpviewer/HelpDocument.h"

#include "platform/qt/ShellOpen.h"

#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <utility>
#include <vector>

namespace kumoroku::help {

QString topicAnchor(int topic)
{
    return topic > 0 ? QStringLiteral("topic-%1").arg(topic) : QStringLiteral("contents");
}

bool hasAnchor(const QTextDocument& document, const QString& anchor)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return true;
        }
    }
    return false;
}

QString anchorToShow(const QTextDocument& document, int topic)
{
    const QString wanted = topicAnchor(topic);
    return hasAnchor(document, wanted) ? wanted : topicAnchor(0);
}

int tableDepth(const QTextDocument& document)
{
    // By hand, not by recursion: a hostile file nests as deep as it likes.
    int deepest = 0;
    std::vector<std::pair<const QTextFrame*, int>> pending { { document.rootFrame(), 0 } };
    while (!pending.empty()) {
        const auto [frame, outer] = pending.back();
        pending.pop_back();
        const int depth = outer + (qobject_cast<const QTextTable*>(frame) != nullptr ? 1 : 0);
        deepest = std::max(deepest, depth);
        for (const QTextFrame* child : frame->childFrames())
            pending.emplace_back(child, depth);
    }
    return deepest;
}

HelpLink classifyHelpLink(const QUrl& link)
{
    // A link QUrl could not read keeps its fragment but loses the rest.
    if (!link.isValid())
        return {};
    // Only a bare "#name": a scheme, host, path or query would point outside.
    if (link.scheme().isEmpty() && link.authority().isEmpty() && link.path().isEmpty()
        && !link.hasQuery() && link.hasFragment() && !link.fragment().isEmpty())
        return { HelpLink::Kind::Topic, link.fragment(QUrl::FullyDecoded) };
    const QString text = link.toString(QUrl::FullyEncoded);
    if (isOpenableWebAddress(text))
        return { HelpLink::Kind::Web, text };
    return {};
}

QVariant HelpDocument::loadResource(int type, const QUrl& name)
{
    Q_UNUSED(name)
    ++m_refused;
    // Never an invalid or empty value: Qt's image handler reads the file
    // itself when it gets no picture, so it gets a blank one.
    if (type == QTextDocument::ImageResource) {
        QImage blank(1, 1, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        return blank;
    }
    if (type == QTextDocument::StyleSheetResource || type == QTextDocument::HtmlResource)
        return QString();
    return QByteArray();
}

} // namespace kumoroku::help
