// The keyboard after a dialog of ours has gone, on a real X server under
// openbox and with no window manager (see under-openbox.sh). Keys are typed
// with xdotool, which sends them where the X server's input focus is, with the
// pointer moved off the window: over the window, keys would reach it even
// with the focus lost to the root.
#include "TestData.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

using namespace kumoroku;
using kumoroku::testing::distinctPlans;
using kumoroku::testing::makeRow;
using kumoroku::testing::writeDataFile;

namespace {

// Bounded: a loaded machine must fail a case, not hang the whole test.
// Looked for once, on the first call: a test may empty PATH while it types.
bool xdotool(const QStringList& arguments)
{
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Shows the window and gives it the focus the way a click would, whatever
// start-up did. Not --sync: xdotool would wait for ever for a focus the
// window manager hands elsewhere; the activation is awaited instead.
bool showFocused(QWidget& window)
{
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)
        || !xdotool({ QStringLiteral("windowfocus"), QString::number(window.winId()) }))
        return false;
    return QTest::qWaitFor([&] { return window.isActiveWindow(); }, 5000);
}

void movePointerAway()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    xdotool({ QStringLiteral("mousemove"), QString::number(screen.right() - 1),
        QString::number(screen.bottom() - 1) });
}

// Watches for the modal dialog of the given kind while it is on the screen:
// act(dialog, seen) runs on each look with how many looks have found it, and
// answers whether to go on watching.
class DialogWatch final : public QObject
{
public:
    DialogWatch(std::function<bool(QWidget*)> isIt, std::function<bool(QDialog*, int)> act)
        : m_isIt(std::move(isIt))
        , m_act(std::move(act))
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &DialogWatch::poll);
        m_timer.start();
    }

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !m_isIt(dialog) || dialog->windowHandle() == nullptr
            || !dialog->windowHandle()->isExposed())
            return;
        if (!m_act(dialog, ++m_seen))
            m_timer.stop();
    }

    std::function<bool(QWidget*)> m_isIt;
    std::function<bool(QDialog*, int)> m_act;
    int m_seen = 0;
    QTimer m_timer;
};

// A moment on the screen: the dialog has had its chance at the focus.
constexpr int kMoment = 4;

// Closes the modal dialog of the given kind once it has been on the screen
// a moment, as its own button would.
struct CloseWhenShown
{
    CloseWhenShown(std::function<bool(QWidget*)> isIt, bool accept)
        : watch(std::move(isIt), [this, accept](QDialog* dialog, int seen) {
            if (seen < kMoment)
                return true;
            closed = true;
            if (accept)
                dialog->accept();
            else
                dialog->reject();
            return false;
        })
    {
    }

    bool closed = false;
    DialogWatch watch;
};

// Types key through the X server once the modal dialog of the given kind
// has been on the screen a moment, with the pointer away; a dialog still
// there three seconds later did not get it and is closed, so the test goes
// on.
struct KeyWhenShown
{
    KeyWhenShown(std::function<bool(QWidget*)> isIt, QString key)
        : watch(std::move(isIt), [this, key = std::move(key)](QDialog* dialog, int seen) {
            if (seen == kMoment) {
                movePointerAway();
                typed = xdotool({ QStringLiteral("key"), key });
            } else if (seen == kMoment + 60) {
                // done(), not reject(): the about dialog ignores the latter.
                leftOpen = true;
                dialog->done(QDialog::Rejected);
                return false;
            }
            return true;
        })
    {
    }

    bool typed = false;
    bool leftOpen = false;
    DialogWatch watch;
};

} // namespace

class FocusTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
            "run through under-openbox.sh");
        QVERIFY2(xdotool({ QStringLiteral("version") }), "xdotool is needed");
        registerJapaneseUiFont();
    }

    void init()
    {
        m_status = SearchStatus {};
        m_folder = kumoroku::testing::scratchFolder("focus");
        writeDataFile(m_folder / "kumoroku.dat", distinctPlans(3000));
        m_window = std::make_unique<Form1>(
            m_status, m_folder / "kumoroku.dat", m_folder / "kensaku.tmp");
    }

    void cleanup() { m_window.reset(); }

    // With no window manager nothing gave the new window the focus.
    void startUpTakesTheKeys()
    {
        Form1& w = *m_window;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        movePointerAway();
        QVERIFY(xdotool({ QStringLiteral("type"), QStringLiteral("03") }));
        QTRY_COMPARE_WITH_TIMEOUT(w.Place1()->text(), QStringLiteral("03"), 3000);
    }

    // A dialog shown from the keyboard takes the keys while it is up: with no
    // window manager nothing else hands it the focus.
    void dialogsTakeTheKeysWhileShown_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("key");
        QTest::newRow("about dialog, Enter") << "about"
                                             << "Return";
        QTest::newRow("no browser box, Enter") << "browser"
                                               << "Return";
        QTest::newRow("save dialog, Esc") << "save"
                                          << "Escape";
    }

    void dialogsTakeTheKeysWhileShown()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, key);
        Form1& w = *m_window;
        QVERIFY(showFocused(w));
        KeyWhenShown typist(isDialog(w, dialog), key);
        openDialog(w, dialog);
        QVERIFY(typist.typed);
        QVERIFY(!typist.leftOpen);
    }

    void keysComeBackWhenADialogHides_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("fromEstimate");
        QTest::newRow("search from 市外局番") << "search" << false;
        QTest::newRow("search from 目安") << "search" << true;
        QTest::newRow("about dialog, OK") << "about" << false;
        QTest::newRow("save dialog, Esc") << "save" << false;
        QTest::newRow("no browser box, OK") << "browser" << false;
    }

    void keysComeBackWhenADialogHides()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, fromEstimate);
        Form1& w = *m_window;
        QVERIFY(showFocused(w));
        QLineEdit* field = fromEstimate ? w.FormEstimate() : w.Place1();
        w.TabRTF()->setCurrentWidget(
            fromEstimate ? w.TabRTF()->widget(w.TabRTF()->count() - 1) : w.FraTab(0));
        field->setFocus(Qt::MouseFocusReason);
        movePointerAway();
        QVERIFY(xdotool({ QStringLiteral("type"), QStringLiteral("1") }));
        QTRY_COMPARE(field->text(), QStringLiteral("1"));

        if (dialog == QLatin1String("search")) {
            bool shown = false;
            QTimer watch;
            connect(&watch, &QTimer::timeout, [&] { shown = shown || w.form3()->isVisible(); });
            watch.start(0);
            // A failed search would wait in its message box for ever.
            QString failure;
            CloseWhenShown closer(
                [&](QWidget* d) {
                    if (auto* box = qobject_cast<QMessageBox*>(d))
                        failure = box->text() + QLatin1Char(' ') + box->informativeText();
                    return qobject_cast<QMessageBox*>(d) != nullptr;
                },
                true);
            w.Command1()->click();
            QVERIFY2(!closer.closed, qPrintable(failure));
            QVERIFY(shown);
            QVERIFY(!w.form3()->isVisible());
        } else {
            // The box of a fresh install without xdg-utils says why.
            QString said;
            const auto isIt = isDialog(w, dialog);
            CloseWhenShown closer(
                [&](QWidget* d) {
                    if (auto* box = qobject_cast<QMessageBox*>(d))
                        said = box->text();
                    return isIt(d);
                },
                dialog != QLatin1String("save"));
            openDialog(w, dialog);
            QVERIFY(closer.closed);
            if (dialog == QLatin1String("browser"))
                QCOMPARE(said, QString::fromUtf16(u"ホームページを開けませんでした。"));
        }

        // A window manager activates the window a moment after the dialog
        // has gone; keys typed before that would be lost to anyone.
        QTRY_VERIFY_WITH_TIMEOUT(w.isActiveWindow(), 3000);
        movePointerAway();
        QVERIFY(xdotool({ QStringLiteral("type"), QStringLiteral("2") }));
        QTRY_COMPARE_WITH_TIMEOUT(field->text(), QStringLiteral("12"), 3000);
        // A window manager slower than the dialog's showing and hiding may
        // still hand the hidden dialog the focus; it comes straight back.
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), field, 3000);
        // What the accessibility bus reports as the active window.
        QTRY_VERIFY2(QGuiApplication::focusWindow() == w.windowHandle(),
            qPrintable(QGuiApplication::focusWindow() == nullptr
                    ? QStringLiteral("no focus window")
                    : QGuiApplication::focusWindow()->title()));
        // And Enter, typed, starts the next search.
        if (dialog == QLatin1String("search")) {
            QSignalSpy searchStarts(w.listModel(), &QAbstractItemModel::modelReset);
            CloseWhenShown closer(
                [](QWidget* d) { return qobject_cast<QMessageBox*>(d) != nullptr; }, true);
            QVERIFY(xdotool({ QStringLiteral("key"), QStringLiteral("Return") }));
            QTRY_VERIFY_WITH_TIMEOUT(!searchStarts.isEmpty(), 3000);
            QTRY_VERIFY_WITH_TIMEOUT(!m_status.SearchBusy, 10000);
            QVERIFY(!closer.closed);
        }
    }

private:
    // Tells the modal dialog of a kind from the others.
    static std::function<bool(QWidget*)> isDialog(Form1& w, const QString& kind)
    {
        if (kind == QLatin1String("about"))
            return [&w](QWidget* d) { return d->parentWidget() == &w; };
        if (kind == QLatin1String("browser"))
            return [](QWidget* d) { return qobject_cast<QMessageBox*>(d) != nullptr; };
        return [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; };
    }

    // Opens the dialog of a kind as the user would, and returns once it has
    // gone (a watch set up before closes it).
    static void openDialog(Form1& w, const QString& kind)
    {
        if (kind == QLatin1String("about")) {
            w.mnuHelpVer()->trigger();
        } else if (kind == QLatin1String("browser")) {
            // A fresh install without xdg-utils: no opener on the path.
            w.listModel()->appendRow(makeRow({ u"ISP" }, u"http://isp-a.example/"));
            w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(0, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QByteArray(KUMOROKU_TEST_TMP));
            qunsetenv("BROWSER");
            w.ListView1_MouseDown(Qt::LeftButton);
            qputenv("PATH", path);
        } else {
            w.listModel()->appendRow(makeRow({ u"ISP" }));
            w.mnuFileSave()->trigger();
        }
    }

    SearchStatus m_status;
    std::filesystem::path m_folder;
    std::unique_ptr<Form1> m_window;
};

QTEST_MAIN(FocusTest)
#include "FocusTest.moc"
