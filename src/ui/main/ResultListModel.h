#pragma once

#include "search/ResultRow.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

namespace kumoroku {

// The rows of the result list, sixteen texts each. Rows are appended in the
// order a search lists them and sorted only when asked to, once.
class ResultListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)

public:
    using Row = std::array<QString, ResultRow::ColumnCount>;

    explicit ResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A stable sort by the column's texts, compared as UTF-16 code units so
    // that a blank sorts before a digit and padded amounts sort by value.
    void sort(int column, Qt::SortOrder order) override;

    void appendRow(const ResultRow& row);
    void clear();

    const Row& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    QString text(int row, int column) const;

    static Qt::Alignment columnAlignment(int column);
    // Column widths in twips.
    static int columnWidthTwips(int column);

private:
    std::vector<Row> m_rows;
};

} // namespace kumoroku
