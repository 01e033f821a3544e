#include "ui/main/StatusText.h"

#include "ui/progress/PaintPacer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace kumoroku {

namespace {

// Enough for every text the window shows; a flood of others starts afresh.
constexpr qsizetype kMaxPieces = 1024;
// Glyph positions are kept in 64ths of a pixel.
constexpr qreal kSubpixels = 64.0;

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// To a screen reader the line is the label it looks like, its text the
// label's name: a plain widget would be a filler, which it passes over.
class StatusTextAccessible final : public QAccessibleWidget
{
public:
    explicit StatusTextAccessible(StatusText* line)
        : QAccessibleWidget(line, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Name)
            return static_cast<const StatusText*>(widget())->text();
        return QAccessibleWidget::text(type);
    }
};

QAccessibleInterface* statusTextAccessible(const QString&, QObject* object)
{
    auto* line = qobject_cast<StatusText*>(object);
    if (line == nullptr)
        return nullptr;
    return new StatusTextAccessible(line);
}

} // namespace

StatusText::StatusText(const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
{
    static const bool accessible = (QAccessible::installFactory(&statusTextAccessible), true);
    Q_UNUSED(accessible);
    // The text may be cut off; it must never hold the window wider. Its size
    // hint never changes with the text, so a new text needs no new layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_hint = QSize(0, fontMetrics().height());
    m_announceLater.setSingleShot(true);
    connect(&m_announceLater, &QTimer::timeout, this, &StatusText::announce);
}

void StatusText::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    if (QAccessible::isActive() && !m_announceLater.isActive()) {
        const qint64 since = m_announced.isValid() ? m_announced.elapsed() : kAnnounceMs;
        if (since >= kAnnounceMs)
            announce();
        else
            m_announceLater.start(static_cast<int>(kAnnounceMs - since));
    }
    // One pending repaint is enough however often the text changes.
    if (!m_repaintPending) {
        m_repaintPending = true;
        PaintPacer::schedule(m_pacer, this);
    }
}

void StatusText::announce()
{
    m_announced.start();
    QAccessibleEvent changed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void StatusText::setPacer(PaintPacer* pacer)
{
    PaintPacer::leave(m_pacer, this);
    m_pacer = pacer;
}

QSize StatusText::sizeHint() const
{
    return m_hint;
}

QSize StatusText::minimumSizeHint() const
{
    return m_hint;
}

const StatusText::Piece& StatusText::piece(QStringView text, QStringView context, int offset)
{
    QString key;
    key.reserve(context.size() + text.size() + 2);
    key.append(QChar(offset)).append(context).append(QChar(QChar::Null)).append(text);
    const auto found = m_pieces.constFind(key);
    if (found != m_pieces.constEnd())
        return *found;
    if (m_pieces.size() >= kMaxPieces)
        m_pieces.clear();
    Piece made;
    const QFontMetricsF metrics(font());
    const QString shaped = context.toString().append(text);
    const auto contextLength = static_cast<int>(context.size());
    const qreal contextAdvance = metrics.horizontalAdvance(shaped, contextLength);
    made.advance = metrics.horizontalAdvance(shaped) - contextAdvance;
    const qreal shift = offset / kSubpixels;
    // One more pixel than the glyphs advance, for the edge of the last one.
    const int width = static_cast<int>(std::ceil(shift + made.advance)) + 1;
    const qreal ratio = devicePixelRatioF();
    made.pixmap = QPixmap(QSize(width, std::max(height(), 1)) * ratio);
    made.pixmap.setDevicePixelRatio(ratio);
    made.pixmap.fill(m_piecesGround);
    QPainter painter(&made.pixmap);
    painter.setFont(font());
    painter.setPen(m_piecesInk);
    // The context lies left of the pixmap: only its glyphs' edges show.
    painter.drawText(QRectF(shift - contextAdvance, 0, contextAdvance + width, height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shaped);
    painter.end();
    return *m_pieces.insert(key, made);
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
    m_repaintPending = false;
    QPainter painter(this);
    painter.fillRect(event->rect(), ground);
    const QStringView text(m_text);
    QStringView context;
    qreal x = 0.0;
    for (qsizetype begin = 0; begin < text.size() && x < width();) {
        const bool digit = isDigit(text[begin]);
        qsizetype end = begin + 1;
        while (!digit && end < text.size() && !isDigit(text[end]))
            ++end;
        const QStringView run = text.sliced(begin, end - begin);
        const qreal left = std::floor(x);
        const int offset = static_cast<int>(std::lround((x - left) * kSubpixels));
        const Piece& drawn = piece(run, context, offset);
        painter.drawPixmap(QPointF(left, 0), drawn.pixmap);
        x += drawn.advance;
        if (!digit)
            context = run;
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
