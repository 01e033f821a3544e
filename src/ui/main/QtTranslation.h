#pragma once

namespace kumoroku {

// Installs Qt's own Japanese translation, whatever the locale, so that what
// Qt draws itself (the file dialog, the fields' context menus, the tab
// strip's scroll buttons) speaks the windows' language. After the
// application is made; again is harmless. False where the translation is
// not installed (Debian's qt6-translations-l10n ships it).
bool installQtJapanese();

} // namespace kumoroku
