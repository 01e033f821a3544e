#pragma once

#include "search/CostPicture.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPainter;

namespace kumoroku {

// A window that plots the month's totals of the selected plans against the
// hours online, the search's hours marked, one line a plan told apart by
// colour and dash pattern, with a legend; under it, as text a screen reader
// reads and a user can copy, where the cheapest plan changes. It saves as
// PNG and SVG.
class CostPictureWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CostPictureWindow)

public:
    CostPictureWindow(CostPicture picture, QStringList names, QWidget* parent = nullptr);
    ~CostPictureWindow() override;

    const CostPicture& picture() const { return m_picture; }
    QString cheapestText() const;
    // The drawing, as the window shows it, into a painter of size.
    void paintPicture(QPainter& painter, const QSize& size) const;
    bool savePng(const QString& path) const;
    bool saveSvg(const QString& path) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void save();

    CostPicture m_picture;
    QStringList m_names;
    QLabel* m_cheapest = nullptr;
};

} // namespace kumoroku
