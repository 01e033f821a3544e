/*
 * Draws the icon as vector shapes on a 32-unit grid and scales it to the size asked for.
 * applicationIcon() renders it afresh at three pixel sizes, each through paintApplicationIcon(),
 * which also serves a caller's own painter.
 */
#include "platform/qt/ApplicationIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kumoroku {

namespace {

QPixmap drawIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintApplicationIcon(painter, size);
    return pixmap;
}

} // namespace

void paintApplicationIcon(QPainter& painter, int size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplies into the painter's existing transform and is not undone here, nor are the pen and
    // brush.
    painter.scale(size / 32.0, size / 32.0);

    // A cloud with a magnifying glass over it.
    QPainterPath cloud;
    cloud.addEllipse(QRectF(3, 11, 12, 10));
    cloud.addEllipse(QRectF(9, 6, 14, 13));
    cloud.addEllipse(QRectF(17, 10, 12, 11));
    cloud.addRoundedRect(QRectF(6, 15, 20, 7), 3, 3);
    painter.setPen(QPen(QColor(40, 80, 150), 1.2));
    painter.setBrush(QColor(200, 225, 255));
    // Winding: where the puffs overlap they join instead of cutting holes.
    cloud.setFillRule(Qt::WindingFill);
    // simplified() merges the shapes into one outline, so the pen draws no inner arcs.
    painter.drawPath(cloud.simplified());

    // The handle goes first so that the lens rim covers its upper end.
    painter.setPen(QPen(QColor(90, 50, 20), 3.2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(20.5, 24.5), QPointF(28, 31));
    painter.setPen(QPen(QColor(30, 30, 30), 2.2));
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.drawEllipse(QRectF(10.5, 14.5, 12, 12));
}

QIcon applicationIcon()
{
    QIcon icon;
    for (int size : { 16, 32, 48 })
        icon.addPixmap(drawIcon(size));
    return icon;
}

} // namespace kumoroku
