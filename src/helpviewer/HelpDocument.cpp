#include "helpviewer/HelpDocument.h"

#include "platform/qt/ShellOpen.h"

#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <iterator>
#include <string_view>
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

namespace {

// Elements that never hold others, or that Qt closes when the next begins.
bool neverNests(QStringView name)
{
    static constexpr std::u16string_view names[]
        = { u"area", u"base", u"br", u"caption", u"col", u"colgroup", u"dd", u"dt", u"embed", u"hr",
              u"img", u"input", u"li", u"link", u"meta", u"option", u"p", u"param", u"source",
              u"tbody", u"td", u"tfoot", u"th", u"thead", u"tr", u"wbr" };
    for (const std::u16string_view known : names)
        if (name.compare(QStringView(known), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

} // namespace

bool nestsDeeperThan(QStringView html, int depth)
{
    std::vector<QStringView> open;
    qsizetype at = 0;
    while ((at = html.indexOf(u'<', at)) >= 0) {
        if (html.mid(at).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", at + 4);
            if (end < 0)
                break;
            at = end + 3;
            continue;
        }
        const bool closing = at + 1 < html.size() && html[at + 1] == u'/';
        const qsizetype start = at + (closing ? 2 : 1);
        qsizetype stop = start;
        while (stop < html.size() && isNameChar(html[stop]))
            ++stop;
        const QStringView name = html.sliced(start, stop - start);
        const qsizetype end = html.indexOf(u'>', stop);
        at = end < 0 ? html.size() : end + 1;
        if (name.isEmpty() || !name.front().isLetter() || neverNests(name))
            continue;
        if (closing) {
            const auto match = std::find_if(open.rbegin(), open.rend(),
                [name](QStringView o) { return o.compare(name, Qt::CaseInsensitive) == 0; });
            if (match != open.rend())
                open.erase(std::prev(match.base()), open.end());
            continue;
        }
        if (end > 0 && html[end - 1] == u'/')
            continue; // <name ... />
        open.push_back(name);
        if (static_cast<int>(open.size()) > depth)
            return true;
    }
    return false;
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
