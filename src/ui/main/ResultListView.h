#pragma once

#include "search/RowWriter.h"

#include <QAction>
#include <QHeaderView>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <string>

class QMenu;

namespace kumoroku {

// The report list: full-row selection, a row selected when the pointer rests
// on it for the hover time, movable column headers, and a signal for every
// button press after the press has selected its row. A table without row
// headers, grid or per-row layout: rows of one height cost nothing to show,
// however many there are.
class ResultListView final : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListView)

public:
    explicit ResultListView(QWidget* parent = nullptr);

    // The column headers.
    QHeaderView* header() const { return horizontalHeader(); }

    // The list's extended styles, as bits: full-row selection (32), selection
    // of the row the pointer rests on (8), movable column headers (16) and one
    // click activation with a hot-tracked row (64). Adds the given bits and
    // returns the styles before the change.
    enum ExStyle : int
    {
        TrackSelect = 8,
        HeaderDragDrop = 16,
        FullRowSelect = 32,
        OneClickActivate = 64,
    };
    int addExStyle(int bits);
    int exStyle() const { return m_exStyle; }

    // How long the pointer must rest on a row before the row is selected.
    int hoverTime() const { return m_hoverTimer.interval(); }

    // The row selected now (the first of several), or -1.
    int selectedRow() const;
    // Every selected row, in the list's order.
    QList<int> selectedRows() const;
    // Logical column indices in the order the header shows them.
    QList<int> displayedColumns() const;
    // The given rows with a header line first, columns as displayed.
    std::string tableText(RowDialect dialect, const QList<int>& rows) const;
    // Ctrl+C: the selected rows as TSV with their headers, to the clipboard.
    void copySelection();
    // The main window's command that saves the results, offered in the
    // list's context menu beside コピー.
    void setSaveAction(QAction* action) { m_saveAction = action; }
    void setChartAction(QAction* action) { m_chartAction = action; }
    // The context menu (right click, the Menu key, Shift+F10) at a global
    // point; the keyboard's opens at the current row.
    QMenu* showContextMenu(const QPoint& globalPoint);

signals:
    // A column header was clicked, or its column chosen from the context
    // menu's 並べ替え: the column's logical index.
    void columnClicked(int logicalIndex);
    // After the view has handled the press; Enter on a selected row counts
    // as a left press.
    void mouseDown(Qt::MouseButton button);
    // The row under the pointer changed; -1 when the pointer left the rows.
    void rowHovered(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QPoint keyboardMenuPoint() const;
    void selectHoveredRow();
    void fitRowHeight();

    int m_exStyle = 0;
    QTimer m_hoverTimer;
    QPersistentModelIndex m_hovered;
    int m_pointerRow = -1;
    QPointer<QAction> m_saveAction;
    QPointer<QAction> m_chartAction;
};

} // namespace kumoroku
