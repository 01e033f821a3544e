#pragma once

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace kumoroku {

// A dialog whose frame has a title only: its window flags ask for no
// minimise, maximise or close (a fixed size takes maximising off as well).
// Some window managers (openbox) offer a minimise all the same, and
// minimising a dialog there takes its owner along; with no taskbar neither
// comes back. As a close is refused, so is a minimise: the dialog, and an
// owner minimised with it, are brought back at once.
class TitleOnlyFrame final : public QObject
{
public:
    static void keep(QWidget* dialog) { new TitleOnlyFrame(dialog); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && m_dialog->isMinimized())
            QTimer::singleShot(0, this, &TitleOnlyFrame::restore);
        return false;
    }

private:
    explicit TitleOnlyFrame(QWidget* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        dialog->setWindowFlags(
            dialog->windowType() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        dialog->installEventFilter(this);
    }

    static void unminimise(QWidget* window)
    {
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    }

    void restore()
    {
        if (!m_dialog->isVisible())
            return;
        if (QWidget* owner = m_dialog->parentWidget())
            unminimise(owner->window());
        unminimise(m_dialog);
    }

    QWidget* m_dialog;
};

} // namespace kumoroku
