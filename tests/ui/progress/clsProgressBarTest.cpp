/*
 * Checks the pictures that clsProgressBar paints on a PictureBox, by counting pixels of each
 * colour instead of comparing with stored images. Each test gets a new hidden area of 285 x 21
 * inner pixels and attaches a bar with setTarget, which draws at once; later set operations store
 * their value and redraw when the picture would change. The helpers reduce the image to colour
 * counts, colour sets and text bounds, which do not depend on the exact shapes of a font. Bars are
 * locals and m_area goes in cleanup, so m_area outlives the bar unless a test deletes it itself.
 */
#include "ui/progress/clsProgressBar.h"

#include "InkRect.h"
#include "ui/progress/PictureBox.h"

#include <QTest>
#include <functional>

using kumoroku::clsProgressBar;
using kumoroku::PictureBox;
using kumoroku::ProgressBarError;

namespace {

// Colours are written 0xBBGGRR, so yellow, which is full red and green, is 0x00FFFF.
constexpr std::uint32_t kDarkBlue = 0x800000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kYellow = 0x00FFFF;
constexpr int kWidth = 285; // inner area of the dialog's picture
constexpr int kHeight = 21;

QRgb rgb(std::uint32_t bgr)
{
    return PictureBox::toQColor(bgr).rgb();
}

// Pixels of each colour inside a rectangle of the image.
QHash<QRgb, int> census(const QImage& image, const QRect& rect)
{
    QHash<QRgb, int> counts;
    // Clipping keeps pixel() inside the image. An empty rectangle has its bottom above its top, so
    // the loops do not run and the census is empty; the rows of barAndInvertedText without a bar
    // or without a rest rely on this.
    const QRect clipped = rect & image.rect();
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    return counts;
}

QSet<QRgb> colours(const QHash<QRgb, int>& counts)
{
    return QSet<QRgb>(counts.keyBegin(), counts.keyEnd());
}

QString describe(const QHash<QRgb, int>& counts)
{
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        parts << QStringLiteral("%1:%2")
                     .arg(it.key() & 0xFFFFFFu, 6, 16, QLatin1Char('0'))
                     .arg(it.value());
    }
    // A QHash has no fixed order, so the parts are sorted to make failure messages comparable. A
    // part reads like 000080:142, the colour as RRGGBB and then its count.
    parts.sort();
    return parts.join(QLatin1Char(' '));
}

} // namespace

