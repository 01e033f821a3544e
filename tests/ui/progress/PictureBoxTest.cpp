/*
 * Tests the picture area that the progress bar draws on: colour order, scale, box fills, raster
 * operations, text, and what reaches the screen. The test framework calls init before and cleanup
 * after each test, so each starts with a new hidden box whose inner area is 100 x 20 pixels, or
 * 1500 x 300 scale units at 15 to the pixel. Drawing tests pass scale units in and check whole
 * pixels read back from image(). The last ones grab or show the widget, because there the screen's
 * content counts and not the image alone.
 */
#include "ui/progress/PictureBox.h"

#include "InkRect.h"

#include <QScopeGuard>
#include <QTest>
#include <QWidget>

using kumoroku::PictureBox;

namespace {

// Goes through the class's own conversion, so the tests that use it rely on colourLayoutIsBgr. The
// result has alpha 255, as an opaque image pixel has.
QRgb rgb(std::uint32_t bgr)
{
    return PictureBox::toQColor(bgr).rgb();
}

QRgb at(const PictureBox& box, int x, int y)
{
    return box.image().pixel(x, y);
}

} // namespace

class PictureBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_box = new PictureBox;
        // Inner area 100 x 20 pixels inside the two-pixel border.
        m_box->resize(104, 24);
        m_box->clear();
        m_box->setAutoRedraw(true);
    }
    void cleanup() { delete m_box; }

    void colourLayoutIsBgr()
    {
        QCOMPARE(PictureBox::toQColor(0x800000), QColor(0, 0, 128));
        QCOMPARE(PictureBox::toQColor(0x0000FF), QColor(255, 0, 0));
        QCOMPARE(PictureBox::toQColor(0x00FF00), QColor(0, 255, 0));
    }

    void clearFillsTheAreasOwnBackground()
    {
        QCOMPARE(m_box->image().size(), QSize(100, 20));
        // The fill and the moved X give clear something to undo; without them the checks would
        // also pass on an untouched box.
        m_box->fillBox(0, 0, 1500, 300, 0x123456);
        m_box->setCurrentX(77);
        m_box->clear();
        const QRgb background = m_box->palette().color(QPalette::Window).rgb();
        QCOMPARE(inkRect(m_box->image(), background), QRect());
        QCOMPARE(m_box->currentX(), 0.0);
    }

    void scaleStartsInTwipsAndMapsUserUnits()
    {
        QCOMPARE(m_box->scaleWidth(), 1500.0);
        QCOMPARE(m_box->scaleHeight(), 300.0);
        m_box->setScaleWidth(1750);
        m_box->setScaleHeight(1750);
        QCOMPARE(m_box->scaleWidth(), 1750.0);
        m_box->setDrawMode(PictureBox::kRopCopyPen);
        // 875 of 1750 units is half the width, so 100 pixels give columns 0 to 49, while 1750
        // units cover all 20 rows. Pixel (99, 0) lies beside the box and serves as the ground
        // colour.
        m_box->fillBox(0, 0, 875, 1750, 0xFFFFFF);
        QCOMPARE(inkRect(m_box->image(), m_box->image().pixel(99, 0)), QRect(0, 0, 50, 20));
    }

    void scaleRejectsZeroAndNonFinite()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_box->setScaleWidth(0));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_box->setScaleHeight(qInf()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_box->setScaleHeight(qQNaN()));
        // A refused scale leaves the old one in force, so the width is still 100 pixels x 15.
        QCOMPARE(m_box->scaleWidth(), 1500.0);
    }

    void fillBoxTakesCornersInAnyOrder_data()
    {
        QTest::addColumn<QRectF>("corners"); // (x1, y1) and (x2, y2) as left/top, right/bottom
        // QRectF keeps its two points as given, even when that makes the width or height negative.
        // So left() and right() hand the corners to fillBox in the order of the row and are not
        // sorted here.
        QTest::newRow("top-left first") << QRectF(QPointF(10, 2), QPointF(30, 12));
        QTest::newRow("bottom-right first") << QRectF(QPointF(30, 12), QPointF(10, 2));
        QTest::newRow("top-right first") << QRectF(QPointF(30, 2), QPointF(10, 12));
        QTest::newRow("bottom-left first") << QRectF(QPointF(10, 12), QPointF(30, 2));
    }
    void fillBoxTakesCornersInAnyOrder()
    {
        QFETCH(QRectF, corners);
        m_box->setScaleWidth(100);
        m_box->setScaleHeight(20);
        m_box->fillBox(0, 0, 100, 20, 0xFFFFFF);
        m_box->fillBox(corners.left(), corners.top(), corners.right(), corners.bottom(), 0x0000FF);
        // The far edges stay unfilled: 20 x 10 pixels from (10, 2).
        QCOMPARE(inkRect(m_box->image(), qRgb(255, 255, 255)), QRect(10, 2, 20, 10));
        QCOMPARE(at(*m_box, 10, 2), qRgb(255, 0, 0));
    }

    void fillBoxOfZeroWidthDrawsNothing()
    {
        m_box->fillBox(0, 0, 1500, 300, 0xFFFFFF);
        // Both boxes have no extent in at least one direction. Since far edges stay unfilled, a
        // box from 750 to 750 covers no column, and the white ground must stay whole.
        m_box->fillBox(750, 0, 750, 300, 0x000000);
        m_box->fillBox(0, 0, 0, 0, 0x000000);
        QCOMPARE(inkRect(m_box->image(), qRgb(255, 255, 255)), QRect());
    }

    void fillBoxFarOutsideIsClipped()
    {
        m_box->fillBox(-1e12, -1e12, 1e12, 1e12, 0x00FF00);
        // The ground is the fill colour itself, so an empty result means that each pixel of the
        // image was painted.
        QCOMPARE(inkRect(m_box->image(), qRgb(0, 255, 0)), QRect());
    }

    // Raster operation 10 is NOT (source XOR destination), bit by bit of
    // each colour channel, and must leave the pixel opaque.
    void notXorPenIsBitwise_data()
    {
        QTest::addColumn<uint>("destination");
        QTest::addColumn<uint>("fill");
        // For this row 0xFFFFFF XOR 0x800000 is 0x7FFFFF, and NOT of that is 0x800000: over white
        // the fill shows in its own colour. Over itself, as in the next row, it gives white.
        QTest::newRow("white under dark blue") << 0xFFFFFFu << 0x800000u;
        QTest::newRow("dark blue under dark blue") << 0x800000u << 0x800000u;
        QTest::newRow("dark blue text under yellow") << 0x800000u << 0x00FFFFu;
        QTest::newRow("mixed bits") << 0x5A3C96u << 0xC3A50Fu;
        QTest::newRow("black under black") << 0x000000u << 0x000000u;
    }
    void notXorPenIsBitwise()
    {
        QFETCH(uint, destination);
        QFETCH(uint, fill);
        m_box->setDrawMode(PictureBox::kRopCopyPen);
        m_box->fillBox(0, 0, 1500, 300, destination);
        m_box->setDrawMode(PictureBox::kRopNotXorPen);
        m_box->fillBox(0, 0, 750, 300, fill);
        // The complement also sets the top byte, which is no part of a colour here, so it is
        // masked off. Mixed bits: 0x5A3C96 XOR 0xC3A50F is 0x999999, which becomes 0x666666.
        const QRgb expected = rgb(~(destination ^ fill) & 0xFFFFFFu);
        QCOMPARE(
            QString::number(at(*m_box, 0, 0), 16), QString::number(expected | 0xFF000000u, 16));
        // 750 units end after column 49, so this is the far corner of the filled half; the next
        // check finds column 50 untouched.
        QCOMPARE(qAlpha(at(*m_box, 49, 19)), 255);
        QCOMPARE(at(*m_box, 50, 0), rgb(destination) | 0xFF000000u);
    }

    void copyPenReplaces()
    {
        m_box->fillBox(0, 0, 1500, 300, 0x5A3C96);
        m_box->setDrawMode(PictureBox::kRopNotXorPen);
        m_box->setDrawMode(PictureBox::kRopCopyPen);
        m_box->fillBox(0, 0, 1500, 300, 0x0F0F0F);
        QCOMPARE(at(*m_box, 3, 3), rgb(0x0F0F0F));
    }

    void unknownRasterOperationIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_box->setDrawMode(7));
        // The refused call must leave the mode as it was, here the copy pen that a new box starts
        // with.
        QCOMPARE(m_box->drawMode(), PictureBox::kRopCopyPen);
    }

    void printDrawsGlyphPixelsOnlyInTheTextColour()
    {
        m_box->setScaleWidth(100);
        m_box->setScaleHeight(20);
        m_box->fillBox(0, 0, 100, 20, 0xFFFFFF);
        m_box->setForeColor(0x800000);
        m_box->setCurrentX(30);
        m_box->setCurrentY(2);
        m_box->print(QStringLiteral("0%"));

        const QImage& image = m_box->image();
        const QRgb white = qRgb(255, 255, 255);
        const QRgb text = qRgb(0, 0, 128);
        int ink = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y) & 0xFFFFFFu;
                // Smoothed glyph edges would bring in shades between white and the text colour,
                // which a later bitwise NOT XOR fill would turn into unrelated colours. So just
                // these two are allowed.
                QVERIFY2((pixel | 0xFF000000u) == white || (pixel | 0xFF000000u) == text,
                    qPrintable(
                        QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(pixel, 0, 16)));
                ink += (pixel | 0xFF000000u) == text ? 1 : 0;
            }
        }
        QVERIFY(ink > 10);
        const QRect glyphs = inkRect(image, white);
        // One unit is one pixel here, so the text starts at column 30. Up to two more columns are
        // allowed for the blank space before the first glyph.
        QVERIFY(glyphs.left() >= 30);
        QVERIFY(glyphs.left() <= 32);
        QVERIFY(glyphs.top() >= 2);
    }

    void textSizeIsInScaleUnitsOfTheAreasFont()
    {
        const QFontMetrics metrics(m_box->font());
        // Dividing by 15 turns the starting scale units back into pixels.
        const double pixels = m_box->textWidth(QStringLiteral("875%")) / 15.0;
        QVERIFY(qAbs(pixels - metrics.horizontalAdvance(QStringLiteral("875%"))) <= 1.0);
        m_box->setScaleHeight(1750); // 20 pixels high
        // With 20 pixels standing for 1750 units, one pixel is 87.5 units: a font 16 pixels high
        // would measure 1400.
        QCOMPARE(m_box->textHeight(QStringLiteral("875%")), metrics.height() * 1750.0 / 20.0);
        QCOMPARE(m_box->textWidth(QString()), 0.0);
    }

    // What reaches the screen is the persistent image, and only once it is on.
    void persistentImageIsWhatTheScreenShows()
    {
        m_box->fillBox(0, 0, 1500, 300, 0x0000FF);
        m_box->refresh();
        QImage screen = m_box->grab().toImage();
        QCOMPARE(screen.pixel(50, 10), qRgb(255, 0, 0));

        m_box->setAutoRedraw(false);
        screen = m_box->grab().toImage();
        QCOMPARE(screen.pixel(50, 10), m_box->palette().color(QPalette::Window).rgb());
    }

    void growingKeepsTheImage()
    {
        m_box->show();
        m_box->fillBox(0, 0, 1500, 300, 0x0000FF);
        // The box is shown first because Qt holds back the resize event of a hidden widget until
        // it is shown.
        m_box->resize(204, 24);
        QCOMPARE(m_box->image().size(), QSize(200, 20));
        // Column 99, row 19 is the last pixel of the old area; column 150 exists only since the
        // resize and must have the background colour.
        QCOMPARE(at(*m_box, 99, 19), qRgb(255, 0, 0));
        QCOMPARE(at(*m_box, 150, 10), m_box->palette().color(QPalette::Window).rgb());
    }

    // Refreshing paints at once while the screen may show something else,
    // and not at all when it shows the image already.
    void refreshPaintsOnlyWhatTheScreenLacks()
    {
        QWidget window;
        m_box->setParent(&window);
        // Parenting makes the window delete the box, and cleanup deletes it too. Locals are
        // destroyed in reverse order, so this guard takes the box out before the window goes.
        const auto detach = qScopeGuard([this] { m_box->setParent(nullptr); });
        PaintCounter paints(m_box);
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        m_box->fillBox(0, 0, 1500, 300, 0x0000FF);
        // Drops the paints from showing the window, so that what follows counts refresh alone. No
        // events are processed from here on, so a counted paint took place inside the calls
        // themselves.
        paints.count = 0;
        m_box->refresh();
        QCOMPARE(paints.count, 1);
        m_box->refresh();
        QCOMPARE(paints.count, 1);

        // Hidden, the screen lost the picture; shown, it needs it at once.
        m_box->hide();
        m_box->show();
        m_box->refresh();
        QCOMPARE(paints.count, 2);
        // Grabbing paints the widget as well, so the count has to be compared before this.
        QCOMPARE(m_box->grab(m_box->contentsRect()).toImage().pixel(50, 10), qRgb(255, 0, 0));
    }

private:
    struct PaintCounter final : QObject
    {
        explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++count;
            // Returning false passes the event on, so the box still paints itself.
            return false;
        }
        int count = 0;
    };

    PictureBox* m_box = nullptr;
};

QTEST_MAIN(PictureBoxTest)
#include "PictureBoxTest.moc"
