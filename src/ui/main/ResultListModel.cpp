#include "ui/main/ResultListModel.h"

#include "platform/QtText.h"

#include <algorithm>

namespace kumoroku {

namespace {

constexpr std::array<int, ResultRow::ColumnCount> kWidthTwips {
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
};

} // namespace

ResultListModel::ResultListModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

int ResultListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultRow::ColumnCount;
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
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultRow::ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return toQString(kColumnHeaders.at(static_cast<std::size_t>(section)));
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(section) | Qt::AlignVCenter);
    default:
        return {};
    }
}

void ResultListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ResultRow::ColumnCount)
        return;
    const auto key = static_cast<std::size_t>(column);
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Remember where each row came from so that selections follow their rows.
    std::vector<int> origin(m_rows.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        origin[i] = static_cast<int>(i);
    std::stable_sort(origin.begin(), origin.end(), [&](int a, int b) {
        const QString& left = m_rows[static_cast<std::size_t>(a)][key];
        const QString& right = m_rows[static_cast<std::size_t>(b)][key];
        return order == Qt::AscendingOrder ? left < right : right < left;
    });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    std::vector<int> newPosition(m_rows.size());
    for (std::size_t i = 0; i < origin.size(); ++i) {
        sorted.push_back(std::move(m_rows[static_cast<std::size_t>(origin[i])]));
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

void ResultListModel::appendRow(const ResultRow& row)
{
    const int position = rowCount();
    beginInsertRows({}, position, position);
    Row texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = toQString(row.columns[i]);
    m_rows.push_back(std::move(texts));
    endInsertRows();
}

void ResultListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

QString ResultListModel::text(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= ResultRow::ColumnCount)
        return {};
    return m_rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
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
