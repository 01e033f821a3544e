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
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>

using namespace kumoroku;

namespace {

bool framed(const QWidget& window)
{
    return window.frameGeometry().size() != window.size();
}

// The frame's centre lies on the centre of the screen's usable area; an odd
// leftover pixel may fall either way.
bool centredByFrame(const QWidget& window)
{
    const QPoint centre = window.screen()->availableGeometry().center();
    const QRect frame = window.frameGeometry();
    return std::abs(frame.center().x() - centre.x()) <= 1
        && std::abs(frame.center().y() - centre.y()) <= 1;
}

QString where(const QWidget& window)
{
    const QRect f = window.frameGeometry();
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
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("framed");
        kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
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
        if (w.form3() != nullptr)
            QTRY_VERIFY2(centredByFrame(*w.form3()), qPrintable(where(*w.form3())));
    }

    void progressDialogCentredByFrame()
    {
        Form3 dialog;
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(framed(dialog), 5000);
        QTRY_VERIFY2(centredByFrame(dialog), qPrintable(where(dialog)));

        // Later showings keep the place it has. (Shown again, the dialog
        // is not moved, and Qt learns its frame only at the next move.)
        const QPoint placed = dialog.geometry().topLeft();
        dialog.hide();
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(200);
        QCOMPARE(dialog.geometry().topLeft(), placed);
    }

    // F1 again, with the main window in front, brings the running viewer
    // forward: it raises and activates itself at the window's request.
    void helpViewerComesToTheFront()
    {
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("framed-help");
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowProcess(), QCoreApplication::applicationPid(), 5000);

        QTest::keyClick(&w, Qt::Key_F1);
        const qint64 viewer = w.helpViewer().processId();
        QVERIFY(viewer > 0);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowProcess(), viewer, 10000);

        w.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(activeWindowProcess(), QCoreApplication::applicationPid(), 5000);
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
        QTRY_VERIFY_WITH_TIMEOUT(framed(dialog), 5000);
        QTRY_VERIFY2(centredByFrame(dialog), qPrintable(where(dialog)));
    }
};

QTEST_MAIN(FramedWindowTest)
#include "FramedWindowTest.moc"
