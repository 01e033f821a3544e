#include "platform/qt/FileDate.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace kumoroku {

QString fileDateText(const std::filesystem::path& file)
{
    const QFileInfo info(file);
    // A file the search could not read has no edition to show.
    if (!info.isFile() || !info.isReadable())
        return {};
    const QDateTime modified = info.lastModified();
    if (!modified.isValid())
        return {};
    return QLocale().toString(modified.date(), QLocale::ShortFormat);
}

} // namespace kumoroku
