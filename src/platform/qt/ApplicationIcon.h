#pragma once

#include <QIcon>

class QPainter;

namespace kumoroku {

// The program's icon, drawn rather than loaded so it needs no image plugin;
// the main window, the help viewer and the desktop's exported icons all
// carry this one drawing.
QIcon applicationIcon();

// The icon's drawing on a size × size square from the painter's origin.
void paintApplicationIcon(QPainter& painter, int size);

} // namespace kumoroku
