#pragma once

#include "platform/qt/ApplicationIcon.h"

#include <QFont>
#include <QGroupBox>
#include <QIcon>
#include <QString>
#include <string_view>

class QAbstractButton;
class QLabel;

class QPainter;

namespace kumoroku {

// The family the windows ask for. It is mapped to an installed proportional
// Japanese Gothic by registerJapaneseUiFont().
inline constexpr char16_t kUiFontFamily[] = u"ＭＳ Ｐゴシック";

// Its fixed-pitch twin, whose half-width characters, digits among them, are
// half an em wide as in the proportional face.
inline constexpr char16_t kUiFixedFontFamily[] = u"ＭＳ ゴシック";

// Maps "ＭＳ Ｐゴシック" and "MS PGothic", and their fixed-pitch twins, to the
// Japanese Gothic families that the machine may have. Once per program,
// before the first window.
void registerJapaneseUiFont();

// "ＭＳ Ｐゴシック", 9 points, normal weight.
QFont japaneseUiFont();
// The same font in the fixed-pitch twin family.
QFont fixedPitchTwin(const QFont& font);

QString qs(std::u16string_view text);

// A rectangle given in twips, in pixels.
QRect twipsRect(int left, int top, int width, int height);

// Grows a check box or option button where its square and text need more
// room than it has: to the right, and evenly up and down so that it stays
// centred on its row.
void fitButton(QAbstractButton* button);

// Names a widget and gives it its place and size in twips.
template<typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twipsRect(left, top, width, height));
    return widget;
}

// A label that sizes itself to its text from its top-left corner.
QLabel* label(QWidget* parent, const char* name, std::u16string_view text, int left, int top,
    int width, int height);

// A check box or option button at its place and size in twips, then fitted.
template<typename B>
B* placeButton(B* button, const char* name, int left, int top, int width, int height)
{
    place(button, name, left, top, width, height);
    fitButton(button);
    return button;
}

// The help topic that F1 opens for a widget of its own; 0 for none.
void setTopic(QWidget* widget, int topic);
int topicOf(const QWidget* widget);

// A frame with a caption drawn the classic way: the border line runs
// through the middle of the caption, which interrupts it, so the controls
// placed below the caption lie inside the border.
class CaptionFrame final : public QGroupBox
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionFrame)

public:
    explicit CaptionFrame(const QString& title, QWidget* parent = nullptr);

    // Where the top border line runs, in the frame's own pixels.
    int borderTop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kumoroku
