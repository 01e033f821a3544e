/*
 * Draws a bar and one line of text into an attached PictureBox and reports the percentage to
 * assistive technology. The setters store their input and then reach setValue(), through Redraw()
 * or setMax(), so clamping, the accessibility event and the drawing happen in one place.
 * setTarget() has to come first, because target() throws while nothing is attached. The bar and
 * its area point at each other, and the accessible object finds the bar through the area.
 */
#include "ui/progress/clsProgressBar.h"

#include "ui/progress/PictureBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <cmath>

namespace kumoroku {

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

} // namespace

PictureBox& clsProgressBar::target() const
{
    if (m_target == nullptr) {
        throw ProgressBarError("clsProgressBar: no target attached");
    }
    return *m_target;
}

namespace {

// The bar as a screen reader reads it: a progress bar named by its dialog,
// its value in percent and the line drawn on it as the value's text.
class ProgressBarAccessible final : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit ProgressBarAccessible(PictureBox* area)
        : QAccessibleWidget(area, QAccessible::ProgressBar)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text type) const override
    {
        if (type == QAccessible::Value && bar() != nullptr)
            return bar()->text();
        return QAccessibleWidget::text(type);
    }

    // The bar is looked up on each read, since Qt can keep this object after the bar has let go of
    // the area; the reading is then 0.
    QVariant currentValue() const override { return bar() != nullptr ? bar()->percent() : 0; }
    void setCurrentValue(const QVariant&) override { }
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 0; }

private:
    const clsProgressBar* bar() const
    {
        return static_cast<const PictureBox*>(widget())->progressBar();
    }
};

QAccessibleInterface* progressBarAccessible(const QString&, QObject* object)
{
    auto* area = qobject_cast<PictureBox*>(object);
    // Null lets Qt go on to its other factories, so a picture area without a bar keeps its usual
    // interface.
    if (area == nullptr || area->progressBar() == nullptr)
        return nullptr;
    return new ProgressBarAccessible(area);
}

} // namespace

void clsProgressBar::setTarget(PictureBox* picNewTarget)
{
    // The static initialiser runs once per process, so later calls do not install the factory
    // again.
    static const bool accessible = (QAccessible::installFactory(&progressBarAccessible), true);
    Q_UNUSED(accessible);
    if (m_target != nullptr)
        m_target->setProgressBar(nullptr);
    m_target = picNewTarget;
    // The area must know its bar before setValue(0), whose event can make Qt ask
    // progressBarAccessible() for an interface.
    if (m_target != nullptr)
        m_target->setProgressBar(this);
    PictureBox& area = target();
    area.clear();
    area.setAutoRedraw(true);
    area.setScaleWidth(m_max);
    setValue(0);
}

