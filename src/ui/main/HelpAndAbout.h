#pragma once

#include <QString>

class QWidget;

namespace kumoroku {

// The main window's way to the help viewer and the about dialog.
void showHelpTopic(const QString& helpFile, int topic);
void showAboutDialog(QWidget* parent);

} // namespace kumoroku
