#pragma once

#include <QFont>
#include <QStyledItemDelegate>

namespace kumoroku {

// Whether the view selects whole rows, where the focus belongs to the row.
bool selectsRows(const QWidget* view);

// Draws the list's cells as a report list does. Right-aligned amounts lose
// the blanks that pad them for the text sort, and every cell that is not
// left-aligned (the number columns) is drawn in the fixed-pitch twin of the
// list's font: the same glyphs, with half-width digits half an em wide as in
// the faces the column widths were chosen for, so "2000円" fits 640 twips.
// Cells keep narrow margins; a text still too long is cut at the right with
// "…" and shows whole as the cell's tooltip. With full-row selection the
// focus belongs to the row, not to one cell.
class ResultListDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListDelegate)

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Pixels between a cell's text and either edge of its cell.
    static constexpr int kTextMargin = 2;

    // The font and text a cell is drawn with, and whether that text is cut
    // in the option's rectangle.
    QStyleOptionViewItem cellOption(
        const QStyleOptionViewItem& option, const QModelIndex& index) const;
    static bool isCut(const QStyleOptionViewItem& cell);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace kumoroku
