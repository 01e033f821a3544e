// What the accessibility bus is told about the windows, read in process
// through the interfaces Qt hands to it.
#include "TestData.h"
#include "UrlCatcher.h"
#include "platform/qt/QtText.h"
#include "search/SearchStatus.h"
#include "search/SearchTexts.h"
#include "ui/about/Form2.h"
#include "ui/about/LinkLabel.h"
#include "ui/main/Form1.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>

using namespace kumoroku;

namespace {

// Gives the interface Qt would hand to the accessibility bus, or null where it has none for the
// object. Qt caches the interface and owns it, so callers must not delete it, nor use it once the
// object is gone.
QAccessibleInterface* accessible(QObject* object)
{
    return QAccessible::queryAccessibleInterface(object);
}

} // namespace

// Each test builds its own window and asks for interfaces through accessible(), so the tests share
// no state beyond the font registered at the start and can run alone.
class AccessibilityTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerJapaneseUiFont(); }

    // A progress bar named by the dialog's text, its value 0 to 100 and the
    // drawn line as its text.
    void progressBar()
    {
        Form3 dialog;
        clsProgressBar& bar = dialog.progressBar();
        bar.setValueShow(false);
        // A maximum other than 100 tells the raw value from the percentage: 100 of 400 must read
        // as 25, and 400 as 100.
        bar.setMax(400);
        bar.setUnit(QStringLiteral("0%"));
        QAccessibleInterface* iface = accessible(dialog.Picture1());
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::ProgressBar);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral(u"プロバイダーを検索しています。"));
        QAccessibleValueInterface* value = iface->valueInterface();
        QVERIFY(value != nullptr);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        QCOMPARE(value->currentValue().toInt(), 0);

        bar.setUnit(QStringLiteral("25%"));
        bar.setValue(100);
        // The interface fetched before the change is read again, so it has to follow the bar and
        // not keep the value it had when queried.
        QCOMPARE(value->currentValue().toInt(), 25);
        QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("25%"));
        bar.setValue(400);
        QCOMPARE(value->currentValue().toInt(), 100);
    }

    // The three links are links that a press action follows; the date
    // field says what it holds.
    void aboutDialog()
    {
        Form2 dialog(std::filesystem::path(KUMOROKU_TEST_TMP) / "none.dat");
        kumoroku::testing::UrlCatcher catcher;
        const QList<LinkLabel*> links = dialog.findChildren<LinkLabel*>();
        // Without this count the loop below would pass with no link found, having checked nothing.
        QCOMPARE(links.size(), 3);
        for (LinkLabel* link : links) {
            QAccessibleInterface* iface = accessible(link);
            QCOMPARE(iface->role(), QAccessible::Link);
            QCOMPARE(iface->text(QAccessible::Name), link->text());
            QAccessibleActionInterface* actions = iface->actionInterface();
            QVERIFY(actions != nullptr);
            QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
            // Taken anew for each link, so every press must open exactly one address, whatever the
            // links before it opened.
            const qsizetype opened = catcher.opened.size();
            actions->doAction(QAccessibleActionInterface::pressAction());
            QCOMPARE(catcher.opened.size(), opened + 1);
        }
        auto* date = dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"));
        QCOMPARE(
            accessible(date)->text(QAccessible::Name), QStringLiteral(u"プロバイダーデータの日付"));
    }

    // Each of the five criteria pages is a page named after its tab.
    void criteriaPages()
    {
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("accessibility");
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        // The window is never shown: role and name must be right from construction. The expected
        // name is read from the tab itself, so a reworded tab needs no change here.
        for (int i = 0; i < CriteriaPages::PageCount; ++i) {
            QAccessibleInterface* iface = accessible(w.FraTab(i));
            QCOMPARE(iface->role(), QAccessible::PropertyPage);
            QCOMPARE(iface->text(QAccessible::Name), w.TabRTF()->tabText(i));
        }
    }

    // The count of a search is a label of the status bar, its text the name.
    void statusBarCount()
    {
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("accessibility-status");
        // Written before the search is run, so that it finds the single plan that
        // finalStatusText(1) counts below.
        kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Command1_Click();
        QTRY_VERIFY(w.StatusBar1()->isVisible());
        // Found by object name, which must stay the same in the window for this test to work.
        auto* const line = w.StatusBar1()->findChild<QWidget*>(QStringLiteral("StatusBar1Text"));
        QVERIFY(line != nullptr);
        QAccessibleInterface* iface = accessible(line);
        QVERIFY(iface != nullptr);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QTRY_COMPARE(iface->text(QAccessible::Name), w.statusText());
        // The comparison above would also hold for two equally wrong texts; this one ties both to
        // the wording for one plan found.
        QCOMPARE(w.statusText(), toQString(finalStatusText(1)));
        QCOMPARE(iface->parent()->role(), QAccessible::StatusBar);
    }
};

// Supplies main() with a QApplication, which widgets need, and runs the private slots in the order
// they are declared.
QTEST_MAIN(AccessibilityTest)
#include "AccessibilityTest.moc"
