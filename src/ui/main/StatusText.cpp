#include "ui/main/StatusText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace kumoroku {

namespace {

// Enough for every text the window shows; a flood of others starts afresh.
constexpr qsizetype kMaxPieces = 256;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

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

const StatusText::Piece& StatusText::piece(const QString& text)
{
    const auto found = m_pieces.constFind(text);
    if (found != m_pieces.constEnd())
        return *found;
    if (m_pieces.size() >= kMaxPieces)
        m_pieces.clear();
    Piece made;
    made.advance = static_cast<int>(std::ceil(fontMetrics().horizontalAdvance(text)));
    const qreal ratio = devicePixelRatioF();
    made.pixmap = QPixmap(QSize(std::max(made.advance, 1), std::max(height(), 1)) * ratio);
    made.pixmap.setDevicePixelRatio(ratio);
    made.pixmap.fill(m_piecesGround);
    QPainter painter(&made.pixmap);
    painter.setFont(font());
    painter.setPen(m_piecesInk);
    painter.drawText(QRect(0, 0, made.advance, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter.end();
    return *m_pieces.insert(text, std::move(made));
}

void StatusText::paintEvent(QPaintEvent* event)
{
    const QColor ink = palette().color(foregroundRole());
    const QColor ground = palette().color(backgroundRole());
    if (m_piecesHeight != height() || m_piecesRatio != devicePixelRatioF() || m_piecesInk != ink
        || m_piecesGround != ground) {
        m_pieces.clear();
        m_piecesHeight = height();
        m_piecesRatio = devicePixelRatioF();
        m_piecesInk = ink;
        m_piecesGround = ground;
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), ground);
    int x = 0;
    for (qsizetype begin = 0; begin < m_text.size() && x < width();) {
        qsizetype end = begin + 1;
        if (!isDigit(m_text[begin])) {
            while (end < m_text.size() && !isDigit(m_text[end]))
                ++end;
        }
        const Piece& drawn = piece(m_text.sliced(begin, end - begin));
        painter.drawPixmap(x, 0, drawn.pixmap);
        x += drawn.advance;
        begin = end;
    }
}

void StatusText::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_pieces.clear();
        m_hint = QSize(0, fontMetrics().height());
        updateGeometry();
    }
}

} // namespace kumoroku
