/*
 * Presents the rows of a search to Qt's views as a table, with the texts held in a RowTable.
 * m_announced is the row count the views have been told; queued rows lie in m_rows beyond it until
 * flushQueuedRows announces them in one insertion, and sort and appendRow flush first because they
 * need both counts equal. The estimate and total columns come and go through the column count
 * alone. Cleared rows may be freed on a second thread, which the next such clear or the destructor
 * joins.
 */
#include "ui/main/ResultListModel.h"

#include "platform/qt/QtText.h"
#include "search/RowWriter.h"

#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace kumoroku {

namespace {

// Texts stored per row: the sixteen columns, the estimate and the total.
constexpr int kStoredColumns = static_cast<int>(kRowTexts);

// Indexed by logical column. Column 15 is 0 wide, though the model still gives out its text.
constexpr std::array<int, kStoredColumns> kWidthTwips {
    1600,
    640,
    250,
    650,
    800,
    100,
    610,
    610,
    480,
    400,
    400,
    500,
    240,
    1440,
    5000,
    0,
    1200,
    1200,
};

// Address space the rows leave to the rest of the window (its views, the
// failure box): Qt does not survive an allocation that fails, the rows do.
constexpr std::size_t kSpareBytes = std::size_t { 16 } << 20;

// The period column's header shows nothing; a screen reader reads this.
constexpr int kPeriodColumn = 5;
constexpr std::u16string_view kPeriodSpokenHeader = u"期間";

} // namespace

ResultListModel::ResultListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    m_rows.setSpareBytes(kSpareBytes);
}

ResultListModel::~ResultListModel()
{
    // Destroying a std::thread that is still joinable ends the program, so the destructor waits
    // for the last rows to be freed.
    if (m_freeing.joinable())
        m_freeing.join();
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, hence 0 for a valid parent. Rows still queued are left
    // out, as views may not see a row before its insertion is announced.
    return parent.isValid() ? 0 : m_announced;
}

int ResultListModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_estimateShown ? kStoredColumns : ResultRow::ColumnCount;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const
{
    // Only the row is checked here; a column out of range gets an empty text from text().
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    default:
        return {};
    }
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return toQString(columnHeader(static_cast<std::size_t>(section)));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    case Qt::AccessibleTextRole:
        return section == kPeriodColumn ? QVariant(toQString(kPeriodSpokenHeader)) : QVariant();
    default:
        return {};
    }
}

void ResultListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    // The sort moves all of m_rows, so a row still queued could land in the announced range and
    // push an announced one out of it.
    flushQueuedRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Where each row came from, so that selections follow their rows.
    const std::vector<std::uint32_t> origin
        = m_rows.sort(static_cast<std::size_t>(column), order == Qt::DescendingOrder);
    // Turns origin round, since a persistent index knows its old row and needs the new one. With
    // origin {2, 0, 1} the row once at 2 is now at 0, and newPosition becomes {1, 2, 0}.
    std::vector<int> newPosition(origin.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        newPosition[origin[i]] = static_cast<int>(i);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(
            this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultListModel::appendRow(const ResultRow& row)
{
    // With nothing left queued, the new row's position is the announced count, and the insertion
    // covers exactly the row appended below.
    flushQueuedRows();
    const int position = rowCount();
    beginInsertRows({}, position, position);
    m_rows.append(row);
    m_announced = static_cast<int>(m_rows.size());
    endInsertRows();
}

void ResultListModel::queueRow(const ResultRow& row)
{
    m_rows.append(row);
}

void ResultListModel::flushQueuedRows()
{
    const int total = static_cast<int>(m_rows.size());
    if (total == m_announced)
        return;
    // The last row is inclusive: with 3 announced and 8 held, rows 3 to 7 are inserted. The return
    // above keeps an empty range from reaching Qt.
    beginInsertRows({}, m_announced, total - 1);
    m_announced = total;
    endInsertRows();
}

void ResultListModel::clear(Freeing freeing)
{
    // The old rows are gone before the views lay the list out anew: out of
    // memory, whatever the views do on a reset has their room.
    beginResetModel();
    RowTable old = std::exchange(m_rows, RowTable());
    // The setting made in the constructor went with the old table, so the new one needs it again.
    m_rows.setSpareBytes(kSpareBytes);
    const int announced = std::exchange(m_announced, 0);
    // Without announced rows no thread is started; rows queued but never announced are then freed
    // here.
    if (freeing == Freeing::AtOnce || announced == 0) {
        old.clear();
    } else {
        // One search's rows at a time: the next waits for the one before.
        if (m_freeing.joinable())
            m_freeing.join();
        try {
            // The lambda owns the moved rows, so the thread shares nothing with the model, which
            // can take new rows meanwhile.
            m_freeing = std::thread([rows = std::move(old)]() mutable { rows.clear(); });
        } catch (const std::system_error&) {
            old.clear();
        }
    }
    endResetModel();
}

void ResultListModel::setEstimateShown(bool shown)
{
    // A repeated call must not announce columns that are already there or already gone.
    if (shown == m_estimateShown)
        return;
    if (shown) {
        beginInsertColumns({}, kEstimateColumn, kTotalColumn);
        m_estimateShown = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, kEstimateColumn, kTotalColumn);
        m_estimateShown = false;
        endRemoveColumns();
    }
}

ResultListModel::Row ResultListModel::row(int index) const
{
    if (index < 0 || index >= rowCount())
        throw std::out_of_range("ResultListModel: no such row");
    Row texts;
    // Stops at ResultRow::ColumnCount, so the estimate and total are not in the copy even while
    // they are shown.
    for (int k = 0; k < ResultRow::ColumnCount; ++k)
        texts[static_cast<std::size_t>(k)] = text(index, k);
    return texts;
}

PlanBill ResultListModel::bill(int row) const
{
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("ResultListModel: no such row");
    return m_rows.bill(static_cast<std::size_t>(row));
}

QString ResultListModel::text(int row, int column) const
{
    // Out of range gives an empty text here, where row() and bill() throw. The column limit
    // follows m_estimateShown, so the estimate's texts are out of reach while it is hidden.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return toQString(m_rows.text(static_cast<std::size_t>(row), static_cast<std::size_t>(column)));
}

Qt::Alignment ResultListModel::columnAlignment(int column)
{
    // ResultListDelegate goes by this as well: a column not left-aligned gets the fixed-pitch
    // font, and a right-aligned one loses its leading blanks.
    switch (column) {
    case 1:
    case 3:
    case 4:
    case 6:
    case 7:
    case 9:
    case 10:
    case 11:
    case kEstimateColumn:
    case kTotalColumn:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 8:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

int ResultListModel::columnWidthTwips(int column)
{
    // Answers for the estimate and total even while they are hidden. A bad column makes at()
    // throw, -1 included, as the cast turns it into a huge index.
    return kWidthTwips.at(static_cast<std::size_t>(column));
}

} // namespace kumoroku
