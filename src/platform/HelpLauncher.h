#pragma once

#include <QString>

#include <functional>

namespace kumoroku {

// Starts our help viewer (kumoroku-help, beside the program) detached, on the
// given help file; topic 0 shows the contents. The caller never waits for it.
// Returns false when the viewer could not be started.
bool startHelpViewer(const QString& helpFile, int topic);

// Replaces the real launch in tests; an empty hook restores it.
void setHelpLauncherForTesting(std::function<void(const QString& helpFile, int topic)> hook);

}  // namespace kumoroku