class clsProgressBarTest : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_area = new PictureBox;
        // The border takes two pixels on each side, hence the 4.
        m_area->resize(kWidth + 4, kHeight + 4); // the dialog's Picture1
    }
    void cleanup() { delete m_area; }

    void attachingDrawsZeroPercentCentredInDarkBlue()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        QVERIFY(m_area->autoRedraw());
        QCOMPARE(m_area->scaleWidth(), 100.0);

        const QImage& image = m_area->image();
        const auto counts = census(image, image.rect());
        // At 0 the bar has no width, so just the white ground and the dark blue text remain. A
        // third colour would mean smoothed glyphs or a stray bar.
        QCOMPARE(counts.size(), 2);
        QVERIFY(counts.contains(rgb(kWhite)));
        QVERIFY2(counts.value(rgb(kDarkBlue)) > 10, qPrintable(describe(counts)));

        const QRect text = inkRect(image, rgb(kWhite));
        const QFontMetrics metrics(m_area->font());
        // Compares the blank columns left and right of the text. Two pixels of difference are
        // allowed for rounding and for the space that glyphs carry at their sides.
        QVERIFY(qAbs(text.left() - (kWidth - 1 - text.right())) <= 2);
        // The glyphs must lie within the centred line of text, give or take a pixel. With a font
        // 15 pixels high that is rows 2 to 19 of the 21.
        QVERIFY(text.top() >= (kHeight - metrics.height()) / 2 - 1);
        QVERIFY(text.bottom() <= (kHeight + metrics.height()) / 2 + 1);
        QCOMPARE(text.width() - metrics.horizontalAdvance(QStringLiteral("0%")) <= 1, true);
    }

    // Inside the bar: BarColor with the text in white. Beside it: BackColor
    // with the text in NOT (BackColor XOR BarColor).
    void barAndInvertedText_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("value");
        QTest::addColumn<uint>("back");
        QTest::addColumn<QRect>("barPixels");
        QTest::addColumn<QRect>("restPixels");

        const QRect all(0, 0, kWidth, kHeight);
        const QRect none;
        // 875 of 1750 is 142.5 of 285 pixels, so the bar's end may fall on either side of a
        // column. Columns 142 and 143 belong to neither rectangle, which keeps the test free of
        // the rounding.
        QTest::newRow("horizontal half") << 0 << 875 << kWhite << QRect(0, 0, 142, kHeight)
                                         << QRect(144, 0, kWidth - 144, kHeight);
        QTest::newRow("horizontal half, yellow back")
            << 0 << 875 << kYellow << QRect(0, 0, 142, kHeight)
            << QRect(144, 0, kWidth - 144, kHeight);
        QTest::newRow("horizontal 0") << 0 << 0 << kYellow << none << all;
        QTest::newRow("horizontal full") << 0 << 1750 << kYellow << all << none;
        // A vertical bar grows from the bottom. Half of 21 rows is 10.5, so rows 11 to 20 are bar,
        // rows 0 to 9 are rest, and row 10 is left out.
        QTest::newRow("vertical half")
            << 1 << 875 << kYellow << QRect(0, 11, kWidth, 10) << QRect(0, 0, kWidth, 10);
        QTest::newRow("vertical full") << 1 << 1750 << kYellow << all << none;
    }
    void barAndInvertedText()
    {
        QFETCH(int, style);
        QFETCH(int, value);
        QFETCH(uint, back);
        QFETCH(QRect, barPixels);
        QFETCH(QRect, restPixels);

        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setMax(1750);
        bar.setStyle(style);
        bar.setValueShow(false);
        // A row of wide digits, centred, reaches across the middle, so a half bar has glyph pixels
        // on both sides of its end. The value is hidden to keep the text the same for each row.
        bar.setUnit(QStringLiteral("888888888888888"));
        bar.setBackColor(back);
        bar.setValue(value);
        QCOMPARE(bar.Value(), value);

        const QImage& image = m_area->image();
        // With the yellow back, 0x00FFFF XOR 0x800000 is 0x80FFFF, and NOT gives 0x7F0000, close
        // to dark blue but not equal to it. With the white back the result is exactly dark blue.
        const QRgb onBack = rgb(~(back ^ kDarkBlue) & 0xFFFFFFu);
        const auto inBar = census(image, barPixels);
        const auto inRest = census(image, restPixels);
        QVERIFY2(colours(inBar).subtract({ rgb(kDarkBlue), rgb(kWhite) }).isEmpty(),
            qPrintable(describe(inBar)));
        QVERIFY2(colours(inRest).subtract({ rgb(back), onBack }).isEmpty(),
            qPrintable(describe(inRest)));

        // Every glyph pixel shows, inverted on either side: as many as the
        // text has alone on the white area, less those at the bar's end,
        // which the two rectangles leave out.
        const int shown = inBar.value(rgb(kWhite)) + inRest.value(onBack);
        // For the horizontal half this is 285 x 21 less 142 x 21 and 141 x 21, so 42 pixels. At
        // most that many glyph pixels can escape both counts.
        const int leftOut = kWidth * kHeight - barPixels.width() * barPixels.height()
            - restPixels.width() * restPixels.height();
        // An unknown style draws neither bar nor back, so dark blue now counts the glyph pixels
        // alone. The two counts above have to be taken before this, because the set operation
        // redraws the area.
        bar.setStyle(2);
        const int glyphs = census(image, image.rect()).value(rgb(kDarkBlue));
        QVERIFY(glyphs > 20);
        QVERIFY2(shown <= glyphs && shown >= glyphs - leftOut,
            qPrintable(QStringLiteral("%1 of %2").arg(shown).arg(glyphs)));
        // With an empty or a full bar one rectangle covers the whole area, nothing is left out,
        // and the counts must agree exactly.
        if (barPixels.isEmpty() || restPixels.isEmpty()) {
            QCOMPARE(shown, glyphs);
        } else {
            QVERIFY(inBar.value(rgb(kWhite)) > 0);
            QVERIFY(inRest.value(onBack) > 0);
        }
    }

    // At 0 the vertical bar collapses to the top edge and its BackColor box
    // with it: the area stays white.
    void verticalAtZeroLeavesTheAreaWhite()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setStyle(1);
        bar.setBackColor(kYellow);
        const auto counts = census(m_area->image(), m_area->image().rect());
        // Yellow is absent here, while the horizontal bar at 0 fills the whole area with
        // BackColor.
        QCOMPARE(colours(counts), (QSet<QRgb> { rgb(kWhite), rgb(kDarkBlue) }));
    }

    void unknownStyleDrawsNoBar_data()
    {
        QTest::addColumn<int>("style");
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }
    void unknownStyleDrawsNoBar()
    {
        QFETCH(int, style);
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setBackColor(kYellow);
        bar.setStyle(style);
        // 100 is the starting Max, so a bar would cover the whole area if this style drew one.
        bar.setValue(100);
        const auto counts = census(m_area->image(), m_area->image().rect());
        QCOMPARE(colours(counts), (QSet<QRgb> { rgb(kWhite), rgb(kDarkBlue) }));
    }

    void valueIsClamped_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("stored");
        QTest::newRow("-5") << -5 << 0;
        // Just above the limit, to catch a comparison that is off by one; 1750 itself is allowed.
        QTest::newRow("above Max") << 1751 << 1750;
        QTest::newRow("int max") << std::numeric_limits<int>::max() << 1750;
        QTest::newRow("int min") << std::numeric_limits<int>::min() << 0;
    }
    void valueIsClamped()
    {
        QFETCH(int, value);
        QFETCH(int, stored);
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setMax(1750);
        bar.setValue(value);
        QCOMPARE(bar.Value(), stored);
    }

    void loweringMaxLowersValue()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setMax(1750);
        bar.setValue(1500);
        bar.setMax(1000);
        QCOMPARE(bar.Value(), 1000);
        // The bar uses Max as the area's scale, so the scale has to follow when Max is lowered.
        QCOMPARE(m_area->scaleHeight(), 1000.0);
        // Now a full bar.
        const auto counts = census(m_area->image(), m_area->image().rect());
        QCOMPARE(colours(counts), (QSet<QRgb> { rgb(kDarkBlue), rgb(kWhite) }));
        // Both colours also occur at 0, so the set alone would not tell a full bar from an empty
        // one. In a full bar dark blue is the ground and white only the text.
        QVERIFY(counts.value(rgb(kDarkBlue)) > counts.value(rgb(kWhite)));
    }

    void noTextWithoutValueAndUnit()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setValueShow(false);
        bar.setUnit(QString());
        QCOMPARE(inkRect(m_area->image(), rgb(kWhite)), QRect());
        bar.setValue(50);
        // Max is still 100, so 50 ends at 142.5 pixels. As above, columns 142 and 143 are passed
        // over, and with no text each side must be of one colour throughout.
        QCOMPARE(census(m_area->image(), QRect(0, 0, 142, kHeight)).value(rgb(kDarkBlue)),
            142 * kHeight);
        QCOMPARE(census(m_area->image(), QRect(144, 0, kWidth - 144, kHeight)).value(rgb(kWhite)),
            (kWidth - 144) * kHeight);
    }

    // The digits of the raw value, not a share of Max, directly before Unit.
    void textIsTheValueFollowedByUnit()
    {
        clsProgressBar shown;
        shown.setTarget(m_area);
        shown.setMax(1750);
        shown.setValue(875);
        // Copied out because the second bar draws on the same area.
        const QImage withValue = m_area->image().copy();

        clsProgressBar spelled;
        spelled.setTarget(m_area);
        spelled.setMax(1750);
        spelled.setValueShow(false);
        // 875 of 1750 is half, so a share of Max would read 50%. The picture matches only if the
        // first bar wrote the raw digits, followed by the % that Unit starts with.
        spelled.setUnit(QStringLiteral("875%"));
        spelled.setValue(875);
        QCOMPARE(m_area->image(), withValue);

        spelled.setValue(100);
        QVERIFY(m_area->image() != withValue); // Unit alone does not follow Value
    }

    void longTextIsCutAtBothEdges()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        // Text wider than the area stays centred, so it runs over both edges instead of starting
        // at the left one.
        bar.setUnit(QString(80, QLatin1Char('M')));
        const QRect text = inkRect(m_area->image(), rgb(kWhite));
        QVERIFY(text.left() <= 2);
        QVERIFY(text.right() >= kWidth - 3);
    }

    void attachingAgainResetsValue()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setValue(60);
        PictureBox other;
        other.resize(104, 24);
        bar.setTarget(&other);
        QCOMPARE(bar.Value(), 0);
        QCOMPARE(inkRect(other.image(), rgb(kWhite)).isEmpty(), false);
        // An inner area of 100 x 20 has 5 x 20 = 100 pixels in its first five columns. All white
        // means that no bar was carried over from the old value of 60.
        QCOMPARE(census(other.image(), QRect(0, 0, 5, 20)).value(rgb(kWhite)), 100);
    }

    void settingWithoutTargetStoresThenThrows_data()
    {
        using Check = std::function<bool(clsProgressBar&)>;
        QTest::addColumn<Check>("setAndRead");
        // Each check returns true only if the set operation threw and the property already reads
        // the new value. A call that does not throw falls through to false.
        QTest::newRow("Value") << Check([](clsProgressBar& b) {
            try {
                b.setValue(-5);
            } catch (const ProgressBarError&) {
                // The value is clamped on the way in, so -5 reads back as 0 even though nothing
                // could be drawn.
                return b.Value() == 0;
            }
            return false;
        });
        QTest::newRow("BarColor") << Check([](clsProgressBar& b) {
            try {
                b.setBarColor(0x0000FF);
            } catch (const ProgressBarError&) {
                return b.BarColor() == 0x0000FF;
            }
            return false;
        });
        QTest::newRow("Max") << Check([](clsProgressBar& b) {
            try {
                b.setMax(1750);
            } catch (const ProgressBarError&) {
                return b.Max() == 1750;
            }
            return false;
        });
        QTest::newRow("Unit") << Check([](clsProgressBar& b) {
            try {
                b.setUnit(QStringLiteral("50%"));
            } catch (const ProgressBarError&) {
                return b.Unit() == QStringLiteral("50%");
            }
            return false;
        });
        QTest::newRow("ValueShow") << Check([](clsProgressBar& b) {
            try {
                b.setValueShow(false);
            } catch (const ProgressBarError&) {
                return !b.ValueShow();
            }
            return false;
        });
        QTest::newRow("BackColor") << Check([](clsProgressBar& b) {
            try {
                b.setBackColor(0);
            } catch (const ProgressBarError&) {
                return b.BackColor() == 0;
            }
            return false;
        });
        QTest::newRow("Style") << Check([](clsProgressBar& b) {
            try {
                b.setStyle(1);
            } catch (const ProgressBarError&) {
                // Max must keep its starting 100, so a failed set operation touches no other
                // property.
                return b.Style() == 1 && b.Max() == 100;
            }
            return false;
        });
    }
    void settingWithoutTargetStoresThenThrows()
    {
        // The alias in the data function is local to it, so the type is spelled out; it has to be
        // the very type the column was added with, or the fetch fails.
        QFETCH(std::function<bool(clsProgressBar&)>, setAndRead);
        clsProgressBar bar;
        QVERIFY(setAndRead(bar));
    }

    // The dialog that owns the area may be destroyed before the bar.
    void destroyedTargetCountsAsNone()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        delete m_area;
        // cleanup deletes m_area again, which does nothing on a null pointer.
        m_area = nullptr;
        QVERIFY_THROWS_EXCEPTION(ProgressBarError, bar.setValue(3));
        // The bar notices that its area is gone and acts as if it had none: the value is stored
        // first, then the error is thrown.
        QCOMPARE(bar.Value(), 3);
        QVERIFY_THROWS_EXCEPTION(ProgressBarError, bar.setTarget(nullptr));
    }

    void maxOfZeroReachesTheCallerAsAnError()
    {
        clsProgressBar bar;
        bar.setTarget(m_area);
        // Max becomes the area's scale, and the area refuses a scale of zero with
        // std::invalid_argument. By then Max is stored, so it reads 0 afterwards.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, bar.setMax(0));
        QCOMPARE(bar.Max(), 0);
    }

    void eachSetReachesTheScreen()
    {
        m_area->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_area));
        clsProgressBar bar;
        bar.setTarget(m_area);
        bar.setValue(100);
        // The grab is limited to the contents to leave out the border. QImage counts pictures of
        // different formats as unequal, so the grab is converted before the comparison.
        const QImage screen
            = m_area->grab(m_area->contentsRect()).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(screen, m_area->image());
    }

    // A set operation whose picture the area already holds leaves the area
    // alone; any change of the state, or of the area since, redraws in full.
    void redrawsOnlyWhatWouldChange_data()
    {
        using Change = std::function<void(clsProgressBar&, PictureBox&)>;
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("redraws");
        QTest::newRow("same value")
            << Change([](clsProgressBar& b, PictureBox&) { b.setValue(b.Value()); }) << false;
        // 1750 + 30 is clamped back to 1750. The decision has to rest on the stored value and not
        // on the argument.
        QTest::newRow("value clamped to the same")
            << Change([](clsProgressBar& b, PictureBox&) { b.setValue(b.Value() + 30); }) << false;
        QTest::newRow("same unit")
            << Change([](clsProgressBar& b, PictureBox&) { b.setUnit(QStringLiteral("100%")); })
            << false;
        QTest::newRow("new unit") << Change([](clsProgressBar& b, PictureBox&) {
            b.setUnit(QStringLiteral("99%"));
        }) << true;
        QTest::newRow("new value")
            << Change([](clsProgressBar& b, PictureBox&) { b.setValue(875); }) << true;
        QTest::newRow("value shown")
            << Change([](clsProgressBar& b, PictureBox&) { b.setValueShow(true); }) << true;
        QTest::newRow("new bar colour")
            << Change([](clsProgressBar& b, PictureBox&) { b.setBarColor(kYellow); }) << true;
        QTest::newRow("area drawn on") << Change([](clsProgressBar& b, PictureBox& area) {
            // A redraw ends with the area's draw mode as the bar left it, so the copy pen is set
            // here to put plain yellow over the left half.
            area.setDrawMode(PictureBox::kRopCopyPen);
            area.fillBox(0, 0, 875, 1750, kYellow);
            b.setValue(b.Value());
        }) << true;
        QTest::newRow("area cleared") << Change([](clsProgressBar& b, PictureBox& area) {
            area.clear();
            b.setUnit(b.Unit());
        }) << true;
        // Qt holds back the resize event of a hidden widget, so the bar cannot wait for it. The
        // new inner width is 142 pixels.
        QTest::newRow("area resized while hidden") << Change(
            [](clsProgressBar& b, PictureBox& area) {
                area.resize(kWidth / 2 + 4, kHeight + 4);
                b.setValue(b.Value());
            }) << true;
        // The area's font shapes and centres the text, so a new font changes the picture though no
        // property of the bar did.
        QTest::newRow("area font") << Change([](clsProgressBar& b, PictureBox& area) {
            QFont font = area.font();
            font.setPointSize(font.pointSize() * 2);
            area.setFont(font);
            b.setValue(b.Value());
        }) << true;
    }

    void redrawsOnlyWhatWouldChange()
    {
        QFETCH(std::function<void(clsProgressBar&, PictureBox&)>, change);
        QFETCH(bool, redraws);
        // The window's set-up, at the end of a search of many records.
        const auto setUp = [](clsProgressBar& bar, PictureBox* area) {
            // Used for both the tested bar and the reference, so they start from the same state: a
            // full bar reading 100%, with the value hidden.
            bar.setTarget(area);
            bar.setValueShow(false);
            bar.setUnit(QStringLiteral("100%"));
            bar.setMax(1750);
            bar.setValue(1750);
        };
        clsProgressBar bar;
        setUp(bar, m_area);
        // Taken after the set-up, so only what the change does to the area counts. An equal
        // revision afterwards means that the area was left alone.
        const std::uint64_t revision = m_area->revision();
        const QImage before = m_area->image();

        change(bar, *m_area);

        // Where the change itself touches the area, this says little about the bar; the comparison
        // with a fresh area below shows that the bar drew again.
        QCOMPARE(m_area->revision() != revision, redraws);
        if (!redraws)
            QCOMPARE(m_area->image(), before);
        // The same state drawn from scratch on a like area.
        PictureBox fresh;
        // Size and font are copied because some rows change them, and both shape the picture.
        fresh.resize(m_area->size());
        fresh.setFont(m_area->font());
        clsProgressBar reference;
        setUp(reference, &fresh);
        // Brings the reference to the tested bar's final state. Only properties that the rows
        // change are copied; a row that changes Max, Style or BackColor needs its own line here.
        reference.setBarColor(bar.BarColor());
        reference.setValueShow(bar.ValueShow());
        reference.setUnit(bar.Unit());
        reference.setValue(bar.Value());
        QCOMPARE(m_area->image(), fresh.image());
        // The area's pen state must match as well, whether the bar drew again or skipped it, since
        // later drawing on the area starts from there.
        QCOMPARE(m_area->drawMode(), fresh.drawMode());
        QCOMPARE(m_area->foreColor(), fresh.foreColor());
        QCOMPARE(m_area->currentX(), fresh.currentX());
        QCOMPARE(m_area->currentY(), fresh.currentY());
    }

private:
    PictureBox* m_area = nullptr;
};

QTEST_MAIN(clsProgressBarTest)
#include "clsProgressBarTest.moc"
