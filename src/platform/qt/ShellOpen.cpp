#include "platform/qt/ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace kumoroku {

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
    return !url.host().isEmpty() && url.userName().isEmpty() && url.password().isEmpty();
}

bool openWebAddress(const QString& text)
{
    if (!isOpenableWebAddress(text))
        return false;
    return QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

} // namespace kumoroku
