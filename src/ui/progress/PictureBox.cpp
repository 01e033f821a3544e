/*
 * Draws text and boxes into an off-screen image and copies that image to the screen when the
 * widget is painted. Drawing calls convert scale units to pixels, change the image, take a new
 * revision number and schedule a repaint. paintEvent() records the revision it has shown on the
 * whole inner area, and refresh() compares the two numbers to skip needless painting. Any new code
 * that alters the image must therefore call changed(), or refresh() may leave the old picture on
 * the screen.
 */
#include "ui/progress/PictureBox.h"

#include "ui/progress/PaintPacer.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace kumoroku {

namespace {

constexpr double kTwipsPerPixel = 15.0;

// Far enough outside any area to be clipped, near enough to stay an int.
constexpr double kPixelLimit = 1.0e6;

int toPixelIndex(double pixel)
{
    // Clamped before rounding, since a result too large for an int would not convert reliably.
    return static_cast<int>(std::lround(std::clamp(pixel, -kPixelLimit, kPixelLimit)));
}

void checkScale(double value)
{
    if (value == 0.0 || !std::isfinite(value)) {
        throw std::invalid_argument("PictureBox: a scale must be finite and not 0");
    }
}

// The area's own font, drawn with solid glyphs: a smoothed edge would be
// neither the text colour nor the background, and the raster operations drawn
// over it would garble it. Measuring uses the same font as drawing.
QFont glyphFont(const QFont& font)
{
    QFont glyphs = font;
    glyphs.setStyleStrategy(QFont::NoAntialias);
    return glyphs;
}

std::uint64_t nextRevision()
{
    // One counter serves all areas. The first number given out is 1, which leaves 0 free to mean
    // that no revision is shown.
    static std::uint64_t last = 0;
    return ++last;
}

} // namespace

PictureBox::PictureBox(QWidget* parent)
    : QFrame(parent)
{
    // The sunken two-pixel border of a picture area.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    // Qt no longer erases the background first, so paintEvent() has to cover the whole widget,
    // border included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    changed();
}

PictureBox::~PictureBox() = default;

void PictureBox::changed()
{
    m_revision = nextRevision();
}

QColor PictureBox::toQColor(std::uint32_t bgr)
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    return QColor(static_cast<int>(bgr & 0xFFu), static_cast<int>((bgr >> 8) & 0xFFu),
        static_cast<int>((bgr >> 16) & 0xFFu));
}

QSize PictureBox::innerSize() const
{
    // A widget smaller than its border has a negative contents size, which is raised to 0 here.
    return contentsRect().size().expandedTo(QSize(0, 0));
}

QColor PictureBox::backgroundColor() const
{
    return palette().color(backgroundRole());
}

void PictureBox::ensureImage()
{
    const QSize size = innerSize();
    if (m_image.size() == size) {
        return;
    }
    // Format_RGB32 keeps alpha opaque under the raster operations.
    QImage grown(size, QImage::Format_RGB32);
    // The old picture stays at the top left: a larger area shows background in the added part, a
    // smaller one crops it.
    grown.fill(backgroundColor());
    if (!m_image.isNull() && !grown.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, m_image);
    }
    m_image = std::move(grown);
    changed();
}

void PictureBox::clear()
{
    ensureImage();
    m_image.fill(backgroundColor());
    m_currentX = 0.0;
    m_currentY = 0.0;
    changed();
    scheduleRepaint();
}

void PictureBox::setAutoRedraw(bool on)
{
    m_autoRedraw = on;
    changed();
    scheduleRepaint();
}

void PictureBox::setScaleWidth(double width)
{
    checkScale(width);
    m_scaleWidth = width;
    changed();
}

void PictureBox::setScaleHeight(double height)
{
    checkScale(height);
    m_scaleHeight = height;
    changed();
}

double PictureBox::scaleWidth() const
{
    // Without a set scale the value follows the widget's size: 100 inner pixels count as 1500.
    return m_scaleWidth.value_or(innerSize().width() * kTwipsPerPixel);
}

double PictureBox::scaleHeight() const
{
    return m_scaleHeight.value_or(innerSize().height() * kTwipsPerPixel);
}

double PictureBox::toPixelX(double x) const
{
    const double scale = scaleWidth();
    // With a scale of 50 on 200 pixels, x = 10 lands on pixel 40. The scale can be 0 only when
    // none is set and the area has no width, as the setter refuses 0.
    return scale == 0.0 ? 0.0 : x * innerSize().width() / scale;
}

double PictureBox::toPixelY(double y) const
{
    const double scale = scaleHeight();
    return scale == 0.0 ? 0.0 : y * innerSize().height() / scale;
}

