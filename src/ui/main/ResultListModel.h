#pragma once

#include "search/ResultRow.h"
#include "search/RowTable.h"

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace kumoroku {

// The rows of the result list, sixteen texts each, and a seventeenth, the
// monthly estimate, while the estimate column is shown. Rows are appended in
// the order a search lists them and sorted only when asked to, once.
//
// The rows are the core's RowTable (packed, no string object per text), and
// a search may queue rows and announce them to the views in batches.
class ResultListModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ResultListModel)

public:
    using Row = std::array<QString, ResultRow::ColumnCount>;

    explicit ResultListModel(QObject* parent = nullptr);
    ~ResultListModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // RowTable's sort, which the command line's --sort shares.
    void sort(int column, Qt::SortOrder order) override;

    // Appends and announces the row at once.
    void appendRow(const ResultRow& row);
    // Stores the row but announces it only with the next flushQueuedRows()
    // (or any other change): until then views and rowCount() do not see it.
    void queueRow(const ResultRow& row);
    // Announces all queued rows with one insertion.
    void flushQueuedRows();
    int queuedRowCount() const { return static_cast<int>(m_rows.size()) - m_announced; }
    // Empties the list. Millions of rows take a while to give back: by
    // default a worker thread frees them, while out of memory they are gone
    // when this returns.
    enum class Freeing
    {
        Aside,
        AtOnce,
    };
    void clear(Freeing freeing = Freeing::Aside);

    // Shows or hides the estimate column (logical index 16) and its total
    // with the calls (17); the rows keep their texts either way.
    void setEstimateShown(bool shown);
    bool estimateShown() const { return m_estimateShown; }

    Row row(int index) const;
    // What the row's estimate and total were worked out from.
    PlanBill bill(int row) const;
    QString text(int row, int column) const;

    static Qt::Alignment columnAlignment(int column);
    // Column widths in twips.
    static int columnWidthTwips(int column);

private:
    RowTable m_rows;
    // Frees the rows of the search before.
    std::thread m_freeing;
    int m_announced = 0;
    bool m_estimateShown = false;
};

} // namespace kumoroku
