/*
 * Gives the windows their common look: widgets placed from sizes in twips, a captioned frame and
 * the Japanese fonts. Labels and buttons start at their design size and then grow to the size hint
 * Qt computes for their text. The font substitutions apply to the whole program, so they come
 * before any font that relies on them.
 */
#include "ui/main/UiLook.h"

#include "platform/qt/QtText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QStringList>
#include <QStylePainter>
#include <algorithm>

namespace kumoroku {

namespace {

const char kHelpTopicProperty[] = "helpTopic";

} // namespace

QString qs(std::u16string_view text)
{
    return toQString(text);
}

QRect twipsRect(int left, int top, int width, int height)
{
    return { twips(left), twips(top), twips(width), twips(height) };
}

QLabel* label(QWidget* parent, const char* name, std::u16string_view text, int left, int top,
    int width, int height)
{
    auto* widget = place(new QLabel(qs(text), parent), name, left, top, width, height);
    // The given width is a minimum: a label placed 80 pixels wide with a hint of 95 becomes 95.
    // The height stays as given.
    const QSize hint = widget->sizeHint();
    widget->resize(std::max(widget->width(), hint.width()), widget->height());
    return widget;
}

void fitButton(QAbstractButton* button)
{
    // The design's sizes were drawn for a smaller check square and font:
    // cut to them, the square and the end of the text would be clipped.
    const QSize needed = button->sizeHint();
    QRect at = button->geometry();
    at.setWidth(std::max(at.width(), needed.width()));
    if (needed.height() > at.height()) {
        // An odd surplus puts its extra pixel below: a button 18 high that needs 25 grows by 7, 3
        // above and 4 below.
        const int grow = needed.height() - at.height();
        at.adjust(0, -(grow / 2), 0, grow - grow / 2);
    }
    button->setGeometry(at);
}

void setTopic(QWidget* widget, int topic)
{
    widget->setProperty(kHelpTopicProperty, topic);
}

int topicOf(const QWidget* widget)
{
    // A widget without the property yields an invalid variant, which converts to 0.
    return widget->property(kHelpTopicProperty).toInt();
}

CaptionFrame::CaptionFrame(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
{
}

int CaptionFrame::borderTop() const
{
    return fontMetrics().height() / 2;
}

void CaptionFrame::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    constexpr int captionLeft = 6;
    constexpr int captionPadding = 2;
    const QString text = title();
    // The & that marks the shortcut letter is not drawn, so counting it would make the gap in the
    // border too wide.
    const QRect caption(captionLeft, 0,
        metrics.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) + 2 * captionPadding,
        metrics.height());

    // An etched border, drawn here because the styles' group box frames
    // start below the caption; the caption is cut out of its top line.
    painter.save();
    if (!text.isEmpty())
        painter.setClipRegion(QRegion(rect()).subtracted(caption));
    // The pen draws the right and bottom edges one pixel past the rectangle, and the light copy
    // shifts one more: in a frame 100 wide they fall at 98 and 99, the last column.
    const QRect border = rect().adjusted(0, borderTop(), -2, -2);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(border);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(border.translated(1, 1));
    painter.restore();

    if (!text.isEmpty()) {
        painter.drawItemText(caption.adjusted(captionPadding, 0, -captionPadding, 0),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, palette(), isEnabled(), text,
            QPalette::WindowText);
    }
}

void registerJapaneseUiFont()
{
    const QStringList installed {
        QStringLiteral("IPAPGothic"),
        QStringLiteral("IPAGothic"),
        QStringLiteral("Noto Sans CJK JP"),
    };
    QFont::insertSubstitutions(QString::fromUtf16(kUiFontFamily), installed);
    QFont::insertSubstitutions(QStringLiteral("MS PGothic"), installed);
    const QStringList fixedPitch {
        QStringLiteral("IPAGothic"),
        QStringLiteral("Noto Sans Mono CJK JP"),
    };
    QFont::insertSubstitutions(QString::fromUtf16(kUiFixedFontFamily), fixedPitch);
    QFont::insertSubstitutions(QStringLiteral("MS Gothic"), fixedPitch);
}

QFont japaneseUiFont()
{
    QFont font(QString::fromUtf16(kUiFontFamily), 9);
    font.setWeight(QFont::Normal);
    return font;
}

QFont fixedPitchTwin(const QFont& font)
{
    QFont twin = font;
    // Replaces the family list alone; size and weight carry over from the given font.
    twin.setFamilies({ QString::fromUtf16(kUiFixedFontFamily) });
    return twin;
}

} // namespace kumoroku
