#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kumoroku {

// Starts our help viewer (kumoroku-help, beside the program or in our libexec
// folder) detached, on the
// given help file; topic 0 shows the contents. The caller never waits for it.
// Returns false when the viewer could not be started.
bool startHelpViewer(const QString& helpFile, int topic);

// Replaces the real launch in tests; an empty hook restores it.
void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook);

// The viewer's command line (without the program): "--topic N" for a topic,
// then the help file.
QStringList helpViewerArguments(const QString& helpFile, int topic);

} // namespace kumoroku
