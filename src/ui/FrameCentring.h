#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QWidget>

namespace kumoroku {

// Centres a window by its frame (title bar and borders included) on the
// usable part of its screen. The frame is known only once the window manager
// has framed the window, after it is first shown: until then the window is
// placed as if its frame were that of the active window, and placed again
// when its own frame is known to differ. Later moves, the user's included,
// are left alone, and the first hide ends the centring.
class FrameCentring final : public QObject
{
public:
    static void centre(QWidget* window) { new FrameCentring(window); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            if (const QMargins frame = frameOf(m_window); !frame.isNull() && frame != m_placedWith)
                place(frame);
            break;
        case QEvent::Hide:
            deleteLater();
            break;
        default:
            break;
        }
        return false;
    }

private:
    explicit FrameCentring(QWidget* window)
        : QObject(window)
        , m_window(window)
    {
        const QWidget* active = QApplication::activeWindow();
        QMargins estimate = frameOf(window);
        if (estimate.isNull() && active != nullptr && active != window) {
            estimate = frameOf(active);
            // A window that cannot be resized gets no resize handle: its
            // bottom border is as thin as its sides.
            if (window->minimumSize() == window->maximumSize())
                estimate.setBottom(estimate.left());
        }
        place(estimate);
        window->installEventFilter(this);
    }

    static QMargins frameOf(const QWidget* window)
    {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return { inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom() };
    }

    void place(const QMargins& frame)
    {
        m_placedWith = frame;
        const QScreen* screen
            = m_window->screen() != nullptr ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return;
        QRect outer = QRect(QPoint(), m_window->size()).marginsAdded(frame);
        outer.moveCenter(screen->availableGeometry().center());
        // A window's position is its frame's, except where its native window
        // exists and Qt does not know its frame yet: then the client area goes
        // where asked, and the frame a title bar above (the frame assumed was
        // right, so nothing would place it again).
        QPoint at = outer.topLeft();
        if (m_window->testAttribute(Qt::WA_WState_Created) && frameOf(m_window).isNull())
            at += QPoint(frame.left(), frame.top());
        m_window->move(at);
    }

    QWidget* m_window;
    QMargins m_placedWith;
};

} // namespace kumoroku
