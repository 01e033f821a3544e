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

namespace {

// Calls visit(table, depth) for every table of the document, depth counting
// the table itself; by hand, not by recursion: a hostile file nests as deep
// as it likes.
template<typename Visit>
void visitTables(const QTextDocument& document, Visit visit)
{
    std::vector<std::pair<const QTextFrame*, int>> pending { { document.rootFrame(), 0 } };
    while (!pending.empty()) {
        const auto [frame, outer] = pending.back();
        pending.pop_back();
        int depth = outer;
        if (const auto* table = qobject_cast<const QTextTable*>(frame))
            visit(*table, ++depth);
        for (const QTextFrame* child : frame->childFrames())
            pending.emplace_back(child, depth);
    }
}

} // namespace

int tableDepth(const QTextDocument& document)
{
    int deepest = 0;
    visitTables(
        document, [&deepest](const QTextTable&, int depth) { deepest = std::max(deepest, depth); });
    return deepest;
}

TableLoad tableLoad(const QTextDocument& document)
{
    TableLoad load;
    visitTables(document, [&load](const QTextTable& table, int depth) {
        load.cells += std::int64_t { table.rows() } * table.columns();
        if (depth == 1)
            load.characters += table.lastPosition() - table.firstPosition();
    });
    return load;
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

bool isBreakOpportunity(QChar c)
{
    switch (c.unicode()) {
    case 0x200B:
        return true;
    case 0x00A0:
    case 0x2007:
    case 0x202F:
        return false;
    default:
        return c.isSpace();
    }
}

namespace {

// Past the '>' that ends the tag starting at html[at], quoted values skipped.
qsizetype tagEnd(QStringView html, qsizetype at)
{
    QChar quote;
    for (qsizetype i = at + 1; i < html.size(); ++i) {
        const QChar c = html[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return html.size();
}

// Past the entity that starts at html[at] ("&amp;", "&#x3042;"), or past the
// '&' alone when none does.
qsizetype entityEnd(QStringView html, qsizetype at)
{
    constexpr qsizetype kLongestName = 32;
    qsizetype i = at + 1;
    while (i < html.size() && i - at <= kLongestName
        && (html[i].isLetterOrNumber() || html[i] == u'#'))
        ++i;
    return i < html.size() && i > at + 1 && html[i] == u';' ? i + 1 : at + 1;
}

bool startsTag(QStringView html, qsizetype at)
{
    if (html[at] != u'<' || at + 1 >= html.size())
        return false;
    const QChar next = html[at + 1];
    return next.isLetter() || next == u'/' || next == u'!' || next == u'?';
}

} // namespace

QString breakLongRuns(QStringView html, int longest)
{
    QString out;
    out.reserve(html.size() + html.size() / std::max(longest, 1) + 1);
    int run = 0;
    qsizetype i = 0;
    while (i < html.size()) {
        if (startsTag(html, i)) {
            qsizetype end = 0;
            if (html.sliced(i).startsWith(u"<!--")) {
                end = html.indexOf(u"-->", i + 4);
                end = end < 0 ? html.size() : end + 3;
            } else {
                end = tagEnd(html, i);
                // Their content is no text to lay out; their end tag is
                // copied as a tag of its own.
                for (const QStringView raw : { QStringView(u"style"), QStringView(u"script") }) {
                    const qsizetype after = i + 1 + raw.size();
                    if (html.sliced(i + 1).startsWith(raw, Qt::CaseInsensitive)
                        && (after >= html.size() || !isNameChar(html[after]))) {
                        const qsizetype close = html.indexOf(
                            QStringLiteral("</") + raw.toString(), end, Qt::CaseInsensitive);
                        end = close < 0 ? html.size() : close;
                    }
                }
            }
            out.append(html.sliced(i, end - i));
            i = end;
            continue;
        }
        // One character of text: an entity, a surrogate pair or a unit.
        const QChar c = html[i];
        qsizetype next = i + 1;
        char32_t codePoint = c.unicode();
        if (c == u'&') {
            next = entityEnd(html, i);
        } else if (c.isHighSurrogate() && next < html.size() && html[next].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(c, html[next]);
            ++next;
        }
        if (isBreakOpportunity(c)) {
            run = 0;
        } else {
            // What the document will hold: an entity is one unit.
            const int width = c == u'&' ? 1 : static_cast<int>(next - i);
            // A mark stays with its base, unless marks alone fill a run.
            if (run + width > longest && (!QChar::isMark(codePoint) || run + width > 2 * longest)) {
                out.append(QChar(0x200B));
                run = 0;
            }
            run += width;
        }
        out.append(html.sliced(i, next - i));
        i = next;
    }
    return out;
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
