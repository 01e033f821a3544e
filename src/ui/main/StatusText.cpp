#include "ui/main/StatusText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace kumoroku {

StatusText::StatusText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    // The text may be cut off; it must never hold the window wider, and its
    // height does not depend on the text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(m_text);
    m_hint = QSize(0, fontMetrics().height());
}

void StatusText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(m_text);
    update();
}

QSize StatusText::sizeHint() const
{
    return m_hint;
}

QSize StatusText::minimumSizeHint() const
{
    return m_hint;
}

void StatusText::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(backgroundRole()));
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_text);
}

void StatusText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_hint = QSize(0, fontMetrics().height());
        updateGeometry();
    }
}

} // namespace kumoroku
