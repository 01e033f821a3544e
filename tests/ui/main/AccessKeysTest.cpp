// The window's access keys pressed as a person presses them (Alt and the
// letter, as key events through Qt's shortcut map), from every page.
#include "TestData.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <memory>

using namespace kumoroku;

namespace {

// What a press reached: a control (with the page it lies on, -1 for none)
// or a menu of the bar, open.
struct Reached
{
    const char* control = nullptr;
    int page = -1;
    const char* menu = nullptr;
};

// Where the focus sits on each page before a key is pressed: a text field
// where the page has one.
const char* const kFocusOnPage[]
    = { "Place1", "FormMoney2", "Modem(2)", "FormHome", "FormEstimate" };

} // namespace

Q_DECLARE_METATYPE(Reached)

class AccessKeysTest final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Form1> m_window;
    SearchStatus m_status;

    Form1& w() { return *m_window; }

    QWidget* control(const char* name) { return w().findChild<QWidget*>(QLatin1String(name)); }

    // Sends the key to whatever has the keyboard: the focused control, or
    // the menu that is open.
    static void press(Qt::Key key)
    {
        QTest::keyClick(static_cast<QWidget*>(nullptr), key, Qt::AltModifier);
    }

    void startOnPage(int page)
    {
        w().TabRTF()->setCurrentIndex(page);
        QWidget* field = control(kFocusOnPage[page]);
        field->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), field);
    }

    // No key typed its letter anywhere.
    void verifyFieldsEmpty()
    {
        for (QLineEdit* field : w().findChildren<QLineEdit*>())
            QVERIFY2(field->text().isEmpty(),
                qPrintable(field->objectName() + QStringLiteral(": ") + field->text()));
    }

    void verifyReached(const Reached& reached)
    {
        if (reached.menu != nullptr) {
            auto* menu = w().findChild<QMenu*>(QLatin1String(reached.menu));
            QTRY_VERIFY(menu->isVisible());
            QCOMPARE(w().menuBar()->activeAction(), menu->menuAction());
            return;
        }
        QTRY_COMPARE(QApplication::focusWidget(), control(reached.control));
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        if (reached.page >= 0)
            QCOMPARE(w().TabRTF()->currentIndex(), reached.page);
    }

private slots:
    void initTestCase()
    {
        registerJapaneseUiFont();
        const auto folder = kumoroku::testing::scratchFolder("access-keys");
        kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
        m_window
            = std::make_unique<Form1>(m_status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        w().show();
        QApplication::setActiveWindow(&w());
        QVERIFY(QTest::qWaitForWindowActive(&w()));
    }

    void cleanup()
    {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        w().TabRTF()->reset();
    }

    // A key that one control has reaches it from every page, turning its
    // page to the front, and acts as the control's own key: a field takes
    // the focus, an option is selected.
    void keyOfOneControl_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("page");
        struct Key
        {
            Qt::Key key;
            const char* target;
            int page;
        };
        const Key keys[] = {
            { Qt::Key_P, "Place1", 0 },
            { Qt::Key_N, "FormPlace2(0)", 0 },
            { Qt::Key_M, "FormMoney1", 1 },
            { Qt::Key_D, "FormCgi(0)", 3 },
            { Qt::Key_U, "FormEstimate", 4 },
        };
        for (int from = 0; from < CriteriaPages::PageCount; ++from) {
            for (const Key& key : keys)
                QTest::addRow(
                    "Alt+%s from page %d", qPrintable(QKeySequence(key.key).toString()), from)
                    << from << int(key.key) << QString::fromLatin1(key.target) << key.page;
        }
    }

    void keyOfOneControl()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(QString, target);
        QFETCH(int, page);
        // The options start elsewhere, so that selecting one shows.
        w().FormPlace2(1)->setChecked(true);
        w().FormCgi(1)->setChecked(true);
        startOnPage(from);

        press(Qt::Key(key));
        verifyReached({ qPrintable(target), page });
        verifyFieldsEmpty();
        if (auto* option = qobject_cast<QRadioButton*>(control(qPrintable(target))))
            QTRY_VERIFY(option->isChecked());
    }

    // A key that several share goes from one to the next on each press, in
    // the focus order and the menu bar last, and round again; it moves the
    // focus (or opens the menu) and selects nothing.
    void sharedKeyGoesRound_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<QList<Reached>>("round");
        for (int from = 0; from < CriteriaPages::PageCount; ++from) {
            QTest::addRow("Alt+H from page %d", from)
                << from << int(Qt::Key_H)
                << QList<Reached> { { "FormHour", 1 }, { "FormHome", 3 }, { .menu = "mnuHelp" } };
            QTest::addRow("Alt+F from page %d", from)
                << from << int(Qt::Key_F)
                << QList<Reached> { { "FormFirst", 1 }, { "FormCgi(2)", 3 },
                       { .menu = "mnuFile" } };
            QTest::addRow("Alt+O from page %d", from)
                << from << int(Qt::Key_O)
                << QList<Reached> { { "FormCgi(1)", 3 }, { "FormPlace2(2)", 0 } };
            QTest::addRow("Alt+W from page %d", from)
                << from << int(Qt::Key_W)
                << QList<Reached> { { "Command3" }, { "FormPlace2(1)", 0 } };
        }
    }

    void sharedKeyGoesRound()
    {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(QList<Reached>, round);
        startOnPage(from);
        // The first press goes to the first after the focus: find where the
        // round begins from this page's field, then go round once and back.
        press(Qt::Key(key));
        const auto reachedNow = [this](const Reached& r) {
            if (r.menu != nullptr)
                return w().findChild<QMenu*>(QLatin1String(r.menu))->isVisible();
            return QApplication::activePopupWidget() == nullptr
                && QApplication::focusWidget() == control(r.control);
        };
        const qsizetype start
            = std::find_if(round.cbegin(), round.cend(), reachedNow) - round.cbegin();
        QVERIFY(start < round.size());
        for (qsizetype i = 1; i <= round.size(); ++i) {
            press(Qt::Key(key));
            verifyReached(round.at((start + i) % round.size()));
        }
        verifyFieldsEmpty();
        QVERIFY(w().FormPlace2(0)->isChecked());
        QVERIFY(w().FormCgi(0)->isChecked());
    }

    // A control that is disabled is passed over.
    void disabledControlIsPassedOver()
    {
        w().FormPlace2(2)->setChecked(true);
        QVERIFY(!w().Place1()->isEnabled());
        startOnPage(1);
        press(Qt::Key_P);
        QTest::qWait(50);
        QCOMPARE(QApplication::focusWidget(), w().FormMoney2());
        QCOMPARE(w().TabRTF()->currentIndex(), 1);
        verifyFieldsEmpty();
    }
};

QTEST_MAIN(AccessKeysTest)
#include "AccessKeysTest.moc"
