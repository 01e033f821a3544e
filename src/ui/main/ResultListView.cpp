#include "ui/main/ResultListView.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace kumoroku {

ResultListView::ResultListView(QWidget* parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setSortIndicatorShown(false);

    // The desktop has no hover time of its own here; the tooltip delay is the
    // style's nearest "pointer at rest" time.
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, this));
    connect(&m_hoverTimer, &QTimer::timeout, this, &ResultListView::selectHoveredRow);
}

int ResultListView::addExStyle(int bits)
{
    const int before = m_exStyle;
    m_exStyle |= bits;
    if ((bits & FullRowSelect) != 0) {
        setSelectionBehavior(QAbstractItemView::SelectRows);
        setAllColumnsShowFocus(true);
    }
    if ((bits & TrackSelect) != 0)
        setMouseTracking(true);
    if ((bits & HeaderDragDrop) != 0)
        header()->setSectionsMovable(true);
    if ((bits & OneClickActivate) != 0) {
        setMouseTracking(true);
        viewport()->setAttribute(Qt::WA_Hover);
    }
    return before;
}

int ResultListView::selectedRow() const
{
    if (selectionModel() == nullptr)
        return -1;
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ResultListView::mousePressEvent(QMouseEvent* event)
{
    QTreeView::mousePressEvent(event);
    emit mouseDown(event->button());
}

void ResultListView::mouseMoveEvent(QMouseEvent* event)
{
    QTreeView::mouseMoveEvent(event);
    if ((m_exStyle & TrackSelect) == 0)
        return;
    const QModelIndex under = indexAt(event->position().toPoint());
    if (!under.isValid()) {
        m_hovered = QPersistentModelIndex();
        m_hoverTimer.stop();
    } else if (!m_hovered.isValid() || under.row() != m_hovered.row()) {
        m_hovered = under;
        m_hoverTimer.start();
    }
}

void ResultListView::leaveEvent(QEvent* event)
{
    QTreeView::leaveEvent(event);
    m_hovered = QPersistentModelIndex();
    m_hoverTimer.stop();
}

void ResultListView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        emit mouseDown(Qt::LeftButton);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void ResultListView::selectHoveredRow()
{
    if (!m_hovered.isValid() || selectionModel() == nullptr)
        return;
    selectionModel()->setCurrentIndex(
        m_hovered, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace kumoroku
