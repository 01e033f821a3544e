/*
 * Opens the help viewer at a topic and runs the about dialog modally, each when its KUMOROKU_HAVE_
 * switch is on at build time; with the switch off, the call does nothing.
 */
#include "ui/main/HelpAndAbout.h"

#include "platform/ProgramFolder.h"

#include <QWidget>

#if KUMOROKU_HAVE_HELP_LAUNCHER
#include "platform/HelpLauncher.h"
#endif
#if KUMOROKU_HAVE_ABOUT
#include "ui/about/Form2.h"
#endif

namespace kumoroku {

void showHelpTopic(const QString& helpFile, int topic)
{
#if KUMOROKU_HAVE_HELP_LAUNCHER
    startHelpViewer(helpFile, topic);
#else
    Q_UNUSED(helpFile);
    Q_UNUSED(topic);
#endif
}

void showAboutDialog(QWidget* parent)
{
#if KUMOROKU_HAVE_ABOUT
    Form2 dialog(platform::programFolder() / "kumoroku.dat", parent);
    dialog.exec();
#else
    Q_UNUSED(parent);
#endif
}

} // namespace kumoroku
