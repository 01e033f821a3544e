#include "ui/main/ResultListModel.h"

#include "platform/qt/QtText.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace kumoroku {

namespace {

// Texts stored per row: the sixteen columns and the estimate.
constexpr int kStoredColumns = ResultRow::ColumnCount + 1;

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
};

// The period column's header shows nothing; a screen reader reads this.
constexpr int kPeriodColumn = 5;
constexpr std::u16string_view kPeriodSpokenHeader = u"期間";

// A packed row: the end of each text as two code units (low, high), then
// the texts.
constexpr std::size_t kHeaderUnits = std::size_t { 2 } * kStoredColumns;

std::uint32_t packedEnd(const char16_t* row, int column)
{
    const auto k = static_cast<std::size_t>(column);
    return static_cast<std::uint32_t>(row[2 * k])
        | (static_cast<std::uint32_t>(row[2 * k + 1]) << 16);
}

std::u16string_view packedText(const char16_t* row, int column)
{
    const std::uint32_t begin = column == 0 ? 0 : packedEnd(row, column - 1);
    return { row + kHeaderUnits + begin, packedEnd(row, column) - begin };
}

} // namespace

ResultListModel::ResultListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

ResultListModel::~ResultListModel() = default;

int ResultListModel::rowCount(const QModelIndex& parent) const
{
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
        return toQString(section == kEstimateColumn
                ? kEstimateHeader
                : kColumnHeaders.at(static_cast<std::size_t>(section)));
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
    flushQueuedRows();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Remember where each row came from so that selections follow their rows.
    std::vector<int> origin(m_rows.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        origin[i] = static_cast<int>(i);
    std::stable_sort(origin.begin(), origin.end(), [&](int a, int b) {
        const std::u16string_view left = packedText(m_rows[static_cast<std::size_t>(a)], column);
        const std::u16string_view right = packedText(m_rows[static_cast<std::size_t>(b)], column);
        return order == Qt::AscendingOrder ? left < right : right < left;
    });
    std::vector<const char16_t*> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPosition(m_rows.size());
    for (std::size_t i = 0; i < origin.size(); ++i) {
        sorted.push_back(m_rows[static_cast<std::size_t>(origin[i])]);
        newPosition[static_cast<std::size_t>(origin[i])] = static_cast<int>(i);
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(
            this->index(newPosition[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultListModel::store(const ResultRow& row)
{
    std::size_t length = row.estimate.size();
    for (const std::u16string& text : row.columns)
        length += text.size();
    if (length > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("ResultListModel: row too long");
    char16_t* const block = m_texts.allocate(kHeaderUnits + length);
    char16_t* out = block + kHeaderUnits;
    std::uint32_t end = 0;
    for (std::size_t k = 0; k < std::size_t { kStoredColumns }; ++k) {
        const std::u16string& text = k < row.columns.size() ? row.columns[k] : row.estimate;
        out = std::copy(text.begin(), text.end(), out);
        end += static_cast<std::uint32_t>(text.size());
        block[2 * k] = static_cast<char16_t>(end & 0xFFFFu);
        block[2 * k + 1] = static_cast<char16_t>(end >> 16);
    }
    m_rows.push_back(block);
}

void ResultListModel::appendRow(const ResultRow& row)
{
    flushQueuedRows();
    const int position = rowCount();
    beginInsertRows({}, position, position);
    store(row);
    m_announced = static_cast<int>(m_rows.size());
    endInsertRows();
}

void ResultListModel::queueRow(const ResultRow& row)
{
    store(row);
}

void ResultListModel::flushQueuedRows()
{
    const int total = static_cast<int>(m_rows.size());
    if (total == m_announced)
        return;
    beginInsertRows({}, m_announced, total - 1);
    m_announced = total;
    endInsertRows();
}

void ResultListModel::clear()
{
    beginResetModel();
    // A search of many rows is followed by one of few: give the memory back.
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_texts.clear();
    m_announced = 0;
    endResetModel();
}

void ResultListModel::setEstimateShown(bool shown)
{
    if (shown == m_estimateShown)
        return;
    if (shown) {
        beginInsertColumns({}, kEstimateColumn, kEstimateColumn);
        m_estimateShown = true;
        endInsertColumns();
    } else {
        beginRemoveColumns({}, kEstimateColumn, kEstimateColumn);
        m_estimateShown = false;
        endRemoveColumns();
    }
}

ResultListModel::Row ResultListModel::row(int index) const
{
    if (index < 0 || index >= rowCount())
        throw std::out_of_range("ResultListModel: no such row");
    Row texts;
    for (int k = 0; k < ResultRow::ColumnCount; ++k)
        texts[static_cast<std::size_t>(k)] = text(index, k);
    return texts;
}

QString ResultListModel::text(int row, int column) const
{
    return textView(row, column).toString();
}

QStringView ResultListModel::textView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    return QStringView(packedText(m_rows[static_cast<std::size_t>(row)], column));
}

Qt::Alignment ResultListModel::columnAlignment(int column)
{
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
        return Qt::AlignRight | Qt::AlignVCenter;
    case 8:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

int ResultListModel::columnWidthTwips(int column)
{
    return kWidthTwips.at(static_cast<std::size_t>(column));
}

} // namespace kumoroku
