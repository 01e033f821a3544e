/*
 * Drives the main window through whole searches over small data files written for each case, and
 * checks what the user sees during and after them. Command1_Click() returns only when its search
 * has ended, so a test acts in the middle of one through a zero-interval timer, a single-shot
 * timer or the static hooks of Form1. Those steps read the progress bar to know how far the search
 * is, then press, close or record. Afterwards the tests compare the rows, the status text and the
 * shared SearchStatus, often through one common check of the idle window. Hooks, window and
 * recorded boxes are renewed around each test, so nothing carries over.
 */
#include "TestData.h"
#include "data/IspRecordReader.h"
#include "platform/qt/QtText.h"
#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "search/SearchTexts.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace kumoroku;
using kumoroku::testing::distinctPlans;
using kumoroku::testing::Plan;
using kumoroku::testing::writeDataFile;

namespace {

// The text must end with a zero, as a u"" literal does, because no length is passed.
QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Runs a step every time the search lets events through; the progress bar's
// Value tells how many reports have been made.
class DuringSearch final
{
public:
    explicit DuringSearch(std::function<void()> step)
        : m_step(std::move(step))
    {
        // An interval of 0 makes the timer due whenever events are processed, so the step runs
        // from inside the search's own event handling. It can run several times between two
        // reports, which is why steps that must act once keep a flag.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_step(); });
        m_timer.start();
    }

private:
    // Declared before the timer and so destroyed after it: the timer can't call a step that is
    // already gone. Steps capture locals of the test by reference, so the object must be declared
    // after the locals its step uses.
    std::function<void()> m_step;
    QTimer m_timer;
};

// What the progress dialog's picture area shows when the dialog goes.
class PictureAtHide final : public QObject
{
public:
    // The dialog must exist already and outlive this object, which keeps only a reference. Qt
    // drops the filter by itself when this object is destroyed.
    explicit PictureAtHide(Form3& dialog)
        : m_dialog(dialog)
    {
        m_dialog.installEventFilter(this);
    }

    bool hidden = false;
    bool onScreen = false;
    QString unit;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter sees the event before the dialog does, so the picture is read as it was when
        // the hide arrived. Only the first hide counts; later ones leave the record alone.
        if (watched == &m_dialog && event->type() == QEvent::Hide && !hidden) {
            hidden = true;
            onScreen = m_dialog.Picture1()->showsImage();
            unit = m_dialog.progressBar().Unit();
        }
        // False passes the event on, so watching doesn't change how the dialog hides.
        return false;
    }

private:
    Form3& m_dialog;
};

// What a finished search leaves, whatever ended it.
struct Finished
{
    int rows;
    QString status;
};

} // namespace

class SearchRunTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test, while init() and cleanup() run around each
    // test and each of its data rows.
    void initTestCase() { registerJapaneseUiFont(); }

    void init()
    {
        // The window is built on this object and the search changes it, so it is reset before a
        // new window is made.
        m_status = SearchStatus {};
        m_folder = kumoroku::testing::scratchFolder("search");
        m_data = m_folder / "kumoroku.dat";
        // The tests of one process share the folder. A previous case may have left a file or, in
        // unusableDataFile(), a directory under this name; remove_all takes either and accepts a
        // missing path. The tests for a missing file rely on this.
        std::filesystem::remove_all(m_data);
        m_window = std::make_unique<Form1>(m_status, m_data, m_folder / "kensaku.tmp");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_boxes.clear();
        // Records each box for later comparison. A failed QVERIFY in here leaves only the lambda,
        // so the test is marked as failed but the search goes on. The two checks hold a box to
        // appearing with the bar back at 0% and the form still disabled, before the window is idle
        // again.
        Form1::setMessageBoxHookForTesting([this](QMessageBox& box) {
            QVERIFY(m_window->progressBar().Unit() == QStringLiteral("0%"));
            QVERIFY(!m_window->Place1()->isEnabled());
            m_boxes.append(&box);
            m_boxTexts.append(box.text());
            m_boxReasons.append(box.informativeText());
            m_boxCaptions.append(box.windowTitle());
            m_boxIcons.append(box.icon());
            m_boxButtons.append(box.standardButtons());
        });
    }

    void cleanup()
    {
        // The hooks are static and capture this test object or locals of a finished test, so they
        // are emptied before the window is destroyed and before the next test runs.
        Form1::setMessageBoxHookForTesting({});
        Form1::setExpansionHookForTesting({});
        m_window.reset();
        m_boxTexts.clear();
        m_boxReasons.clear();
        m_boxCaptions.clear();
        m_boxIcons.clear();
        m_boxButtons.clear();
    }

    void fullSearch()
    {
        // Twelve ISPs, the third with two plans; a header record at the end is skipped.
        std::vector<Plan> plans = distinctPlans(12);
        // Index 3 is directly after ISP0001 to ISP0003, so both plans of ISP0003 are neighbours.
        // That gives 13 rows but 12 providers, and the row numbers below follow from it: ISP0012
        // is at row 12, not 11.
        plans.insert(plans.begin() + 3, Plan { u"ISP0003", u"http://isp0003.example/2", u"第二" });
        writeDataFile(m_data, plans);
        {
            std::ofstream out(m_data, std::ios::binary | std::ios::app);
            out << *text::encodeCp932(u"名前,x,0,0,0,0,,,0,,,0,0,,,,,03_,0,\r\n");
        }
        Form1& w = *m_window;
        QStringList statusDuring;
        DuringSearch watch([&] { statusDuring.append(w.statusText()); });
        w.Command1_Click();

        QCOMPARE(w.listModel()->rowCount(), 13);
        QCOMPARE(w.listModel()->text(0, 0), QStringLiteral("ISP0001"));
        QCOMPARE(w.listModel()->text(3, 0), QStringLiteral("ISP0003"));
        QCOMPARE(w.listModel()->text(3, 14), u(u"第二"));
        QCOMPARE(w.listModel()->text(12, 0), QStringLiteral("ISP0012"));
        QCOMPARE(w.listModel()->text(12, 15), QStringLiteral("http://isp0012.example/"));
        QCOMPARE(m_status.IspCount, 12);
        QVERIFY(!m_status.SearchBusy);
        QCOMPARE(w.statusText(), u(u"12 社のプロバイダーが見つかりました"));
        QVERIFY(statusDuring.contains(
            u(u"検索中 . . . しばらくお待ちください。　0 社のプロバイダーが見つかりました。")));
        expectIdle(Finished { 13, u(u"12 社のプロバイダーが見つかりました") });
        // The height is kept in whole pixels of 15 units. 6500 is not a multiple of 15, so the
        // expected value goes through the same rounding instead of being compared with 6500.
        QCOMPARE(w.outerHeight(), twips(6500) * 15);
        QCOMPARE(w.ListView1()->size(),
            QSize(twips(w.outerWidth() - 100), twips(w.outerHeight() - 3200)));
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
        QCOMPARE(w.progressBar().Unit(), QStringLiteral("100%"));
        QVERIFY(m_boxTexts.isEmpty());
    }

    void searchingTextAfterLastRow()
    {
        Form1& w = *m_window;
        // Each row rewrites the text; at the next report it must read the count so far.
        QStringList seen;
        DuringSearch watch([&] { seen.append(w.statusText()); });
        // 40 plans and the header make 41 records, enough for a second report after 30 of them.
        // One of the 30 is the header, hence the 29 in the expected text.
        writeDataFile(m_data, distinctPlans(40));
        w.Command1_Click();
        QVERIFY(seen.contains(
            u(u"検索中 . . . しばらくお待ちください。　29 社のプロバイダーが見つかりました。")));
        QCOMPARE(w.statusText(), u(u"40 社のプロバイダーが見つかりました"));
    }

    void progressTexts_data()
    {
        QTest::addColumn<int>("records"); // header included
        QTest::addColumn<QStringList>("units");
        // A report comes for every 30 records begun and adds 30 to a bar of 1750. For 100 records
        // the values are 30, 60, 90 and 120, which give 1, 3, 5 and 6 percent when rounded down;
        // the end of the search then sets 100%.
        QTest::newRow("100 records")
            << 100
            << QStringList { QStringLiteral("0%"), QStringLiteral("1%"), QStringLiteral("3%"),
                   QStringLiteral("5%"), QStringLiteral("6%"), QStringLiteral("100%") };
        QStringList many { QStringLiteral("0%") };
        // Report 58 stands at 1740, which is 99%. Report 59 would be 1770 and is held at 1750, so
        // from there on the text is 100%, which is added once after the loop.
        for (int report = 1; report <= 58; ++report)
            many.append(QString::number(report * 30 * 100 / 1750) + QLatin1Char('%'));
        many.append(QStringLiteral("100%"));
        QTest::newRow("1800 records") << 1800 << many;
    }

    void progressTexts()
    {
        QFETCH(int, records);
        QFETCH(QStringList, units);
        // The header counts as a record, so one plan fewer is written.
        writeDataFile(m_data, distinctPlans(records - 1));
        Form1& w = *m_window;
        QStringList seen;
        QList<int> values;
        DuringSearch watch([&] {
            const QString unit = w.progressBar().Unit();
            // The timer ticks many times at one value, so only changes are kept. The last text is
            // added after the search, since no tick is sure to come once the bar is full.
            if (seen.isEmpty() || seen.last() != unit)
                seen.append(unit);
            values.append(w.progressBar().Value());
        });
        w.Command1_Click();
        seen.append(w.progressBar().Unit());
        seen.removeDuplicates();
        // The peak is the number of reports, rounded up, times 30: 100 records give 129 / 30 = 4
        // and so 120, while 1800 give 1800 and are cut to 1750.
        QCOMPARE(seen, units);
        // The bar never goes past its end, however many reports follow.
        QCOMPARE(*std::max_element(values.begin(), values.end()),
            std::min(1750, ((records + 29) / 30) * 30));
    }

    // The bar's repaints wait for the next frame during the search; the
    // picture on the screen when the dialog goes is the bar as it is.
    void lastPictureShownIsTheTrueOne_data()
    {
        QTest::addColumn<int>("plans");
        QTest::addColumn<bool>("stop");
        // 2001 records with the header run past the 1750 of the bar, while the stopped case leaves
        // at about 300. All three cases must still show 100% when the dialog hides.
        QTest::newRow("to the end") << 2000 << false;
        QTest::newRow("stopped") << 2000 << true;
        QTest::newRow("header only") << 0 << false;
    }

    void lastPictureShownIsTheTrueOne()
    {
        QFETCH(int, plans);
        QFETCH(bool, stop);
        writeDataFile(m_data, distinctPlans(plans));
        Form1& w = *m_window;
        PictureAtHide picture(*w.form3());
        DuringSearch stopper([&] {
            if (stop && w.progressBar().Value() >= 300)
                QTest::mouseClick(w.form3()->cmdCancel(), Qt::LeftButton);
        });
        w.Command1_Click();
        QVERIFY(picture.hidden);
        QVERIFY(picture.onScreen);
        QCOMPARE(picture.unit, QStringLiteral("100%"));
    }

    // While the data file is expanded the window takes no stop: a close of
    // the window or a press of the stop button is held and made at the first
    // event point, after the copy has been opened and before any record is
    // read.
    void stopDuringExpansionWaitsForTheFirstEventPoint_data()
    {
        QTest::addColumn<bool>("close");
        QTest::newRow("Command1") << false;
        QTest::newRow("closing the window") << true;
    }

    void stopDuringExpansionWaitsForTheFirstEventPoint()
    {
        QFETCH(bool, close);
        writeDataFile(m_data, distinctPlans(100));
        Form1& w = *m_window;
        bool held = false;
        // Runs inside the expansion. The flag is taken straight after the click or close, and must
        // find the window still visible, busy and offering the stop: the request was noted, not
        // carried out.
        Form1::setExpansionHookForTesting([&] {
            if (close)
                w.close();
            else
                w.Command1()->click();
            held = w.isVisible() && m_status.SearchBusy && w.form3() != nullptr
                && w.Command1()->text() == u(u"中止(&S)");
        });
        w.Command1_Click();
        QVERIFY(held);
        QCOMPARE(w.isVisible(), !close);
        QVERIFY(!m_status.SearchBusy);
        QCOMPARE(w.listModel()->rowCount(), 0);
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
        // After a close the window is hidden and its progress dialog is gone, and expectIdle()
        // needs both, so it serves only the Command1 case.
        if (!close)
            expectIdle(Finished { 0, u(u"0 社のプロバイダーが見つかりました") });
    }

    // A stop held while the expansion fails has nothing left to stop: not
    // from inside the missing-data box's own event loop, and not as a fresh
    // search once the failed one has ended.
    void stopHeldWhileTheExpansionFails_data()
    {
        QTest::addColumn<bool>("boxLoop");
        QTest::newRow("box returns at once") << false;
        QTest::newRow("box runs its event loop") << true;
    }

    void stopHeldWhileTheExpansionFails()
    {
        QFETCH(bool, boxLoop);
        Form1& w = *m_window;
        // No data file is written here, so the expansion fails after this click has been held.
        Form1::setExpansionHookForTesting([&] { w.Command1()->click(); });
        int boxes = 0;
        // Starts as true so that the row without an event loop, which never sets it, passes the
        // check below.
        bool busyUnderBox = true;
        Form1::setMessageBoxHookForTesting([&](QMessageBox&) {
            ++boxes;
            if (!boxLoop)
                return;
            QCoreApplication::processEvents();
            busyUnderBox = m_status.SearchBusy && !w.Place1()->isEnabled()
                && w.progressBar().Unit() == QStringLiteral("0%");
        });
        w.Command1_Click();
        // Gives a click that was wrongly left queued the chance to start another search. That
        // search would find no file either and raise the box count to 2.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(boxes, 1);
        QVERIFY(busyUnderBox);
        QVERIFY(!m_status.SearchBusy);
        expectIdle(Finished { 0, u(u"0 社のプロバイダーが見つかりました") });
    }

    void stops_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("presses");
        QTest::newRow("cancel button") << "cancel" << 1;
        QTest::newRow("cancel button, three presses") << "cancel" << 3;
        QTest::newRow("Command1") << "command1" << 1;
        QTest::newRow("Command1 and cancel before the search notices") << "both" << 2;
        // The second press comes while the stopped search is still unwinding.
        QTest::newRow("Command1 twice") << "command1" << 2;
        QTest::newRow("Esc") << "esc" << 1;
        QTest::newRow("Esc, three presses") << "esc" << 3;
    }

    void stops()
    {
        QFETCH(QString, source);
        QFETCH(int, presses);
        writeDataFile(m_data, distinctPlans(600));
        Form1& w = *m_window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        bool pressed = false;
        bool rolesDuring = false;
        // After the fourth report (three reports' worth of rows listed).
        DuringSearch stopper([&] {
            // 120 is the fourth report, made when 90 records have been read: the header and 89
            // plans. This is where the 89 rows expected below come from. The flag keeps later
            // ticks, while the search unwinds, from adding presses.
            if (pressed || w.progressBar().Value() < 120)
                return;
            pressed = true;
            rolesDuring = w.isCancelButton() && !w.isDefaultButton()
                && w.Command1()->text() == u(u"中止(&S)") && w.cursor().shape() == Qt::BusyCursor
                && !w.ListView1()->isVisible() && w.form3()->isVisible()
                && !w.Command3()->isEnabled() && w.TabRTF()->isEnabled();
            for (int i = 0; i < presses; ++i) {
                // For "both" the first press goes to Command1 and the second to the dialog's
                // cancel button. A press too many must neither start a new search nor change the
                // 89 rows.
                if (source == QLatin1String("cancel")
                    || (source == QLatin1String("both") && i == 1))
                    QTest::mouseClick(w.form3()->cmdCancel(), Qt::LeftButton);
                else if (source == QLatin1String("esc")) {
                    // The progress dialog is a window of its own and may be the active one, so the
                    // main window is made active before it gets the key.
                    QApplication::setActiveWindow(&w);
                    QTest::keyClick(&w, Qt::Key_Escape);
                } else
                    QTest::mouseClick(w.Command1(), Qt::LeftButton);
            }
        });
        w.Command1_Click();
        QVERIFY(pressed);
        QVERIFY(rolesDuring);
        expectIdle(Finished { 89, u(u"89 社のプロバイダーが見つかりました") });
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
        QVERIFY(!w.form3()->isVisible());
    }

    // The dialog the search shows is a window of its own: with an owner the
    // window system minimised the main window along with it.
    void progressDialogHasNoOwner()
    {
        writeDataFile(m_data, distinctPlans(100));
        Form1& w = *m_window;
        bool seen = false;
        bool ownerless = false;
        DuringSearch watch([&] {
            // The native window handle is there only once the dialog has been shown, so the owner
            // is examined during the search, at the first tick that finds the dialog visible.
            Form3* dialog = w.form3();
            if (seen || !dialog->isVisible())
                return;
            seen = true;
            ownerless = dialog->parentWidget() == nullptr && dialog->windowType() == Qt::Window
                && dialog->windowHandle() != nullptr
                && dialog->windowHandle()->transientParent() == nullptr;
        });
        w.Command1_Click();
        QVERIFY(seen);
        QVERIFY(ownerless);
    }

    void stopBeforeFirstRecord()
    {
        writeDataFile(m_data, distinctPlans(5));
        Form1& w = *m_window;
        // Leaves five rows behind, so the 0 rows after the stopped search also prove that a new
        // search empties the list before it reads.
        w.Command1_Click();
        QCOMPARE(w.listModel()->rowCount(), 5);
        writeDataFile(m_data, distinctPlans(100));
        // Delivered at the first event processing, before the snapshot.
        QTimer::singleShot(0, w.Command1(), &QPushButton::click);
        w.Command1_Click();
        expectIdle(Finished { 0, u(u"0 社のプロバイダーが見つかりました") });
    }

    void secondSearch()
    {
        Form1& w = *m_window;
        writeDataFile(m_data, distinctPlans(8));
        w.Command1_Click();
        // The first click sorts ascending and the second descending, which brings ISP0008 to the
        // top. The next search must forget this order.
        w.ListView1_ColumnClick(1);
        w.ListView1_ColumnClick(1);
        QCOMPARE(w.listModel()->text(0, 0), QStringLiteral("ISP0008"));
        // Above 6500, so the next search must keep it. 7500 is a multiple of 15 and survives the
        // pixel rounding, which allows a direct comparison.
        w.setOuterHeight(7500);
        writeDataFile(m_data, distinctPlans(3));
        w.Command1_Click();
        QCOMPARE(m_status.IspCount, 3);
        QCOMPARE(w.outerHeight(), 7500);
        // The new rows come unsorted, and the same header then sorts ascending.
        expectIdle(Finished { 3, u(u"3 社のプロバイダーが見つかりました") });
        QCOMPARE(w.listModel()->text(0, 0), QStringLiteral("ISP0001"));
        w.ListView1_ColumnClick(1);
        QCOMPARE(w.sortOrder(), Qt::AscendingOrder);

        // A low window grows back to 6500 at every start.
        w.setOuterHeight(3000);
        w.Command1_Click();
        QCOMPARE(w.outerHeight(), twips(6500) * 15);
    }

    void headerOnlyFile()
    {
        // No plans still writes the header record. Unlike a missing file, this ends without a
        // message box.
        writeDataFile(m_data, {});
        m_window->Command1_Click();
        expectIdle(Finished { 0, u(u"0 社のプロバイダーが見つかりました") });
        QVERIFY(m_boxTexts.isEmpty());
    }

    // A line far longer than any record is passed over; the count text keeps
    // its design, and a notice beside it says how many lines were skipped.
    void overlongLinesAreCountedBesideTheStatus()
    {
        writeDataFile(m_data, distinctPlans(2));
        {
            std::ofstream out(m_data, std::ios::binary | std::ios::app);
            // One byte over the reader's limit, the shortest line that has to be skipped.
            out << std::string(IspRecordReader::kMaxLineBytes + 1, 'x') << "\r\n";
        }
        Form1& w = *m_window;
        w.Command1_Click();
        expectIdle(Finished { 2, u(u"2 社のプロバイダーが見つかりました") });
        QVERIFY(w.skippedLinesNotice()->isVisible());
        QCOMPARE(w.skippedLinesNotice()->text(), u(u"長すぎて読めない行を 1 行読み飛ばしました"));

        // A second search over a file without such a line must take the notice away again.
        writeDataFile(m_data, distinctPlans(2));
        w.Command1_Click();
        QVERIFY(!w.skippedLinesNotice()->isVisible());
    }

    // The design's box for every copy that fails, with the reason beneath;
    // only a missing file ends like a search that found nothing.
    void unusableDataFile_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file; "/": a folder
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("status");
        QTest::newRow("missing") << QByteArray() << u(u"データファイルがありません。")
                                 << u(u"0 社のプロバイダーが見つかりました");
        // SZDD declaring far more than its few bytes could expand to.
        QTest::newRow("damaged compressed file")
            << QByteArray("SZDD\x88\xf0\x27\x33\x41\x00\xa0\x86\x01\x00\xff\x41\x42\x43", 18)
            << u(u"データファイルが壊れているか、読み込み中に変更されました。")
            << u(u"検索できませんでした: "
                 u"データファイルが壊れているか、読み込み中に変更されました。");
        QTest::newRow("a folder") << QByteArray("/") << u(u"データファイルを読み込めません。")
                                  << u(u"検索できませんでした: データファイルを読み込めません。");
        // As a full disk would: the copy's write fails.
        QTest::newRow("file size limit")
            << QByteArray("limit") << u(u"作業用ファイルを書き込めません(ディスクの空き不足?)。")
            << u(u"検索できませんでした: 作業用ファイルを書き込めません(ディスクの空き不足?)。");
    }

    void unusableDataFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QFETCH(QString, status);
        // "limit" and "/" are markers that choose the set-up and are never written as file
        // contents.
        const bool limited = content == "limit";
        if (content == "/") {
            std::filesystem::create_directory(m_data);
        } else if (limited) {
            // Each plan line takes 86 bytes, so 2000 of them make about 172,000 bytes, well over
            // the 64 KiB allowed below. The file is written before the limit is lowered, as it
            // would not fit afterwards.
            writeDataFile(m_data, distinctPlans(2000));
        } else if (!content.isEmpty()) {
            std::ofstream out(m_data, std::ios::binary);
            out.write(content.constData(), content.size());
        }
        Form1& w = *m_window;
        // A good search comes first and lists two rows. The failing one must clear them, which the
        // 0 rows checked at the end show.
        writeDataFile(m_folder / "other.dat", distinctPlans(2));
        w.setDataFile(m_folder / "other.dat");
        w.Command1_Click();
        w.setDataFile(m_data);
        rlimit before {};
        ::getrlimit(RLIMIT_FSIZE, &before);
        if (limited) {
            // What the program's entry does, so the write fails instead.
            ignoreFileSizeSignal();
            rlimit small = before;
            // Only the soft limit is lowered, so the process may raise it again. It is restored
            // right after the search and before any comparison, because a failed QCOMPARE returns
            // at once and would leave the limit on for later tests.
            small.rlim_cur = rlim_t { 64 } * 1024;
            ::setrlimit(RLIMIT_FSIZE, &small);
        }
        w.Command1_Click();
        ::setrlimit(RLIMIT_FSIZE, &before);
        // Comparing whole lists also proves that exactly one box was shown.
        QCOMPARE(m_boxTexts,
            QStringList { u(u"実行フォルダに｢kumoroku.dat｣ ファイルが見つかりません。") });
        QCOMPARE(m_boxCaptions, QStringList { u(u"クモロク") });
        QCOMPARE(m_boxIcons, QList<QMessageBox::Icon> { QMessageBox::NoIcon });
        QCOMPARE(m_boxButtons, QList<QMessageBox::StandardButtons> { QMessageBox::Ok });
        QCOMPARE(m_boxReasons, QStringList { reason });
        expectIdle(Finished { 0, status });
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
    }

    void closingDuringSearch()
    {
        writeDataFile(m_data, distinctPlans(600));
        Form1& w = *m_window;
        bool closed = false;
        DuringSearch closer([&] {
            // The third report, when 60 of the 601 records have been read. The flag makes the
            // close happen once.
            if (!closed && w.progressBar().Value() >= 90) {
                closed = true;
                w.close();
            }
        });
        w.Command1_Click();
        QVERIFY(closed);
        QVERIFY(!m_status.SearchBusy);
        QVERIFY(!w.isVisible());
        QVERIFY(w.form3() == nullptr);
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
        QVERIFY(m_boxTexts.isEmpty());
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!top->isVisible(), qPrintable(top->objectName()));
        // The window object still belongs to the test after the close, so its model can be read.
        // Fewer than 600 rows means the search really was cut short.
        QVERIFY(w.listModel()->rowCount() < 600);
    }

    void closingDuringSearchEndsTheProgram()
    {
        writeDataFile(m_data, distinctPlans(600));
        Form1& w = *m_window;
        bool closed = false;
        DuringSearch closer([&] {
            if (!closed && w.progressBar().Value() >= 90) {
                closed = true;
                QTest::mouseClick(w.Command2(), Qt::LeftButton);
            }
        });
        // The search has to start from within exec(), so the click is queued first. Pressing
        // Command2 during that search must then end the loop with code 0.
        QTimer::singleShot(0, w.Command1(), &QPushButton::click);
        // Turns a program that never ends into a failure: after 20 seconds exec() returns 1
        // instead of 0.
        QTimer::singleShot(20000, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(closed);
        QVERIFY(!m_status.SearchBusy);
        QVERIFY(!std::filesystem::exists(w.WorkFilePath()));
    }

    void aboutDialogIsModal()
    {
        Form1& w = *m_window;
        QString shown;
        // Queued before the trigger, which doesn't return while the dialog is open. The dialog's
        // own event loop runs the step, which notes the class name and accepts the dialog to let
        // the test go on. With no modal widget the name stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                shown = QString::fromLatin1(modal->metaObject()->className());
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->accept();
            }
        });
        w.mnuHelpVer()->trigger();
        QCOMPARE(shown, QStringLiteral("kumoroku::Form2"));
    }

