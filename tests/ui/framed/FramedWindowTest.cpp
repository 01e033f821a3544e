// Sizes and places that count the window manager's frame, checked on a real
// X server under openbox (see under-openbox.sh), where frames exist.
#include "TestData.h"
#include "platform/qt/HelpLauncher.h"
#include "search/SearchStatus.h"
#include "ui/about/Form2.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>
#include <memory>

using namespace kumoroku;

namespace {

// Set by under-openbox.sh: "none" when no window manager runs.
bool withWindowManager()
{
    return qEnvironmentVariable("KUMOROKU_TEST_WM") != QLatin1String("none");
}

bool framed(const QWidget& window)
{
    return window.frameGeometry().size() != window.size();
}

// The frame as the window manager drew it (_NET_FRAME_EXTENTS: left, right,
// top, bottom), null without one. Qt's own idea of the frame at times stays
// empty for a window framed after its native window was made.
QMargins drawnFrame(const QWidget& window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window.winId()),
            QStringLiteral("_NET_FRAME_EXTENTS") });
    xprop.waitForFinished();
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const QStringList parts = out.section(QLatin1Char('='), 1).split(QLatin1Char(','));
    if (parts.size() != 4)
        return {};
    return { parts[0].trimmed().toInt(), parts[2].trimmed().toInt(), parts[1].trimmed().toInt(),
        parts[3].trimmed().toInt() };
}

QRect drawnFrameGeometry(const QWidget& window)
{
    return window.geometry().marginsAdded(drawnFrame(window));
}

// The frame's centre lies on the centre of the screen's usable area; an odd
// leftover pixel may fall either way.
bool centredByFrame(const QWidget& window)
{
    const QPoint centre = window.screen()->availableGeometry().center();
    const QRect frame = drawnFrameGeometry(window);
    return std::abs(frame.center().x() - centre.x()) <= 1
        && std::abs(frame.center().y() - centre.y()) <= 1;
}

QString where(const QWidget& window)
{
    const QRect f = drawnFrameGeometry(window);
    const QRect screen = window.screen()->availableGeometry();
    return QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
        .arg(f.x())
        .arg(f.y())
        .arg(f.width())
        .arg(f.height())
        .arg(screen.width())
        .arg(screen.height());
}

// What xprop says of a property of a window ("-root" for the root window).
QString property(const QStringList& window, const QString& name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), window + QStringList { QStringLiteral("-notype"), name });
    if (!xprop.waitForFinished(5000))
        return {};
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

// The process that owns the window the window manager holds active, or 0.
qint64 activeWindowProcess()
{
    const QString active
        = property({ QStringLiteral("-root") }, QStringLiteral("_NET_ACTIVE_WINDOW"));
    const QString id = active.section(u'#', 1).trimmed().section(u',', 0, 0);
    if (id.isEmpty() || id == QLatin1String("0x0"))
        return 0;
    const QString pid = property({ QStringLiteral("-id"), id }, QStringLiteral("_NET_WM_PID"));
    return pid.section(u'=', 1).trimmed().toLongLong();
}

// Asks for the window to be active until it has stayed so a while, as the
// window manager and Qt see it: a viewer that has just started asks to come
// forward as soon as it is mapped, and under load that request can reach the
// window manager after the window's own.
bool activeAndStaying(QWidget& window)
{
    QElapsedTimer staying;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        if (activeWindowProcess() == QCoreApplication::applicationPid()
            && window.isActiveWindow()) {
            if (!staying.isValid())
                staying.start();
            else if (staying.elapsed() >= 500)
                return true;
        } else {
            staying.invalidate();
            window.activateWindow();
        }
        QTest::qWait(50);
    }
    return false;
}

