#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace kumoroku {

namespace {

// QUrl reads "http://@host/" and "http://:@host/" as having no user
// information at all, but a browser may not: any '@' in the authority as
// written counts.
bool writesUserInfo(QStringView text)
{
    const qsizetype start = text.indexOf(u"://");
    if (start < 0)
        return false;
    const QStringView authority = text.mid(start + 3);
    qsizetype end = 0;
    while (end < authority.size() && !QStringView(u"/?#").contains(authority[end]))
        ++end;
    return authority.first(end).contains(u'@');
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
    return !url.host().isEmpty() && url.userInfo().isEmpty() && !writesUserInfo(text);
}

bool openWebAddress(const QString& text)
{
    if (!isOpenableWebAddress(text))
        return false;
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

} // namespace kumoroku