double PictureBox::textWidth(const QString& text) const
{
    const int width = innerSize().width();
    const double pixels = QFontMetrics(glyphFont(font())).horizontalAdvance(text);
    // The reverse of toPixelX(), with a guard against dividing by an area of no width.
    return width == 0 ? 0.0 : pixels * scaleWidth() / width;
}

double PictureBox::textHeight(const QString& text) const
{
    Q_UNUSED(text); // one line: the height of the font
    const int height = innerSize().height();
    const double pixels = QFontMetrics(glyphFont(font())).height();
    return height == 0 ? 0.0 : pixels * scaleHeight() / height;
}

void PictureBox::print(const QString& text)
{
    ensureImage();
    if (m_image.isNull() || text.isEmpty()) {
        return;
    }
    const QFont glyphs = glyphFont(font());
    QPainter painter(&m_image);
    painter.setFont(glyphs);
    painter.setPen(toQColor(m_foreColor));
    // drawText() places the baseline, so the ascent is added to put the top of the line at the
    // current position. That position does not advance afterwards.
    const QPointF baseline(std::clamp(toPixelX(m_currentX), -kPixelLimit, kPixelLimit),
        std::clamp(toPixelY(m_currentY), -kPixelLimit, kPixelLimit)
            + QFontMetrics(glyphs).ascent());
    painter.drawText(baseline, text);
    changed();
    scheduleRepaint();
}

void PictureBox::setDrawMode(int rop2)
{
    if (rop2 != kRopCopyPen && rop2 != kRopNotXorPen) {
        throw std::invalid_argument("PictureBox: unsupported raster operation");
    }
    m_drawMode = rop2;
}

void PictureBox::fillBox(double x1, double y1, double x2, double y2, std::uint32_t color)
{
    ensureImage();
    const int left = toPixelIndex(std::min(toPixelX(x1), toPixelX(x2)));
    const int right = toPixelIndex(std::max(toPixelX(x1), toPixelX(x2)));
    const int top = toPixelIndex(std::min(toPixelY(y1), toPixelY(y2)));
    const int bottom = toPixelIndex(std::max(toPixelY(y1), toPixelY(y2)));
    // A QRect built from two points includes both, hence the - 1. A box from pixel 0 to 10 fills 0
    // to 9, and a neighbour starting at 10 does not overlap it, which matters when the raster
    // operation would invert shared pixels twice.
    const QRect box = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) & m_image.rect();
    if (box.isEmpty()) {
        return;
    }
    QPainter painter(&m_image);
    // Not-xor over white gives the fill colour itself, and over that same colour gives white: blue
    // 0000FF on FFFFFF stays 0000FF, and on 0000FF becomes FFFFFF. Filling the same box twice
    // restores what was there.
    painter.setCompositionMode(m_drawMode == kRopNotXorPen
            ? QPainter::RasterOp_NotSourceXorDestination
            : QPainter::CompositionMode_Source);
    painter.fillRect(box, toQColor(color));
    changed();
    scheduleRepaint();
}

void PictureBox::setPacer(PaintPacer* pacer)
{
    // Must come before the assignment, while m_pacer still names the pacer that may hold this
    // widget.
    PaintPacer::leave(m_pacer, this);
    m_pacer = pacer;
}

void PictureBox::scheduleRepaint()
{
    PaintPacer::schedule(m_pacer, this);
}

void PictureBox::refresh()
{
    // A search refreshes thousands of times with nothing new to show.
    if (m_shownRevision == m_revision && isVisible()) {
        return;
    }
    if (m_pacer != nullptr) {
        m_pacer->request(this);
        return;
    }
    // repaint() paints at once, whereas update() would wait for the event loop.
    repaint();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect inner = contentsRect();
    if (m_autoRedraw && !m_image.isNull()) {
        painter.drawImage(inner.topLeft(), m_image);
        // A paint of only part of the area leaves older content elsewhere, so it does not count as
        // showing this revision.
        if ((QRegion(inner) - event->region()).isEmpty()) {
            m_shownRevision = m_revision;
        }
    } else {
        painter.fillRect(inner, backgroundColor());
        // No revision is 0, so the next refresh() will not take the plain background for the
        // image.
        m_shownRevision = 0;
    }
    drawFrame(&painter);
}

void PictureBox::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Forgets what was shown, so a refresh() after the area reappears is not skipped.
    m_shownRevision = 0;
}

void PictureBox::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        // The image keeps its pixels, but text measurements or the background colour may now
        // differ.
        changed();
        break;
    default:
        break;
    }
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Adapts the image at once, so the next paint finds one that fits the inner area.
    ensureImage();
}

} // namespace kumoroku
