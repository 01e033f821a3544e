#include "ui/about/LinkLabel.h"

#include <QMouseEvent>
#include <QPalette>

namespace kumoroku {

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // Plain text: an address must never be read as markup.
    setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    font.setWeight(QFont::Normal);
    font.setUnderline(true);
    setFont(font);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace kumoroku
