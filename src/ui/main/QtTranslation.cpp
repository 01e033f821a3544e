/*
 * Loads qtbase_ja from Qt's translations folder and installs it once per process; the static
 * pointer is set on success only, so after a failed load the next call tries again.
 */
#include "ui/main/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace kumoroku {

bool installQtJapanese()
{
    static QTranslator* installed = nullptr;
    if (installed != nullptr)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(
            QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace kumoroku
