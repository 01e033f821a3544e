#include "ui/main/AccessKeys.h"

#include "ui/main/CriteriaPages.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace kumoroku {

AccessKeys::AccessKeys(QWidget* window, CriteriaPages* pages, QMenuBar* menuBar)
    : QObject(window)
    , m_window(window)
    , m_pages(pages)
    , m_menuBar(menuBar)
{
    // Qt's own shortcut of an owner that is shown still matches as well:
    // its event is taken here, so that each press counts once.
    const auto watch = [this](QObject* owner, const QString& text) {
        const QKeySequence key = QKeySequence::mnemonic(text);
        if (key.isEmpty())
            return;
        owner->installEventFilter(this);
        if (!m_keys.contains(key))
            m_keys.append(key);
    };
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr)
            watch(label, label->text());
    }
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        watch(button, button->text());
    for (QAction* action : menuBar->actions()) {
        if (action->menu() == nullptr)
            continue;
        watch(menuBar, action->text());
    }
    // A shortcut of the window's own makes each key match while its owners
    // are hidden on a page behind.
    for (const QKeySequence& key : std::as_const(m_keys)) {
        auto* shortcut = new QShortcut(key, window);
        shortcut->setContext(Qt::WindowShortcut);
        const auto go = [this, key] { press(key); };
        connect(shortcut, &QShortcut::activated, this, go);
        connect(shortcut, &QShortcut::activatedAmbiguously, this, go);
    }
}

AccessKeys::~AccessKeys() = default;

bool AccessKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Shortcut) {
        const QKeySequence key = static_cast<QShortcutEvent*>(event)->key();
        if (m_keys.contains(key)) {
            press(key);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void AccessKeys::press(const QKeySequence& key)
{
    // The round goes on from a menu of the bar that is open (it keeps the
    // window's shortcuts alive), or that the Alt of this press closed.
    const QWidget* focus = m_window->focusWidget();
    QAction* openMenu = nullptr;
    for (QAction* action : m_menuBar->actions()) {
        if (action->menu() != nullptr
            && (action->menu()->isVisible()
                || (action == m_menuOpened && key == m_menuOpenedKey && focus == m_focusBelowMenu)))
            openMenu = action;
    }
    m_menuOpened = nullptr;
    QList<const QWidget*> buddies;
    for (const QLabel* label : m_window->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr && QKeySequence::mnemonic(label->text()) == key)
            buddies.append(label->buddy());
    }
    // In the focus order, then the menu titles; current is the last one at
    // or before the focus (or the menu just left).
    QList<Target> targets;
    qsizetype current = -1;
    for (QWidget* widget = m_window->nextInFocusChain(); widget != m_window;
         widget = widget->nextInFocusChain()) {
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        const bool hasKey = buddies.contains(widget)
            || (button != nullptr && QKeySequence::mnemonic(button->text()) == key);
        if (hasKey && widget->isEnabled() && m_pages->isShownOrBehind(widget))
            targets.append({ widget, nullptr });
        if (widget == focus)
            current = targets.size() - 1;
    }
    for (QAction* action : m_menuBar->actions()) {
        if (action->menu() != nullptr && action->isVisible() && action->isEnabled()
            && QKeySequence::mnemonic(action->text()) == key) {
            if (action == openMenu)
                current = targets.size();
            targets.append({ nullptr, action });
        }
    }
    if (targets.isEmpty())
        return;

    const Target& next = targets.at((current + 1) % targets.size());
    if (next.menu != nullptr) {
        m_menuBar->setActiveAction(next.menu);
        m_menuOpened = next.menu;
        m_menuOpenedKey = key;
        m_focusBelowMenu = focus;
        return;
    }
    if (openMenu != nullptr)
        openMenu->menu()->close();
    m_pages->bringToFront(next.control);
    next.control->setFocus(Qt::ShortcutFocusReason);
    if (auto* button = qobject_cast<QAbstractButton*>(next.control);
        button != nullptr && targets.size() == 1)
        button->animateClick();
}

} // namespace kumoroku