// The main window over a data file of one plan, shown; null if it never was.
std::unique_ptr<Form1> shownMainWindow(SearchStatus& status)
{
    const auto folder = kumoroku::testing::scratchFolder("framed");
    kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
    auto w = std::make_unique<Form1>(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

} // namespace

class FramedWindowTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
            "run through under-openbox.sh");
        registerJapaneseUiFont();
    }

    // The start-up size and the raise of a search are outer sizes, frame
    // included, and the resize rule works from them.
    void outerSizesCountTheFrame()
    {
        if (!withWindowManager())
            QSKIP("no frames without a window manager");
        SearchStatus status;
        const std::unique_ptr<Form1> window = shownMainWindow(status);
        QVERIFY(window != nullptr);
        Form1& w = *window;
        QTRY_VERIFY_WITH_TIMEOUT(framed(w), 5000);
        QTRY_COMPARE(w.outerWidth(), 8220);
        QTRY_COMPARE(w.outerHeight(), 3000);
        QVERIFY2(w.frameGeometry().height() - w.height() > 0, "a title bar");

        QTest::mouseClick(w.Command1(), Qt::LeftButton);
        QTRY_COMPARE(w.frameGeometry().height(), 6500 / 15);
        QCOMPARE(w.outerWidth(), 8220);
        QVERIFY(w.StatusBar1()->isVisible() && w.ListView1()->isVisible());
        QTRY_COMPARE(w.ListView1()->height(), (w.outerHeight() - 3200) / 15);
        QCOMPARE(w.ListView1()->width(), (8220 - 100) / 15);
    }

    // Centred on its first showing however it comes: shown alone, or over
    // the framed main window (whose frame it first assumes), also with its
    // native window made before it is shown.
    void progressDialogCentredByFrame_data()
    {
        QTest::addColumn<bool>("overMainWindow");
        QTest::addColumn<bool>("createdBefore");
        QTest::newRow("alone") << false << false;
        QTest::newRow("over the main window") << true << false;
        QTest::newRow("over the main window, created before") << true << true;
    }

    void progressDialogCentredByFrame()
    {
        QFETCH(bool, overMainWindow);
        QFETCH(bool, createdBefore);
        SearchStatus status;
        std::unique_ptr<Form1> window;
        if (overMainWindow) {
            window = shownMainWindow(status);
            QVERIFY(window != nullptr);
            QTRY_VERIFY_WITH_TIMEOUT(framed(*window) || !withWindowManager(), 5000);
            QTRY_VERIFY(QApplication::activeWindow() == window.get());
        }
        Form3 dialog;
        if (createdBefore)
            dialog.winId();
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (withWindowManager())
            QTRY_VERIFY_WITH_TIMEOUT(!drawnFrame(dialog).isNull(), 5000);
        // Time for a late placement to show.
        QTest::qWait(300);
        QTRY_VERIFY2(centredByFrame(dialog), qPrintable(where(dialog)));

        // Later showings keep the place it has. (Shown again, the dialog
        // is not moved, and Qt learns its frame only at the next move.) The
        // window manager frames it anew, which under load takes a while and
        // passes through places of its own on the way.
        const QPoint placed = dialog.geometry().topLeft();
        dialog.hide();
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (withWindowManager())
            QTRY_VERIFY_WITH_TIMEOUT(!drawnFrame(dialog).isNull(), 5000);
        QTest::qWait(200);
        QTRY_VERIFY2(dialog.geometry().topLeft() == placed,
            qPrintable(where(dialog)
                + QStringLiteral(" client was %1,%2").arg(placed.x()).arg(placed.y())));
    }

    // Grown by a search on a screen lower than 6500 twips (run on an 800x400
    // screen too), the window stops at the usable area's edge.
    void grownWindowStaysOnTheScreen()
    {
        SearchStatus status;
        const std::unique_ptr<Form1> window = shownMainWindow(status);
        QVERIFY(window != nullptr);
        Form1& w = *window;
        if (withWindowManager())
            QTRY_VERIFY_WITH_TIMEOUT(!drawnFrame(w).isNull(), 5000);
        QTest::qWait(200);
        const int before = drawnFrameGeometry(w).height();
        w.Command1_Click();
        QTest::qWait(300);
        const QRect area = w.screen()->availableGeometry();
        const QRect outer = drawnFrameGeometry(w);
        const QString seen = where(w);
        QVERIFY2(area.contains(outer), qPrintable(seen));
        QVERIFY2(outer.height() > before, qPrintable(seen));
        QCOMPARE(outer.height() >= 6500 / 15, area.height() >= 6500 / 15 + outer.top());
    }

    // F1 again, with the main window in front, brings the running viewer
    // forward: it raises and activates itself at the window's request.
    void helpViewerComesToTheFront()
    {
        if (!withWindowManager())
            QSKIP("the active window is the window manager's word");
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("framed-help");
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // F1 is a shortcut of the active window: the key goes to it only once
        // Qt too has seen the window activated, which under load comes after
        // the window manager has said so.
        QVERIFY(activeAndStaying(w));

        QTest::keyClick(&w, Qt::Key_F1);
        const qint64 viewer = w.helpViewer().processId();
        QVERIFY(viewer > 0);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowProcess(), viewer, 10000);

        QVERIFY(activeAndStaying(w));
        QTest::keyClick(&w, Qt::Key_F1);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowProcess(), viewer, 5000);
        QCOMPARE(w.helpViewer().processId(), viewer);
        w.close();
        QCOMPARE(w.helpViewer().processId(), 0);
    }

    void aboutDialogCentredByFrame()
    {
        Form2 dialog(std::filesystem::path(KUMOROKU_TEST_TMP) / "none.dat");
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (withWindowManager())
            QTRY_VERIFY_WITH_TIMEOUT(!drawnFrame(dialog).isNull(), 5000);
        QTRY_VERIFY2(centredByFrame(dialog), qPrintable(where(dialog)));
    }
};

QTEST_MAIN(FramedWindowTest)
#include "FramedWindowTest.moc"
