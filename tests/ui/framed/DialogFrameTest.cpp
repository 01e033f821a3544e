// The dialogs' frames as the window manager makes them: on a real X server
// under openbox (see under-openbox.sh), read back with xprop as any other
// client would read them.
#include "ui/about/Form2.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace kumoroku;

namespace {

// One property of a window as xprop prints it: after the " = " where it
// has one, all of it otherwise.
QString xProperty(const QWidget& window, const char* name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-id"), QString::number(window.winId()), QLatin1String(name) });
    if (!xprop.waitForFinished(5000))
        return {};
    const QString out = QString::fromLocal8Bit(xprop.readAllStandardOutput());
    if (out.contains(QLatin1String("not found")))
        return {};
    const qsizetype equals = out.indexOf(QLatin1String(" = "));
    return equals < 0 ? out : out.mid(equals + 3).trimmed();
}

// The Motif hints' functions and decorations fields.
struct MotifHints
{
    unsigned flags = 0;
    unsigned functions = 0;
    unsigned decorations = 0;
};

MotifHints motifHints(const QWidget& window)
{
    const QStringList fields = xProperty(window, "_MOTIF_WM_HINTS").split(QLatin1String(", "));
    if (fields.size() < 3)
        return {};
    return { fields.at(0).toUInt(nullptr, 16), fields.at(1).toUInt(nullptr, 16),
        fields.at(2).toUInt(nullptr, 16) };
}

enum : unsigned
{
    MotifHasFunctions = 0x1,
    MotifHasDecorations = 0x2,
    MotifFunctionAll = 0x1,
    MotifFunctionMinimize = 0x8,
    MotifFunctionMaximize = 0x10,
    MotifFunctionClose = 0x20,
    MotifDecorAll = 0x1,
    MotifDecorTitle = 0x8,
    MotifDecorMenu = 0x10,
    MotifDecorMinimize = 0x20,
    MotifDecorMaximize = 0x40,
};

// The frame asks for a title, moving and nothing that minimises, maximises
// or closes; the window manager then allows no maximising. (openbox keeps
// a minimise and a close for every window with a title, whatever it is
// asked: the dialogs refuse both.)
void verifyTitleOnly(const QWidget& window)
{
    QTRY_VERIFY_WITH_TIMEOUT(!xProperty(window, "_NET_WM_ALLOWED_ACTIONS").isEmpty(), 5000);
    const MotifHints hints = motifHints(window);
    QVERIFY(hints.flags & MotifHasFunctions);
    QCOMPARE(hints.functions
            & (MotifFunctionAll | MotifFunctionMinimize | MotifFunctionMaximize
                | MotifFunctionClose),
        0u);
    if (hints.flags & MotifHasDecorations) {
        QCOMPARE(hints.decorations
                & (MotifDecorAll | MotifDecorMenu | MotifDecorMinimize | MotifDecorMaximize),
            0u);
        QVERIFY(hints.decorations & MotifDecorTitle);
    }
    const QString allowed = xProperty(window, "_NET_WM_ALLOWED_ACTIONS");
    QVERIFY2(allowed.contains(QLatin1String("_NET_WM_ACTION_MOVE")), qPrintable(allowed));
    for (const char* action :
        { "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE" })
        QVERIFY2(!allowed.contains(QLatin1String(action)), qPrintable(allowed));
}

bool shownNormal(const QWidget& window)
{
    return xProperty(window, "WM_STATE").contains(QLatin1String("Normal")) && !window.isMinimized();
}

} // namespace

class DialogFrameTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
            "run through under-openbox.sh");
        QVERIFY2(QProcess::execute(QStringLiteral("xprop"), { QStringLiteral("-version") }) == 0,
            "xprop (x11-utils) is needed");
        registerJapaneseUiFont();
    }

    // A title only. A minimise that the window manager offers anyway is
    // undone, and the dialog shows normal at the next search whatever state
    // it was left in.
    void progressDialog()
    {
        Form3 dialog;
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        verifyTitleOnly(dialog);
        // What the frame's button asks of the window manager.
        dialog.showMinimized();
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(shownNormal(dialog), 5000);

        dialog.hide();
        dialog.setWindowState(Qt::WindowMinimized);
        dialog.showProgress();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(shownNormal(dialog), 5000);
        QCOMPARE(dialog.windowState(), Qt::WindowNoState);
    }

    // A title only, still the owner's dialog above it; a minimise, which
    // took the owner along, is undone for both.
    void aboutDialog()
    {
        QWidget owner;
        owner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&owner));
        Form2 dialog(std::filesystem::path(KUMOROKU_TEST_TMP) / "none.dat", &owner);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        verifyTitleOnly(dialog);
        QVERIFY(xProperty(dialog, "WM_TRANSIENT_FOR").contains(QLatin1String("window id")));

        dialog.showMinimized();
        QTest::qWait(300);
        QTRY_VERIFY_WITH_TIMEOUT(shownNormal(dialog), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(shownNormal(owner), 5000);
    }
};

QTEST_MAIN(DialogFrameTest)
#include "DialogFrameTest.moc"
