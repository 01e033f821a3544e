/*
 * Draws the result list's cells and shows a tooltip for a text that does not fit. Painting and
 * tooltips both start from cellOption, which runs initStyleOption on a copy of the view's option,
 * so the cut test measures the same text and font that paint draws. Both also take the space for
 * the text from textRoom.
 */
#include "ui/main/ResultListDelegate.h"

#include "ui/main/UiLook.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace kumoroku {

namespace {

QRect textRoom(const QStyleOptionViewItem& cell)
{
    return cell.rect.adjusted(
        ResultListDelegate::kTextMargin, 0, -ResultListDelegate::kTextMargin, 0);
}

} // namespace

bool selectsRows(const QWidget* view)
{
    const auto* const items = qobject_cast<const QAbstractItemView*>(view);
    return items != nullptr && items->selectionBehavior() == QAbstractItemView::SelectRows;
}

void ResultListDelegate::initStyleOption(
    QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (selectsRows(option->widget))
        option->state &= ~QStyle::State_HasFocus;
    if ((option->displayAlignment & Qt::AlignLeft) != 0)
        return;
    if ((option->displayAlignment & Qt::AlignRight) != 0) {
        // For "  980円" two blanks are counted and removed, leaving "980円". Only the option's text
        // changes; the model keeps its padding.
        qsizetype blanks = 0;
        while (blanks < option->text.size() && option->text[blanks] == QLatin1Char(' '))
            ++blanks;
        option->text.remove(0, blanks);
    }
    option->font = fixedPitchTwin(option->font);
    // The metrics have to follow the font: isCut and the elision in paint measure with them.
    option->fontMetrics = QFontMetrics(option->font);
}

QStyleOptionViewItem ResultListDelegate::cellOption(
    const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    return cell;
}

bool ResultListDelegate::isCut(const QStyleOptionViewItem& cell)
{
    // In a cell 50 pixels wide the margins leave 46: a text of 46 still fits, one of 47 is cut.
    return cell.fontMetrics.horizontalAdvance(cell.text) > textRoom(cell).width();
}

void ResultListDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem cell = cellOption(option, index);
    const QString text = cell.text;
    // The style draws the cell without its text, which is drawn here with
    // the list's own margins.
    cell.text.clear();
    const QWidget* const widget = cell.widget;
    QStyle* const style = widget != nullptr ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    if (text.isEmpty())
        return;
    const QRect room = textRoom(cell);
    // Disabled is tested first, so a disabled cell keeps its disabled colours in an inactive
    // window too.
    const QPalette::ColorGroup group = (cell.state & QStyle::State_Enabled) == 0
        ? QPalette::Disabled
        : (cell.state & QStyle::State_Active) == 0 ? QPalette::Inactive
                                                   : QPalette::Normal;
    const bool selected = (cell.state & QStyle::State_Selected) != 0;
    // Font, pen and clip are put back afterwards, because the view goes on using this painter for
    // other cells.
    painter->save();
    painter->setFont(cell.font);
    painter->setPen(
        cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(cell.rect);
    painter->drawText(room, static_cast<int>(cell.displayAlignment) | Qt::TextSingleLine,
        cell.fontMetrics.elidedText(text, Qt::ElideRight, room.width()));
    painter->restore();
}

bool ResultListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event == nullptr || view == nullptr || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QStyleOptionViewItem cell = cellOption(option, index);
    if (!isCut(cell)) {
        // A tip still up from a cut cell would otherwise stay while the pointer rests on one that
        // fits.
        QToolTip::hideText();
        event->ignore();
        return false;
    }
    // Given the cell's rectangle, Qt hides the tip once the pointer leaves the cell.
    QToolTip::showText(event->globalPos(), cell.text, view->viewport(), cell.rect);
    return true;
}

} // namespace kumoroku
