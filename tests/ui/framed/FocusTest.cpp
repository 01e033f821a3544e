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

void movePointerAway()
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    xdotool({ QStringLiteral("mousemove"), QString::number(screen.right() - 1),
        QString::number(screen.bottom() - 1) });
}

// Closes the modal dialog of the given kind once it is on the screen (and so
// has had its chance at the focus), as its own button would.
class CloseWhenShown final : public QObject
{
public:
    explicit CloseWhenShown(std::function<bool(QWidget*)> isIt, bool accept)
        : m_isIt(std::move(isIt))
        , m_accept(accept)
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &CloseWhenShown::poll);
        m_timer.start();
    }

    bool closed = false;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !m_isIt(dialog) || dialog->windowHandle() == nullptr
            || !dialog->windowHandle()->isExposed())
            return;
        if (++m_seen < 4) // a moment on the screen
            return;
        m_timer.stop();
        closed = true;
        if (m_accept)
            dialog->accept();
        else
            dialog->reject();
    }

    std::function<bool(QWidget*)> m_isIt;
    bool m_accept;
    int m_seen = 0;
    QTimer m_timer;
};

// Types key through the X server once the modal dialog of the given kind
// has been on the screen a moment, with the pointer away; a dialog still
// there seconds later did not get it and is closed, so the test goes on.
class KeyWhenShown final : public QObject
{
public:
    KeyWhenShown(std::function<bool(QWidget*)> isIt, QString key)
        : m_isIt(std::move(isIt))
        , m_key(std::move(key))
    {
        m_timer.setInterval(50);
        connect(&m_timer, &QTimer::timeout, this, &KeyWhenShown::poll);
        m_timer.start();
    }

    bool typed = false;
    bool leftOpen = false;

private:
    void poll()
    {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !m_isIt(dialog) || dialog->windowHandle() == nullptr
            || !dialog->windowHandle()->isExposed())
            return;
        ++m_seen;
        if (m_seen == 4) {
            movePointerAway();
            typed = xdotool({ QStringLiteral("key"), m_key });
        } else if (m_seen == 4 + 60) {
            m_timer.stop();
            leftOpen = true;
            dialog->reject();
        }
    }

    std::function<bool(QWidget*)> m_isIt;
    QString m_key;
    int m_seen = 0;
    QTimer m_timer;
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
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(xdotool({ QStringLiteral("windowfocus"), QString::number(w.winId()) }));
        QTRY_VERIFY(w.isActiveWindow());
        if (dialog == QLatin1String("about")) {
            KeyWhenShown typist([&](QWidget* d) { return d->parentWidget() == &w; }, key);
            w.mnuHelpVer()->trigger();
            QVERIFY(typist.typed);
            QVERIFY(!typist.leftOpen);
        } else if (dialog == QLatin1String("browser")) {
            w.listModel()->appendRow(makeRow({ u"ISP" }, u"http://isp-a.example/"));
            w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(0, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QByteArray(KUMOROKU_TEST_TMP));
            qunsetenv("BROWSER");
            KeyWhenShown typist(
                [](QWidget* d) { return qobject_cast<QMessageBox*>(d) != nullptr; }, key);
            w.ListView1_MouseDown(Qt::LeftButton);
            qputenv("PATH", path);
            QVERIFY(typist.typed);
            QVERIFY(!typist.leftOpen);
        } else {
            w.listModel()->appendRow(makeRow({ u"ISP" }));
            KeyWhenShown typist(
                [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; }, key);
            w.mnuFileSave()->trigger();
            QVERIFY(typist.typed);
            QVERIFY(!typist.leftOpen);
        }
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
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Given the focus the way a click would, whatever start-up did.
        // Not --sync: xdotool would wait for ever for a focus the window
        // manager hands elsewhere; the activation is awaited below.
        QVERIFY(xdotool({ QStringLiteral("windowfocus"), QString::number(w.winId()) }));
        QTRY_VERIFY(w.isActiveWindow());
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
        } else if (dialog == QLatin1String("about")) {
            CloseWhenShown closer([&](QWidget* d) { return d->parentWidget() == &w; }, true);
            w.mnuHelpVer()->trigger();
            QVERIFY(closer.closed);
        } else if (dialog == QLatin1String("browser")) {
            // A fresh install without xdg-utils: no opener on the path.
            w.listModel()->appendRow(makeRow({ u"ISP" }, u"http://isp-a.example/"));
            w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(0, 0),
                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            const QByteArray path = qgetenv("PATH");
            qputenv("PATH", QByteArray(KUMOROKU_TEST_TMP));
            qunsetenv("BROWSER");
            QString said;
            CloseWhenShown closer(
                [&](QWidget* d) {
                    if (auto* box = qobject_cast<QMessageBox*>(d))
                        said = box->text();
                    return qobject_cast<QMessageBox*>(d) != nullptr;
                },
                true);
            w.ListView1_MouseDown(Qt::LeftButton);
            qputenv("PATH", path);
            QVERIFY(closer.closed);
            QCOMPARE(said, QString::fromUtf16(u"ホームページを開けませんでした。"));
        } else {
            w.listModel()->appendRow(makeRow({ u"ISP" }));
            CloseWhenShown closer(
                [](QWidget* d) { return qobject_cast<QFileDialog*>(d) != nullptr; }, false);
            w.mnuFileSave()->trigger();
            QVERIFY(closer.closed);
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
    SearchStatus m_status;
    std::filesystem::path m_folder;
    std::unique_ptr<Form1> m_window;
};

QTEST_MAIN(FocusTest)
#include "FocusTest.moc"
