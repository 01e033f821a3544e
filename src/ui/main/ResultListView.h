#pragma once

#include "search/RowWriter.h"

#include <QHeaderView>
#include <QList>
#include <QPersistentModelIndex>
#include <QTableView>
#include <QTimer>
#include <string>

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

signals:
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

private:
    void selectHoveredRow();
    void fitRowHeight();

    int m_exStyle = 0;
    QTimer m_hoverTimer;
    QPersistentModelIndex m_hovered;
    int m_pointerRow = -1;
};

} // namespace kumoroku
