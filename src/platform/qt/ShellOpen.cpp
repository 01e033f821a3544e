#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace kumoroku {

namespace {

// The authority as written: what follows "://" up to the path, query or
// fragment.
QStringView writtenAuthority(QStringView text)
{
    const qsizetype start = text.indexOf(u"://");
    if (start < 0)
        return {};
    const QStringView authority = text.mid(start + 3);
    qsizetype end = 0;
    while (end < authority.size() && !QStringView(u"/?#").contains(authority[end]))
        ++end;
    return authority.first(end);
}

// The host as written, without a port (an IP literal keeps its brackets).
QStringView writtenHost(QStringView authority)
{
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close < 0 ? authority : authority.first(close + 1);
    }
    const qsizetype colon = authority.lastIndexOf(u':');
    return colon < 0 ? authority : authority.first(colon);
}

// QUrl rewrites some hosts: numeric shorthand ("127.1"), and an ACE label
// that is not in canonical form comes back as a different label. The host
// that would be opened must be the host that was written.
bool opensWrittenHost(const QUrl& url, QStringView written)
{
    const QString opened = url.host(QUrl::FullyEncoded).toLower();
    if (written.startsWith(u'['))
        return written.mid(1, written.size() - 2).toString().toLower() == opened;
    bool ascii = true;
    for (const QChar c : written)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        return written.toString().toLower() == opened;
    return QString::fromLatin1(QUrl::toAce(written.toString())).toLower() == opened;
}

} // namespace

bool isOpenableWebAddress(const QString& text)
{
    // QUrl's tolerant parsing trims and repairs; what the browser gets must be
    // exactly what was checked.
    if (text.isEmpty() || text.startsWith(QLatin1Char('-')) || text != text.trimmed())
        return false;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // QUrl reads "http://@host/" and "http://:@host/" as having no user
    // information at all, but a browser may not: any '@' in the authority as
    // written counts.
    const QStringView authority = writtenAuthority(text);
    return !url.host().isEmpty() && url.userInfo().isEmpty() && !authority.contains(u'@')
        && opensWrittenHost(url, writtenHost(authority));
}

bool openWebAddress(const QString& text)
{
    if (!isOpenableWebAddress(text))
        return false;
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

} // namespace kumoroku