void clsProgressBar::setValue(std::int32_t lngNewValue)
{
    if (lngNewValue < 0) {
        lngNewValue = 0;
    } else if (lngNewValue > m_max) {
        lngNewValue = m_max;
    }
    const int before = percent();
    // Stored ahead of target(), which may throw, and ahead of the event, whose listeners read the
    // new value through percent() and text().
    m_value = lngNewValue;

    PictureBox& area = target();
    // Steps within one percent stay silent: with a maximum of 1000, 501 and 504 both give 50.
    if (percent() != before && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(&area, percent());
        QAccessible::updateAccessibility(&event);
    }
    const QString text = this->text();
    if (isDrawn(area, text)) {
        // Leave the area as a drawing would, its pixels being the same.
        area.setDrawMode(PictureBox::kRopNotXorPen);
        area.setForeColor(m_barColor);
        area.setCurrentX(m_drawn->textX);
        area.setCurrentY(m_drawn->textY);
        area.refresh();
        return;
    }
    m_drawn.reset();

    // Round half to even, as the platform's integer conversion does.
    const double w = std::nearbyint(area.scaleWidth());
    const double h = std::nearbyint(area.scaleHeight());

    area.clear();
    area.setDrawMode(PictureBox::kRopCopyPen);
    area.fillBox(0, 0, w, h, kWhite);

    // Not-xor yields NOT(pen XOR pixel): on white the pen colour comes out unchanged, and on
    // pixels already in that colour it gives white. A bar of 0x800000 thus shows as 0x800000, with
    // the text under it turned to 0xFFFFFF. This needs the white copy-mode fill first and the text
    // before the boxes.
    area.setDrawMode(PictureBox::kRopNotXorPen);
    area.setForeColor(m_barColor);
    area.setCurrentX(m_max / 2.0 - area.textWidth(text) / 2.0);
    area.setCurrentY((h - area.textHeight(text)) / 2.0);
    area.print(text);

    const double value = m_value;
    const double hBar = m_value == 0 ? 0.0 : h;
    switch (m_style) {
    case 0:
        area.fillBox(0, 0, value, hBar, m_barColor);
        area.fillBox(value, 0, w, area.scaleHeight(), m_backColor);
        break;
    case 1:
        // Grows upwards from the bottom edge: with a height of 100 and a value of 30 the bar spans
        // 100 to 70 and the background 0 to 70.
        area.fillBox(0, hBar, w, hBar - value, m_barColor);
        area.fillBox(0, 0, w, hBar - value, m_backColor);
        break;
    default:
        break;
    }
    m_drawn = Drawn { &area, area.revision(), area.contentsRect().size(), m_value, m_max, m_style,
        m_barColor, m_backColor, text, area.currentX(), area.currentY() };
    area.refresh();
}

bool clsProgressBar::isDrawn(const PictureBox& area, const QString& text) const
{
    return m_drawn && m_drawn->area == &area && m_drawn->revision == area.revision()
        && m_drawn->size == area.contentsRect().size() && m_drawn->value == m_value
        && m_drawn->max == m_max && m_drawn->style == m_style && m_drawn->barColor == m_barColor
        && m_drawn->backColor == m_backColor && m_drawn->text == text;
}

void clsProgressBar::setBarColor(std::uint32_t lngNewBarColor)
{
    m_barColor = lngNewBarColor;
    Redraw();
}

void clsProgressBar::setMax(std::int32_t lngNewMax)
{
    m_max = lngNewMax;
    PictureBox& area = target();
    area.setScaleWidth(m_max);
    area.setScaleHeight(m_max);
    // The old value passes through the clamp again: 80 under a new maximum of 50 becomes 50.
    Redraw();
}

void clsProgressBar::setUnit(const QString& strNewUnit)
{
    m_unit = strNewUnit;
    Redraw();
}

void clsProgressBar::setValueShow(bool bolNewValue)
{
    m_valueShow = bolNewValue;
    Redraw();
}

void clsProgressBar::setBackColor(std::uint32_t lngNewBackColor)
{
    m_backColor = lngNewBackColor;
    Redraw();
}

void clsProgressBar::setStyle(std::int32_t lngNewStyle)
{
    const std::int32_t max = m_max;
    m_style = lngNewStyle;
    // Going through setMax() resets both scales, which style 1 needs because it measures the value
    // along the height.
    setMax(max);
    Redraw();
}

void clsProgressBar::Redraw()
{
    setValue(m_value);
}

clsProgressBar::~clsProgressBar()
{
    // The area may outlive the bar and would otherwise keep a dangling pointer.
    if (m_target != nullptr)
        m_target->setProgressBar(nullptr);
}

int clsProgressBar::percent() const
{
    // A maximum of 0 or less gives 0 instead of a division by zero. The 100.0 keeps the arithmetic
    // in floating point, and halves round away from zero: 1 of 200 gives 1.
    return m_max <= 0 ? 0 : static_cast<int>(std::lround(100.0 * m_value / m_max));
}

QString clsProgressBar::text() const
{
    return m_valueShow ? QString::number(m_value) + m_unit : m_unit;
}

} // namespace kumoroku
