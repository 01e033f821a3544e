#include "platform/qt/WindowFocus.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <memory>

#ifdef KUMOROKU_WITH_XCB
#include <xcb/xcb.h>
#endif

namespace kumoroku {

namespace {

#ifdef KUMOROKU_WITH_XCB
xcb_connection_t* xcbConnection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// A window manager announces itself with this property on the root window.
bool windowManagerRuns(xcb_connection_t* connection, xcb_window_t root)
{
    static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
    const xcb_intern_atom_cookie_t atomCookie
        = xcb_intern_atom(connection, 1, sizeof name - 1, name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, atomCookie, nullptr), &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    return reply && xcb_get_property_value_length(reply.get()) > 0;
}
#endif

// With no window manager nothing gives a window the focus, and Qt's own
// request carries the time of its last event, which the server ignores when
// the focus has changed since (the dialog's unmap moved it to the root).
void setXInputFocus([[maybe_unused]] QWidget& window)
{
#ifdef KUMOROKU_WITH_XCB
    xcb_connection_t* connection = xcbConnection();
    if (connection == nullptr)
        return;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_screen_iterator_t screen = xcb_setup_roots_iterator(setup);
    if (screen.rem == 0 || windowManagerRuns(connection, screen.data->root))
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT,
        static_cast<xcb_window_t>(window.winId()), XCB_CURRENT_TIME);
    xcb_flush(connection);
#endif
}

void focusNow(QWidget& window)
{
    window.raise();
    window.activateWindow();
    setXInputFocus(window);
}

// Waits for the window to be on the screen: before that the X server
// refuses the focus (the window is not viewable).
class FocusWhenExposed final : public QObject
{
public:
    explicit FocusWhenExposed(QWidget& window)
        : QObject(window.windowHandle())
        , m_window(&window)
    {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            if (m_window)
                focusNow(*m_window);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

void takeKeyboardFocus(QWidget& window)
{
    if (!window.isVisible())
        return;
    if (window.windowHandle() != nullptr && !window.windowHandle()->isExposed()) {
        new FocusWhenExposed(window);
        return;
    }
    focusNow(window);
}

} // namespace kumoroku
