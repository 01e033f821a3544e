#pragma once

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace kumoroku {

// Centres a window by its frame (title bar and borders included) on the
// usable part of its screen. The frame is known only once the window manager
// has framed the window, after it is first shown: until then the window is
// placed as if its frame were that of the active window, and placed again
// until its own frame is centred. (A window whose native window was made
// before it was shown was put with its client area, not its frame, at the
// place asked: its frame stood a title bar above the centre, though the
// frame it had assumed was right, and no event came to say so: the frame is
// looked at again for a few seconds.) Once centred, later moves, the user's
// included, are left alone; the first hide ends the centring.
class FrameCentring final : public QObject
{
public:
    static void centre(QWidget* window) { new FrameCentring(window); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
            m_checks.start();
            check();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            check();
            break;
        case QEvent::Hide:
            finish();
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
        if (estimate.isNull() && active != nullptr && active != window)
            estimate = frameOf(active);
        place(estimate);
        window->installEventFilter(this);
        m_checks.setInterval(kCheckInterval);
        connect(&m_checks, &QTimer::timeout, this, [this] {
            if (++m_checksDone > kMaxChecks)
                m_checks.stop();
            check();
        });
    }

    void check()
    {
        const QMargins frame = frameOf(m_window);
        if (frame.isNull())
            return;
        if (m_window->frameGeometry() == centredFrame(frame))
            finish();
        else if (++m_placings <= kMaxPlacings)
            place(frame);
    }

    static QMargins frameOf(const QWidget* window)
    {
        const QRect outer = window->frameGeometry();
        const QRect inner = window->geometry();
        return { inner.left() - outer.left(), inner.top() - outer.top(),
            outer.right() - inner.right(), outer.bottom() - inner.bottom() };
    }

    // Where the frame belongs; empty without a screen.
    QRect centredFrame(const QMargins& frame) const
    {
        const QScreen* screen
            = m_window->screen() != nullptr ? m_window->screen() : QGuiApplication::primaryScreen();
        if (screen == nullptr)
            return {};
        QRect outer = QRect(QPoint(), m_window->size()).marginsAdded(frame);
        outer.moveCenter(screen->availableGeometry().center());
        return outer;
    }

    void place(const QMargins& frame)
    {
        // A window's position is its frame's.
        if (const QRect outer = centredFrame(frame); !outer.isEmpty())
            m_window->move(outer.topLeft());
    }

    void finish()
    {
        m_checks.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    // A window manager that keeps the window elsewhere is not fought.
    static constexpr int kMaxPlacings = 4;
    static constexpr int kCheckInterval = 50; // ms
    static constexpr int kMaxChecks = 60;
    QWidget* m_window;
    QTimer m_checks;
    int m_placings = 0;
    int m_checksDone = 0;
};

} // namespace kumoroku