private:
    // The state every ended search must return to, whether it finished, was stopped or failed. The
    // window must still be open. A failed check returns from this function only, so the calling
    // test continues but counts as failed.
    void expectIdle(const Finished& finished)
    {
        Form1& w = *m_window;
        QCOMPARE(w.listModel()->rowCount(), finished.rows);
        QCOMPARE(w.statusText(), finished.status);
        QCOMPARE(w.Command1()->text(), u(u"検索開始(&I)"));
        QVERIFY(w.isDefaultButton());
        QVERIFY(!w.isCancelButton());
        QVERIFY(!m_status.SearchBusy);
        QVERIFY(w.ListView1()->isVisible());
        QVERIFY(w.StatusBar1()->isVisible());
        QVERIFY(w.Place1()->isEnabled() && w.Command3()->isEnabled() && w.Modem(6)->isEnabled());
        QVERIFY(!w.form3()->isVisible());
        QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    }

    // Declared before the window, so it is destroyed after it and stays valid for as long as the
    // window uses it.
    SearchStatus m_status;
    std::filesystem::path m_folder;
    std::filesystem::path m_data;
    std::unique_ptr<Form1> m_window;
    QList<QMessageBox*> m_boxes;
    QStringList m_boxTexts;
    QStringList m_boxReasons;
    QStringList m_boxCaptions;
    QList<QMessageBox::Icon> m_boxIcons;
    QList<QMessageBox::StandardButtons> m_boxButtons;
};

// Supplies main() with the application object the widgets need. The class with Q_OBJECT is defined
// in a source file, so the moc output has to be included after it.
QTEST_MAIN(SearchRunTest)
#include "SearchRunTest.moc"
