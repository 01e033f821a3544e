#pragma once

class QWidget;

namespace kumoroku {

// Gives window the keyboard: activates and raises it, and where no window
// manager hands the focus on (an X server without one), sets the X input
// focus itself. Without this, a hidden dialog or a fresh start left the keys
// going nowhere until a click. A window not yet on the screen takes it once
// it is shown.
void takeKeyboardFocus(QWidget& window);

} // namespace kumoroku
