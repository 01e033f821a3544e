#include "ui/main/ResultListView.h"

#include "ui/main/ResultListDelegate.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <vector>

namespace kumoroku {

namespace {

class ResultListHeader;

// The header's style: it asks the header how wide its resize grips are
// where the pointer is, and cuts a label too long for its section at the
// right, so that a right-aligned one keeps its start (the header's own
// elide mode does not reach the style's label in Qt 6.4).
class HeaderStyle final : public QProxyStyle
{
public:
    explicit HeaderStyle(const ResultListHeader* header);

    int pixelMetric(
        PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
        const QWidget* widget) const override;

private:
    const ResultListHeader* m_header;
};

// Column headers whose resize grips leave a narrow section its middle: the
// style's grips on either side of a section a few pixels wide would cover
// all of it, and a click there could never sort.
class ResultListHeader final : public QHeaderView
{
public:
    explicit ResultListHeader(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        auto* const style = new HeaderStyle(this);
        style->setParent(this);
        setStyle(style);
    }

    // The grip at each end of the section under the pointer: at most a third
    // of the section, so that its middle third takes clicks.
    int gripMargin(int styleMargin) const
    {
        const int logical = m_pointer < 0 ? -1 : logicalIndexAt(m_pointer);
        if (logical < 0)
            return styleMargin;
        return std::min(styleMargin, sectionSize(logical) / 3);
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            m_pointer = static_cast<QMouseEvent*>(event)->position().toPoint().x();
            break;
        default:
            m_pointer = -1;
            break;
        }
        const bool handled = QHeaderView::viewportEvent(event);
        m_pointer = -1;
        return handled;
    }

private:
    int m_pointer = -1;
};

HeaderStyle::HeaderStyle(const ResultListHeader* header)
    : QProxyStyle(QStyleFactory::create(QApplication::style()->name()))
    , m_header(header)
{
}

int HeaderStyle::pixelMetric(
    PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    const int value = QProxyStyle::pixelMetric(metric, option, widget);
    if (metric == PM_HeaderGripMargin && widget == m_header)
        return m_header->gripMargin(value);
    return value;
}

void HeaderStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
    const QWidget* widget) const
{
    const auto* const label = qstyleoption_cast<const QStyleOptionHeader*>(option);
    if (element != CE_HeaderLabel || label == nullptr || widget != m_header) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionHeader cut = *label;
    cut.text = label->fontMetrics.elidedText(label->text, Qt::ElideRight, label->rect.width());
    QProxyStyle::drawControl(element, &cut, painter, widget);
}

} // namespace

ResultListView::ResultListView(QWidget* parent)
    : QTableView(parent)
{
    setHorizontalHeader(new ResultListHeader(this));
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Several rows at once, for copying them; a press still opens the row.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new ResultListDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(0);
    fitRowHeight();
    header()->setSectionsMovable(false);
    header()->setSectionsClickable(true);
    header()->setHighlightSections(false);
    header()->setStretchLastSection(false);
    header()->setMinimumSectionSize(0);
    header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header()->setSortIndicatorShown(false);
    connect(header(), &QHeaderView::sectionClicked, this, &ResultListView::columnClicked);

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
    if ((bits & FullRowSelect) != 0)
        setSelectionBehavior(QAbstractItemView::SelectRows);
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

QList<int> ResultListView::selectedRows() const
{
    QList<int> rows;
    if (selectionModel() == nullptr)
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

QList<int> ResultListView::displayedColumns() const
{
    QList<int> columns;
    const QHeaderView* const bar = header();
    for (int visual = 0; visual < bar->count(); ++visual) {
        const int logical = bar->logicalIndex(visual);
        if (!bar->isSectionHidden(logical))
            columns.push_back(logical);
    }
    return columns;
}

std::string ResultListView::tableText(RowDialect dialect, const QList<int>& rows) const
{
    std::string out(rowsStart(dialect));
    if (model() == nullptr)
        return out;
    const QList<int> columns = displayedColumns();
    std::vector<QString> texts(static_cast<std::size_t>(columns.size()));
    std::vector<std::u16string_view> cells(texts.size());
    const auto appendLine = [&](auto textOf) {
        for (std::size_t c = 0; c < texts.size(); ++c) {
            texts[c] = textOf(columns[static_cast<qsizetype>(c)]);
            const QStringView view(texts[c]);
            cells[c] = std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size()));
        }
        appendRow(out, dialect, cells);
    };
    appendLine([this](int column) {
        return model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    });
    for (const int row : rows)
        appendLine([this, row](int column) {
            return model()->index(row, column).data(Qt::DisplayRole).toString();
        });
    return out;
}

