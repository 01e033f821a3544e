/*
 * Provides a label that behaves as a link for both mouse and screen reader, with a hand pointer
 * drawn from a text picture. The first LinkLabel made installs an accessibility factory, which
 * then wraps each LinkLabel in a LinkAccessible when Qt asks for its interface. A left release
 * inside the label and the accessible press action both end in the same clicked signal, so a
 * connected slot serves either.
 */
#include "ui/about/LinkLabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QBitmap>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>

namespace kumoroku {

QCursor linkCursor()
{
    // '#' black outline, '.' white fill, blank: see-through. The tip of the
    // index finger is the hot spot.
    // clang-format off
    static const char* const picture[32] = {
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "                                ",
        "            ###                 ",
        "           #...#                ",
        "           #...#                ",
        "           #...#                ",
        "           #...#                ",
        "           #...####             ",
        "           #...#...####         ",
        "           #...#...#...#        ",
        "           #...#...#....##      ",
        "      ###  #...#...#...#..#     ",
        "     #...###...#...#...#..#     ",
        "     #....................#     ",
        "     #....................#     ",
        "     #....................#     ",
        "      #...................#     ",
        "       #..................#     ",
        "        #.................#     ",
        "        #.................#     ",
        "        #.................#     ",
        "         #...............#      ",
        "         #################      ",
        "                                ",
        "                                ",
    };
    // clang-format on
    QBitmap ink(32, 32);
    QBitmap shape(32, 32);
    // A new bitmap's contents are undefined, so both are cleared before any point is drawn.
    ink.fill(Qt::color0);
    shape.fill(Qt::color0);
    {
        // The inner block ends both painters before the cursor is built from their bitmaps.
        QPainter inkPainter(&ink);
        QPainter shapePainter(&shape);
        inkPainter.setPen(Qt::color1);
        shapePainter.setPen(Qt::color1);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                const char c = picture[y][x];
                if (c == '#')
                    inkPainter.drawPoint(x, y);
                if (c != ' ')
                    shapePainter.drawPoint(x, y);
            }
        }
    }
    // QCursor shows a point set in both bitmaps as black, one set in the mask alone as white, and
    // one set in neither as transparent. Hence '#' goes into both and '.' only into shape. Column
    // 13 of row 9 is the middle of the topmost "###".
    return QCursor(ink, shape, 13, 9);
}

namespace {

// A link to a screen reader: named by its text, pressed by its action.
class LinkAccessible final : public QAccessibleWidget
{
public:
    explicit LinkAccessible(LinkLabel* link)
        : QAccessibleWidget(link, QAccessible::Link)
    {
    }

    QString text(QAccessible::Text type) const override
    {
        const auto* link = static_cast<const LinkLabel*>(widget());
        // An accessible name set on the widget takes precedence over the label's text.
        if (type == QAccessible::Name && link->accessibleName().isEmpty())
            return link->text();
        return QAccessibleWidget::text(type);
    }

    QStringList actionNames() const override
    {
        // The press action comes first, followed by whatever the base class offers; doAction
        // passes those back to it.
        return QStringList { pressAction() } + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& actionName) override
    {
        if (actionName == pressAction())
            emit static_cast<LinkLabel*>(widget())->clicked();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

// Returning null for any other object lets Qt go on to its other factories. The cast here is also
// what makes the static casts in LinkAccessible valid.
QAccessibleInterface* linkAccessible(const QString&, QObject* object)
{
    auto* link = qobject_cast<LinkLabel*>(object);
    return link != nullptr ? new LinkAccessible(link) : nullptr;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    // A static local is initialised once, so later labels do not install the factory again; the
    // comma expression only gives it a value.
    static const bool accessible = (QAccessible::installFactory(&linkAccessible), true);
    Q_UNUSED(accessible);
    // Plain text: an address must never be read as markup.
    setTextFormat(Qt::PlainText);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"), 9);
    font.setWeight(QFont::Normal);
    font.setUnderline(true);
    setFont(font);
    QPalette colours = palette();
    // QLabel draws its text in the WindowText colour; the rest of the palette is kept.
    colours.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(colours);
    setCursor(linkCursor());
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // The label still gets the release when the pointer was dragged off it, so the position is
    // checked: on a label 120 wide, letting go at x = 130 is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

} // namespace kumoroku
