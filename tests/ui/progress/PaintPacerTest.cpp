#include "ui/progress/PaintPacer.h"

#include "ui/progress/PictureBox.h"

#include <QApplication>
#include <QTest>
#include <chrono>
#include <memory>

using namespace kumoroku;
using namespace std::chrono_literals;

namespace {

// Counts its paints.
class Counted final : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// A clock that moves only when told.
struct ManualClock
{
    std::chrono::steady_clock::time_point now {};
    PaintPacer::Clock clock()
    {
        return [this] { return now; };
    }
};

} // namespace

class PaintPacerTest final : public QObject
{
    Q_OBJECT

private slots:
    // Repaints asked for within one frame reach the screen once, with the
    // first event point a frame after the last; none is dropped.
    void onePaintPerFrame()
    {
        ManualClock time;
        PaintPacer pacer(16ms, time.clock());
        Counted widget;
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCoreApplication::processEvents();
        const int before = widget.paints;

        const auto eventPoint = [&] {
            pacer.tick();
            QCoreApplication::processEvents();
        };
        pacer.request(&widget);
        eventPoint(); // the first frame goes out at once
        QCOMPARE(widget.paints, before + 1);
        for (int i = 0; i < 100; ++i) {
            time.now += 100us;
            pacer.request(&widget);
            eventPoint();
        }
        // 10 ms later: still the same frame.
        QCOMPARE(widget.paints, before + 1);
        QVERIFY(pacer.holds(&widget));
        time.now += 6ms;
        eventPoint();
        QCOMPARE(widget.paints, before + 2);
        QVERIFY(!pacer.holds(&widget));
        // Nothing asked for, nothing painted.
        time.now += 1s;
        eventPoint();
        QCOMPARE(widget.paints, before + 2);

        pacer.request(&widget);
        pacer.release();
        QCoreApplication::processEvents();
        QCOMPARE(widget.paints, before + 3);
    }

    void widgetGoneWhileHeld()
    {
        PaintPacer pacer;
        auto widget = std::make_unique<Counted>();
        pacer.request(widget.get());
        widget.reset();
        pacer.release();
        QVERIFY(!pacer.holds(nullptr));
    }

    // The picture area's refresh waits for the pacer's frame; leaving the
    // pacer puts the held picture on the screen.
    void pictureAreaWaitsForTheFrame()
    {
        ManualClock time;
        PaintPacer pacer(16ms, time.clock());
        PictureBox area;
        area.resize(100, 30);
        area.setAutoRedraw(true);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        area.refresh();
        QVERIFY(area.showsImage());

        area.setPacer(&pacer);
        pacer.tick(); // a frame was just shown
        area.fillBox(0, 0, 10, 10, 0x800000);
        area.refresh();
        QVERIFY(!area.showsImage());
        QVERIFY(pacer.holds(&area));

        area.setPacer(nullptr);
        QCoreApplication::processEvents();
        QVERIFY(area.showsImage());
        // Without a pacer the refresh paints before it returns again.
        area.fillBox(0, 0, 20, 10, 0x800000);
        area.refresh();
        QVERIFY(area.showsImage());
    }
};

QTEST_MAIN(PaintPacerTest)
#include "PaintPacerTest.moc"