void ResultListView::copySelection()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    const std::string text = tableText(RowDialect::SpreadsheetTsv, rows);
    QGuiApplication::clipboard()->setText(
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

QMenu* ResultListView::showContextMenu(const QPoint& globalPoint)
{
    auto* const menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ListView1Menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QMenu* const sort = menu->addMenu(qs(u"並べ替え(&O)"));
    sort->setObjectName(QStringLiteral("ListView1SortMenu"));
    // The columns as the header shows them, keyed 1 to 9, then A, B, ...
    const QString keys = QStringLiteral("123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    qsizetype key = 0;
    for (const int column : displayedColumns()) {
        if (header()->sectionSize(column) == 0 || model() == nullptr)
            continue;
        QString name = model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        if (name.isEmpty())
            name = model()->headerData(column, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        if (key < keys.size())
            name += QStringLiteral("(&%1)").arg(keys[key++]);
        connect(sort->addAction(name), &QAction::triggered, this,
            [this, column] { emit columnClicked(column); });
    }
    sort->setEnabled(!sort->isEmpty());
    menu->addSeparator();
    QAction* const copy = menu->addAction(qs(u"コピー(&C)"), this, &ResultListView::copySelection);
    copy->setObjectName(QStringLiteral("ListView1Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(!selectedRows().isEmpty());
    if (m_saveAction != nullptr)
        menu->addAction(m_saveAction);
    if (m_chartAction != nullptr)
        menu->addAction(m_chartAction);
    menu->popup(globalPoint);
    return menu;
}

void ResultListView::contextMenuEvent(QContextMenuEvent* event)
{
    showContextMenu(
        event->reason() == QContextMenuEvent::Mouse ? event->globalPos() : keyboardMenuPoint());
    event->accept();
}

// Below the current row's first visible cell, or the list's corner.
QPoint ResultListView::keyboardMenuPoint() const
{
    const QRect cell = visualRect(currentIndex());
    const QRect shown = viewport()->rect();
    if (cell.isValid() && shown.intersects(cell))
        return viewport()->mapToGlobal(
            QPoint(std::max(cell.left(), shown.left()), std::min(cell.bottom(), shown.bottom())));
    return viewport()->mapToGlobal(shown.topLeft());
}

void ResultListView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    emit mouseDown(event->button());
}

void ResultListView::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    const QModelIndex under = indexAt(event->position().toPoint());
    const int pointerRow = under.isValid() ? under.row() : -1;
    if (pointerRow != m_pointerRow) {
        m_pointerRow = pointerRow;
        emit rowHovered(pointerRow);
    }
    if ((m_exStyle & TrackSelect) == 0)
        return;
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
    QTableView::leaveEvent(event);
    if (m_pointerRow != -1) {
        m_pointerRow = -1;
        emit rowHovered(-1);
    }
    m_hovered = QPersistentModelIndex();
    m_hoverTimer.stop();
}

void ResultListView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        event->accept();
        return;
    }
    // The platform may send the Menu key as a context menu event of its own
    // (xcb does, before the key); the menu is up by then and takes the key.
    if (event->key() == Qt::Key_Menu
        || (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
        showContextMenu(keyboardMenuPoint());
        event->accept();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && selectedRow() >= 0) {
        emit mouseDown(Qt::LeftButton);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void ResultListView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fitRowHeight();
}

QModelIndex ResultListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // A list's Home and End go to its first and last row, where a table's go
    // to the ends of the row.
    if (action == MoveHome || action == MoveEnd)
        modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(action, modifiers);
}

void ResultListView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid() || !selectsRows(this))
        return;
    // One focus frame around the current row, from its first column to the
    // end of the last.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(option);
    frame.state |= QStyle::State_KeyboardFocusChange;
    const QPalette::ColorGroup group
        = (option.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
    frame.backgroundColor = option.palette.color(
        group, selectionModel()->isSelected(current) ? QPalette::Highlight : QPalette::Window);
    const QHeaderView* const bar = header();
    const int x = option.showDecorationSelected ? 0 : bar->sectionPosition(0);
    const QRect row(x - bar->offset(), rowViewportPosition(current.row()), bar->length() - x,
        rowHeight(current.row()));
    frame.rect = QStyle::visualRect(layoutDirection(), viewport()->rect(), row);
    QPainter painter(viewport());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

// Every row is one line of text: the height the item delegate gives such a
// line, as a list of uniform rows would use.
void ResultListView::fitRowHeight()
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    const int height
        = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height();
    verticalHeader()->setDefaultSectionSize(height);
}

void ResultListView::selectHoveredRow()
{
    if (!m_hovered.isValid() || selectionModel() == nullptr)
        return;
    selectionModel()->setCurrentIndex(
        m_hovered, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

} // namespace kumoroku
