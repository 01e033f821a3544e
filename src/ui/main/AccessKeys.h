#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>

class QAction;
class QMenuBar;
class QWidget;

namespace kumoroku {

class CriteriaPages;

// The access keys (Alt and the underlined letter) of a window whose controls
// lie partly on pages behind the one in front. Qt matches a control's key
// only while the control is shown, so the key of a page behind fell through
// to the focused field as a typed letter. Here every key of the window's
// labels, buttons and menu titles reaches its control wherever it is,
// bringing its page to the front. A key of one control acts as that
// control's own key does; a key that several share goes to the next of
// them after the focus on each press (in the focus order, the menu titles
// last, and round again), moving the focus or opening the menu only.
class AccessKeys final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccessKeys)

public:
    // Reads the keys from the window's controls and the bar's menu titles
    // as they are when it is made: after all of them.
    AccessKeys(QWidget* window, CriteriaPages* pages, QMenuBar* menuBar);
    ~AccessKeys() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A control that a key reaches (the label's buddy, or the button), or a
    // menu title.
    struct Target
    {
        QWidget* control = nullptr;
        QAction* menu = nullptr;
    };

    void press(const QKeySequence& key);

    QWidget* m_window;
    CriteriaPages* m_pages;
    QMenuBar* m_menuBar;
    // Every key read at the start.
    QList<QKeySequence> m_keys;
    // The menu that the last press opened, with its key and the focus then.
    const QAction* m_menuOpened = nullptr;
    QKeySequence m_menuOpenedKey;
    const QWidget* m_focusBelowMenu = nullptr;
};

} // namespace kumoroku
