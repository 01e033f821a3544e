// The window's additions around the result list: the hours page and the
// estimate column it brings, the File menu's save and exit, and the address
// of the row under the pointer in the status bar.

#include "TestData.h"
#include "UrlCatcher.h"
#include "platform/qt/QtText.h"
#include "platform/text/JapaneseText.h"
#include "search/ResultRow.h"
#include "search/SearchStatus.h"
#include "ui/main/CostPictureWindow.h"
#include "ui/main/CriteriaPages.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace kumoroku;
using kumoroku::testing::makeRow;

namespace {

QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// A monthly plan at the given fee; with hours its estimate is that fee.
std::string fixedPlanLine(std::u16string_view name, int fee)
{
    const std::u16string line = std::u16string(name) + u",http://" + std::u16string(name)
        + u".example/,1000,1," + QString::number(fee).toStdU16String()
        + u",1,,,0,56000,64,10,1,0,,1,1,03_06_,0,備考\r\n";
    return *text::encodeCp932(line);
}

QByteArray fileBytes(const std::filesystem::path& path)
{
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytes(const std::string& text)
{
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

int entries(const std::filesystem::path& folder)
{
    return static_cast<int>(std::distance(
        std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

QList<int> allRows(const Form1& w)
{
    QList<int> rows;
    for (int row = 0; row < w.listModel()->rowCount(); ++row)
        rows.append(row);
    return rows;
}

// bnet with a nationwide number, anet with a local one, dnet charged per
// call.
void writeCallPlans(const std::filesystem::path& folder)
{
    std::ofstream data(folder / "kumoroku.dat", std::ios::binary | std::ios::trunc);
    const auto plan = [](std::u16string_view line) {
        return *text::encodeCp932(std::u16string(line) + u"\r\n");
    };
    data << plan(u"名前,URL,入会金,区分,料金,期間,従量円,従量分,基本時間,"
                 u"アナログ,ISDN,HP,CGI,PIAFS,予備,カード,銀行,AP,固定,備考")
         << plan(u"bnet,http://b.example/,0,1,3000,1,,,0,56000,64,10,1,0,,1,1,0000_,0,")
         << plan(u"anet,http://a.example/,0,1,1200,1,,,0,56000,64,10,1,0,,1,1,03_,0,")
         << plan(u"dnet,http://d.example/,0,3,0,0,300,,0,56000,64,10,1,0,,1,1,03_,0,");
}

} // namespace

class EstimateAndSaveTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerJapaneseUiFont(); }

    void init()
    {
        m_status = SearchStatus {};
        m_folder = kumoroku::testing::scratchFolder(QTest::currentTestFunction());
        m_window = std::make_unique<Form1>(
            m_status, m_folder / "kumoroku.dat", m_folder / "kensaku.tmp");
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        std::ofstream data(m_folder / "kumoroku.dat", std::ios::binary | std::ios::trunc);
        data << *text::encodeCp932(u"名前,URL,入会金,区分,料金,期間,従量円,従量分,基本時間,"
                                   u"アナログ,ISDN,HP,CGI,PIAFS,予備,カード,銀行,AP,固定,備考\r\n")
             << fixedPlanLine(u"bnet", 3000) << fixedPlanLine(u"anet", 1200)
             << fixedPlanLine(u"cnet", 2500);
    }

    void cleanup()
    {
        m_window.reset();
        Form1::setMessageBoxHookForTesting({});
        Form1::setSaveDialogHookForTesting({});
    }

    // The field keeps every key as typed (it used to drop them: "1.5" became
    // 15, "-1" 1, "1e2" 12) and marks a text that reads as no hours.
    void hoursFieldKeepsWhatIsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("marked");
        QTest::newRow("hours") << "40" << false;
        QTest::newRow("the most a month holds") << "744" << false;
        QTest::newRow("zero") << "0" << false;
        QTest::newRow("a fraction") << "1.5" << false;
        QTest::newRow("full-width, a fraction") << u(u"１．５") << false;
        QTest::newRow("beyond a month") << "745" << true;
        QTest::newRow("a sign") << "-1" << true;
        QTest::newRow("an exponent") << "1e2" << true;
        QTest::newRow("letters") << "abc" << true;
        QTest::newRow("blanks") << "  " << true;
    }

    void hoursFieldKeepsWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(bool, marked);
        Form1& w = *m_window;
        w.TabRTF()->setCurrentIndex(4);
        w.FormEstimate()->setFocus();
        const QColor normalBase = w.FormEstimate()->palette().color(QPalette::Base);
        bool ascii = true;
        for (const QChar c : typed)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii) {
            QTest::keyClicks(w.FormEstimate(), typed);
        } else {
            // Full-width text comes from the input method, committed at once.
            QInputMethodEvent commit;
            commit.setCommitString(typed);
            QCoreApplication::sendEvent(w.FormEstimate(), &commit);
        }
        QCOMPARE(w.FormEstimate()->text(), typed);
        QCOMPARE(toQString(w.criteriaControls().EstimateHoursText), typed);
        QCOMPARE(w.FormEstimate()->palette().color(QPalette::Base) != normalBase, marked);
        QCOMPARE(w.FormEstimate()->accessibleDescription().isEmpty(), !marked);
        // Emptied, the field is as it was.
        w.FormEstimate()->clear();
        QCOMPARE(w.FormEstimate()->palette().color(QPalette::Base), normalBase);
    }

    // A press with hours that read as none says why and searches nothing,
    // then puts the focus back on the field; fixed, the search runs.
    void searchWithUnreadableHoursSaysWhy()
    {
        Form1& w = *m_window;
        QString said;
        int boxes = 0;
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            ++boxes;
            said = box.text();
        });
        w.FormEstimate()->setText(QStringLiteral("1e2"));
        w.TabRTF()->setCurrentIndex(0);
        w.Command1()->click();
        QCOMPARE(boxes, 1);
        QVERIFY2(said.contains(QStringLiteral("「1e2」")) && said.contains(u(u"時間")),
            qPrintable(said));
        QCOMPARE(w.listModel()->rowCount(), 0);
        QVERIFY(!w.ListView1()->isVisible());
        QCOMPARE(w.TabRTF()->currentIndex(), 4);
        QCOMPARE(w.FormEstimate()->text(), QStringLiteral("1e2"));

        w.FormEstimate()->setText(QStringLiteral("745"));
        w.Command1()->click();
        QCOMPARE(boxes, 2);
        QVERIFY2(said.contains(QStringLiteral("744")), qPrintable(said));
        QCOMPARE(w.listModel()->rowCount(), 0);

        w.FormEstimate()->setText(QStringLiteral("1.5"));
        w.Command1()->click();
        QCOMPARE(boxes, 2);
        QCOMPARE(w.listModel()->rowCount(), 3);
        QCOMPARE(w.listModel()->columnCount(), ResultRow::ColumnCount + 2);
    }

    // The call charge's inputs on the hours page bring the total with the
    // calls (logical column 17) beside the estimate, sorting by value; a text
    // that reads as no input is said and searches nothing.
    void totalWithCallsFollowsTheInputs()
    {
        Form1& w = *m_window;
        CriteriaPages& c = *w.TabRTF();
        writeCallPlans(m_folder);
        // Empty fields stand for the defaults, which they show.
        QCOMPARE(c.FormCallYen()->placeholderText(), QStringLiteral("10"));
        QCOMPARE(c.FormCallMinutes()->placeholderText(), QStringLiteral("3"));
        QCOMPARE(c.FormNightFee()->placeholderText(), QStringLiteral("1800"));
        QVERIFY(!c.FormNightService()->isChecked());

        w.Place1()->setText(QStringLiteral("03"));
        w.FormPlace2(1)->click();
        w.FormEstimate()->setText(QStringLiteral("40"));
        c.FormNightHours()->setText(QStringLiteral("30"));
        c.FormNightService()->click();
        c.FormNationwideYen()->setText(QStringLiteral("20"));
        w.Command1()->click();
        QCOMPARE(w.listModel()->rowCount(), 3);
        QHeaderView* header = w.ListView1()->header();
        QCOMPARE(w.listModel()->headerData(kTotalColumn, Qt::Horizontal, Qt::DisplayRole),
            QVariant(u(u"電話代込み")));
        QCOMPARE(header->visualIndex(kTotalColumn), header->visualIndex(kEstimateColumn) + 1);
        const auto column = [&](int col) {
            QStringList texts;
            for (int row = 0; row < w.listModel()->rowCount(); ++row)
                texts.append(w.listModel()->text(row, col));
            return texts;
        };
        // A local call with the night service: its fee and the 10 daytime
        // hours; the nationwide number at 20 yen for all 40; a charge per
        // call has no estimate, so no total.
        QCOMPARE(column(kTotalColumn),
            (QStringList { u(u"  19000円"), u(u"   5000円"), QStringLiteral("-") }));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(kTotalColumn) + 5, header->height() / 2));
        QCOMPARE(column(0),
            (QStringList {
                QStringLiteral("anet"), QStringLiteral("bnet"), QStringLiteral("dnet") }));

        // What cannot be read is said, and the field is brought forward.
        QString said;
        int boxes = 0;
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            said = box.text();
            ++boxes;
            return QMessageBox::Ok;
        });
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        c.FormCallMinutes()->setText(QStringLiteral("0"));
        QVERIFY(c.FormCallMinutes()->palette().color(QPalette::Base)
            != c.FormCallYen()->palette().color(QPalette::Base));
        w.TabRTF()->setCurrentIndex(0);
        w.Command1()->click();
        QCOMPARE(boxes, 1);
        QVERIFY2(said.contains(QStringLiteral("「0」")), qPrintable(said));
        QCOMPARE(w.TabRTF()->currentIndex(), 4);
        QCOMPARE(QApplication::focusWidget(), c.FormCallMinutes());
        c.FormCallMinutes()->clear();
        c.FormNightHours()->setText(QStringLiteral("41"));
        w.Command1()->click();
        QCOMPARE(boxes, 2);
        QVERIFY2(said.contains(QStringLiteral("「41」")), qPrintable(said));
        QCOMPARE(QApplication::focusWidget(), c.FormNightHours());

        // Locked and greyed with the other criteria; the reset brings back
        // the defaults.
        w.LockCriteria();
        QVERIFY(!c.FormNightService()->isEnabled() && !c.FormNightFee()->isEnabled());
        w.UnlockCriteria();
        w.Command3()->click();
        QVERIFY(c.FormNightHours()->text().isEmpty() && c.FormNationwideYen()->text().isEmpty());
        QVERIFY(!c.FormNightService()->isChecked());
    }

    // 料金グラフ plots the selected plans' totals by the list's own rule: at
    // the search's hours the points are the column's totals; under the plot,
    // the hours where the cheapest changes; saved as PNG and SVG.
    void costPictureOfTheSelectedPlans()
    {
        Form1& w = *m_window;
        CriteriaPages& c = *w.TabRTF();
        writeCallPlans(m_folder);
        w.Place1()->setText(QStringLiteral("03"));
        w.FormPlace2(1)->click();
        w.FormEstimate()->setText(QStringLiteral("40"));
        c.FormNationwideYen()->setText(QStringLiteral("5"));
        w.Command1()->click();
        QCOMPARE(w.listModel()->rowCount(), 3);
        QVERIFY(!w.mnuFileChart()->isEnabled());
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.ListView1()->setFocus();
        w.ListView1()->selectAll();
        QVERIFY(w.mnuFileChart()->isEnabled());
        QMenu* menu = w.ListView1()->showContextMenu(QPoint(0, 0));
        QVERIFY(menu->actions().contains(w.mnuFileChart()));
        menu->close();

        QTest::keyClick(w.ListView1(), Qt::Key_G, Qt::ControlModifier);
        CostPictureWindow* picture = w.costPicture();
        QVERIFY(picture != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(picture));
        QCOMPARE(picture->picture().planCount(), std::size_t { 3 });
        for (int row = 0; row < 3; ++row) {
            const auto& points = picture->picture().curve(static_cast<std::size_t>(row));
            const auto at = std::find_if(points.begin(), points.end(),
                [](const CostPicture::Point& point) { return point.minutes == 40 * 60; });
            QVERIFY(at != points.end());
            QCOMPARE(at->total ? toQString(amountText(*at->total, 7)) : QStringLiteral("-"),
                w.listModel()->text(row, kTotalColumn));
        }
        // bnet: 3000 yen and 5 yen for 3 minutes; anet: 1200 yen and 10 yen
        // for 3 minutes; even at 18 hours, where the first listed wins.
        const QString cheapest = u(u"0–18 時間: anet、18–100 時間: bnet");
        QCOMPARE(picture->cheapestText(), cheapest);
        auto* text = picture->findChild<QLabel*>(QStringLiteral("CostPictureCheapest"));
        QCOMPARE(text->text(), cheapest);
        QVERIFY(text->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
        QVERIFY(!text->accessibleName().isEmpty());

        const QString png = QString::fromStdString((m_folder / "picture.png").string());
        const QString svg = QString::fromStdString((m_folder / "picture.svg").string());
        QVERIFY(picture->savePng(png));
        QVERIFY(picture->saveSvg(svg));
        QCOMPARE(QImage(png).size(), QSize(640, 400));
        const QByteArray drawn = fileBytes(m_folder / "picture.svg");
        QVERIFY(drawn.contains("<svg") && drawn.contains("anet") && drawn.contains("bnet"));
        picture->close();
    }

    // A name from the data with terminal controls shows them escaped in the
    // picture's legend and text, and its SVG stays XML.
    void costPictureEscapesHostileNames()
    {
        Form1& w = *m_window;
        {
            std::ofstream data(m_folder / "kumoroku.dat", std::ios::binary | std::ios::trunc);
            data << *text::encodeCp932(
                u"名前,URL,入会金,区分,料金,期間,従量円,従量分,基本時間,"
                u"アナログ,ISDN,HP,CGI,PIAFS,予備,カード,銀行,AP,固定,備考\r\n"
                u"x\x1B]0;PWN\x07net,http://x.example/,0,1,1000,1,,,0,56000,64,10,1,0,,1,1,"
                u"0000_,0,\r\n");
        }
        w.FormEstimate()->setText(QStringLiteral("40"));
        w.Command1()->click();
        QCOMPARE(w.listModel()->rowCount(), 1);
        w.ListView1()->selectAll();
        w.mnuFileChart()->trigger();
        CostPictureWindow* picture = w.costPicture();
        QVERIFY(picture != nullptr);
        const QString shown = picture->cheapestText();
        QVERIFY2(shown.contains(QStringLiteral("x\\x1B]0;PWN\\x07net")), qPrintable(shown));
        QVERIFY(!shown.contains(QChar(0x1B)) && !shown.contains(QChar(0x07)));
        const QString svg = QString::fromStdString((m_folder / "hostile.svg").string());
        QVERIFY(picture->saveSvg(svg));
        QXmlStreamReader xml(fileBytes(m_folder / "hostile.svg"));
        while (!xml.atEnd())
            xml.readNext();
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        picture->close();
    }

    // The page is the fifth, after the design's four, and its field joins
    // the lock and the reset of the other criteria.
    void hoursPageLocksAndResets()
    {
        Form1& w = *m_window;
        QCOMPARE(w.TabRTF()->tabText(4), u(u"目安"));
        QCOMPARE(w.TabRTF()->indexOf(w.FraTab(3)), 3);
        QVERIFY(w.FraTab(4)->isAncestorOf(w.FormEstimate()));
        auto* unit = w.findChild<QLabel*>(QStringLiteral("Label14"));
        QVERIFY(unit != nullptr && unit->text() == u(u"時間"));
        w.FormEstimate()->setText(QStringLiteral("40"));
        w.LockCriteria();
        QVERIFY(!w.FormEstimate()->isEnabled());
        w.UnlockCriteria();
        QVERIFY(w.FormEstimate()->isEnabled());
        QCOMPARE(w.FormEstimate()->text(), QStringLiteral("40"));
        w.Command3()->click();
        QVERIFY(w.FormEstimate()->text().isEmpty());
    }

    // With hours the column comes next to the monthly fee at its width and
    // sorts by value; without them it is gone and the list is what it was.
    // Where the user drags the columns, the order stays across searches.
    void estimateColumnFollowsTheHours()
    {
        Form1& w = *m_window;
        QHeaderView* header = w.ListView1()->header();
        w.Command1()->click();
        QCOMPARE(w.listModel()->columnCount(), ResultRow::ColumnCount);
        QCOMPARE(header->count(), ResultRow::ColumnCount);
        // The user drags "入会金" to the front.
        header->moveSection(header->visualIndex(1), 0);
        const QByteArray withoutHours
            = bytes(w.ListView1()->tableText(RowDialect::SpreadsheetCsv, allRows(w)));

        w.FormEstimate()->setText(QStringLiteral("40"));
        w.Command1()->click();
        QCOMPARE(w.listModel()->columnCount(), ResultRow::ColumnCount + 2);
        QCOMPARE(w.listModel()->headerData(kEstimateColumn, Qt::Horizontal, Qt::DisplayRole),
            QVariant(u(u"月額目安")));
        QCOMPARE(header->visualIndex(kEstimateColumn), header->visualIndex(3) + 1);
        QCOMPARE(header->visualIndex(1), 0);
        QCOMPARE(header->sectionSize(kEstimateColumn), twips(1200));
        QVERIFY(!header->isSectionHidden(kEstimateColumn));

        // Sorted by a click on its header, twice.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(kEstimateColumn) + 5, header->height() / 2));
        QCOMPARE(w.LastSortColumn(), kEstimateColumn + 1);
        const auto column = [&](int c) {
            QStringList texts;
            for (int row = 0; row < w.listModel()->rowCount(); ++row)
                texts.append(w.listModel()->text(row, c));
            return texts;
        };
        QCOMPARE(column(0),
            (QStringList {
                QStringLiteral("anet"), QStringLiteral("cnet"), QStringLiteral("bnet") }));
        QCOMPARE(column(kEstimateColumn).first().trimmed(), u(u"1200円"));
        w.ListView1_ColumnClick(kEstimateColumn + 1);
        QCOMPARE(column(0),
            (QStringList {
                QStringLiteral("bnet"), QStringLiteral("cnet"), QStringLiteral("anet") }));

        // Ctrl+C in the window copies what it shows, the estimate included.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.ListView1()->selectionModel()->select(w.listModel()->index(2, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.ListView1()->setFocus();
        QTest::keyClick(w.ListView1(), Qt::Key_C, Qt::ControlModifier);
        const QStringList copied
            = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        QCOMPARE(copied.size(), 3);
        QVERIFY(
            copied[0].startsWith(u(u"入会金\tプロバイダー名\t区分\t料金(月あたり)\t月額目安\t")));
        QVERIFY(copied[1].contains(u(u"\tanet\t")));

        // The user moves the estimate to the end; a search without hours
        // lists exactly what it listed before, and the next with hours puts
        // the column back where the user had it.
        header->moveSection(header->visualIndex(kEstimateColumn), header->count() - 1);
        header->resizeSection(kEstimateColumn, 77);
        w.FormEstimate()->clear();
        w.Command1()->click();
        QCOMPARE(w.listModel()->columnCount(), ResultRow::ColumnCount);
        QCOMPARE(header->count(), ResultRow::ColumnCount);
        QCOMPARE(
            bytes(w.ListView1()->tableText(RowDialect::SpreadsheetCsv, allRows(w))), withoutHours);

        w.FormEstimate()->setText(QStringLiteral("10"));
        w.Command1()->click();
        QCOMPARE(header->visualIndex(kEstimateColumn), header->count() - 2);
        QCOMPARE(header->sectionSize(kEstimateColumn), 77);
        // The total stays beside the estimate it adds the calls to.
        QCOMPARE(header->visualIndex(kTotalColumn), header->count() - 1);
    }

    void fileMenuSitsBeforeHelp()
    {
        Form1& w = *m_window;
        const QList<QAction*> menus = w.menuBar()->actions();
        QCOMPARE(menus.size(), 2);
        QCOMPARE(menus[0], w.mnuFile()->menuAction());
        QCOMPARE(menus[1], w.mnuHelp()->menuAction());
        QCOMPARE(w.mnuFile()->title(), u(u"ファイル(&F)"));
        QCOMPARE(w.mnuFileSave()->text(), u(u"結果を保存(&S)..."));
        QCOMPARE(w.mnuFileExit()->text(), u(u"終了(&X)"));

        // Saving needs rows, and no search running.
        QVERIFY(!w.mnuFileSave()->isEnabled());
        bool checkedDuring = false;
        QTimer during;
        during.setInterval(0);
        connect(&during, &QTimer::timeout, [&] {
            if (m_status.SearchBusy) {
                checkedDuring = true;
                QVERIFY(!w.mnuFileSave()->isEnabled());
            }
        });
        during.start();
        w.Command1()->click();
        during.stop();
        QVERIFY(checkedDuring);
        QVERIFY(w.mnuFileSave()->isEnabled());

        w.mnuFileExit()->trigger();
        QVERIFY(!w.isVisible());
    }

    // The rows shown, in their order and columns, in the format the filter
    // names; a name without extension takes the filter's.
    void saveWritesTheRowsShown_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        QTest::newRow("CSV, extension added") << 0 << "list"
                                              << "list.csv";
        QTest::newRow("TSV, extension added") << 1 << "list"
                                              << "list.tsv";
        QTest::newRow("TSV under its own name") << 1 << "list.txt"
                                                << "list.txt";
    }

    void saveWritesTheRowsShown()
    {
        QFETCH(int, filter);
        QFETCH(QString, name);
        QFETCH(QString, written);
        Form1& w = *m_window;
        w.listModel()->appendRow(
            makeRow({ u"=HYPERLINK(\"x\")", u" 1000円" }, u"http://b.example/"));
        w.listModel()->appendRow(makeRow({ u"ｶﾝﾏ,ネット", u"  500円" }, u"http://a.example/"));
        w.ListView1()->show();
        w.ListView1()->header()->moveSection(w.ListView1()->header()->visualIndex(1), 0);
        w.ListView1_ColumnClick(2); // by the join fee: the second row first
        QString target = QString::fromStdString((m_folder / name.toStdString()).string());
        std::filesystem::remove(m_folder / written.toStdString());
        QStringList filters;
        Form1::setSaveDialogHookForTesting([&](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            dialog.selectNameFilter(filters.value(filter));
            return target;
        });
        QVERIFY(w.mnuFileSave()->isEnabled());
        w.mnuFileSave()->trigger();
        QCOMPARE(filters.size(), 2);

        const QByteArray saved = fileBytes(m_folder / written.toStdString());
        const bool csv = filter == 0;
        QCOMPARE(saved,
            bytes(w.ListView1()->tableText(
                csv ? RowDialect::SpreadsheetCsv : RowDialect::SpreadsheetTsv, { 0, 1 })));
        const QString text = QString::fromUtf8(saved);
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(saved.startsWith("\xEF\xBB\xBF"), csv);
        const QString separator = csv ? QStringLiteral(",") : QStringLiteral("\t");
        QVERIFY(lines[0].contains(u(u"入会金") + separator + u(u"プロバイダー名") + separator));
        const QString quoted = csv ? u(u"\"ｶﾝﾏ,ネット\"") : u(u"ｶﾝﾏ,ネット");
        QVERIFY2(lines[1].startsWith(u(u"  500円") + separator + quoted), qPrintable(lines[1]));
        // A cell a spreadsheet would run as a formula is saved as text.
        QVERIFY2(lines[2].contains(u(u"'=HYPERLINK(")), qPrintable(lines[2]));
        QVERIFY(lines[2].endsWith(QStringLiteral("http://b.example/")));
    }

    // A failed save says why and leaves what was there: no file where the
    // folder is missing, and an old file byte for byte.
    void failedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("folder is a file") << "file";
        QTest::newRow("read-only folder") << "readonly";
        QTest::newRow("write cut short") << "full";
    }

    void failedSaveKeepsTheOldFile()
    {
        QFETCH(QString, how);
        Form1& w = *m_window;
        for (int i = 0; i < 20; ++i)
            w.listModel()->appendRow(makeRow({ u"ISP", u" 1000円" }, u"http://isp.example/"));
        const std::filesystem::path folder = m_folder / "out";
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        std::filesystem::path target = folder / "old.csv";
        {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << "old,contents\r\n";
        }
        const QByteArray before = fileBytes(target);
        if (how == QLatin1String("missing"))
            target = m_folder / "no such folder" / "list.csv";
        else if (how == QLatin1String("file"))
            target = target / "list.csv";

        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit saved = limit;
        if (how == QLatin1String("readonly")) {
            if (geteuid() == 0)
                QSKIP("root writes into a read-only folder");
            std::filesystem::permissions(
                folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        } else if (how == QLatin1String("full")) {
            // The file system refuses bytes past the first 64, as a full disk would.
            std::signal(SIGXFSZ, SIG_IGN);
            limit.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &limit);
        }

        QString message;
        QString informative;
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            // Yes, replace the old file.
            if (QAbstractButton* yes = box.button(QMessageBox::Yes)) {
                yes->click();
                return;
            }
            message = box.text();
            informative = box.informativeText();
        });
        Form1::setSaveDialogHookForTesting(
            [&](QFileDialog&) { return QString::fromStdString(target.string()); });
        w.mnuFileSave()->trigger();
        setrlimit(RLIMIT_FSIZE, &saved);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

        QCOMPARE(message, u(u"結果を保存できませんでした。"));
        QVERIFY2(
            informative.contains(QString::fromStdString(target.string())), qPrintable(informative));
        QVERIFY2(informative.size() > static_cast<qsizetype>(target.string().size()) + 5,
            qPrintable(informative)); // a reason before the path
        QCOMPARE(fileBytes(folder / "old.csv"), before);
        // Nothing half-written is left beside it.
        QCOMPARE(entries(folder), 1);
        QVERIFY(!std::filesystem::exists(m_folder / "no such folder"));
    }

    // A right-to-left override in a name would show "report\u202Evsc.exe" as
    // "reportexe.csv": the box shows the controls escaped.
    void failureBoxShowsDisguisedNamesEscaped()
    {
        Form1& w = *m_window;
        w.listModel()->appendRow(makeRow({ u"ISP" }));
        const QString folder = QString::fromStdString((m_folder / "missing").string());
        QString target = folder + QString::fromUtf16(u"/report\u202Evsc.exe");
        QString informative;
        QString detail;
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            informative = box.informativeText();
            detail = box.detailedText();
        });
        Form1::setSaveDialogHookForTesting([&](QFileDialog&) { return target; });
        w.mnuFileSave()->trigger();
        QVERIFY2(informative.endsWith(folder + QStringLiteral("/report\\u202Evsc.exe")),
            qPrintable(informative));
        QVERIFY(!informative.contains(QChar(0x202E)));
        QVERIFY(!detail.contains(QChar(0x202E)));
    }

    // A save writes through a symbolic link to its target: the question
    // before it names that target, and No leaves both as they were.
    void replacingAsksAndNamesALinksTarget_data()
    {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("yes");
        QTest::newRow("file, no") << false << false;
        QTest::newRow("file, yes") << false << true;
        QTest::newRow("link, no") << true << false;
        QTest::newRow("link, yes") << true << true;
    }

    void replacingAsksAndNamesALinksTarget()
    {
        QFETCH(bool, link);
        QFETCH(bool, yes);
        Form1& w = *m_window;
        w.listModel()->appendRow(makeRow({ u"ISP" }));
        const std::filesystem::path folder = m_folder / "replace";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / "elsewhere");
        const std::filesystem::path real = folder / "elsewhere" / "kept.csv";
        std::ofstream(real, std::ios::binary) << "old\r\n";
        const std::filesystem::path chosen = link ? folder / "list.csv" : real;
        if (link)
            std::filesystem::create_symlink(real, chosen);
        QStringList asked;
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            asked << box.text();
            if (QAbstractButton* answer = box.button(yes ? QMessageBox::Yes : QMessageBox::No))
                answer->click();
        });
        Form1::setSaveDialogHookForTesting(
            [&](QFileDialog&) { return QString::fromStdString(chosen.string()); });
        w.mnuFileSave()->trigger();

        const QString chosenText = QString::fromStdString(chosen.string());
        const QString realText = QString::fromStdString(real.string());
        QCOMPARE(asked,
            QStringList { link ? u(u"「%1」はリンクです。保存するとリンク先の「%"
                                   u"2」を置き換えます。よろしいですか?")
                                     .arg(chosenText, realText)
                               : u(u"「%1」は既にあります。置き換えますか?").arg(chosenText) });
        QCOMPARE(fileBytes(real) == "old\r\n", !yes);
        QCOMPARE(std::filesystem::is_symlink(chosen), link);
    }

    void cancelledSaveWritesNothing()
    {
        Form1& w = *m_window;
        w.listModel()->appendRow(makeRow({ u"ISP" }));
        bool asked = false;
        Form1::setSaveDialogHookForTesting([&](QFileDialog&) {
            asked = true;
            return QString();
        });
        Form1::setMessageBoxHookForTesting([](QMessageBox&) { QFAIL("no message expected"); });
        w.mnuFileSave()->trigger();
        QVERIFY(asked);
        QCOMPARE(entries(m_folder), 1);
    }

    // While the pointer rests on a row the status bar shows where it leads;
    // the count comes back when it leaves. A refused address says so, also
    // when the row is pressed.
    void statusBarShowsTheRowsAddress()
    {
        Form1& w = *m_window;
        w.Command1()->click();
        const QString count = w.statusText();
        w.listModel()->clear();
        w.listModel()->appendRow(makeRow({ u"A" }, u"http://www.net.example/"));
        w.listModel()->appendRow(makeRow({ u"B" }, u"http://p\u0430ypal.example/"));
        w.listModel()->appendRow(makeRow({ u"C" }, u"file:///etc/passwd"));
        ResultListView* list = w.ListView1();
        QStatusBar* bar = w.StatusBar1();
        const QList<QPair<int, QString>> cases {
            { 0, QStringLiteral("http://www.net.example/") },
            { 1, QStringLiteral("http://xn--pypal-4ve.example/") },
            { 2, u(u"このアドレスは開けません") },
        };
        for (const auto& [row, shown] : cases) {
            QTest::mouseMove(
                list->viewport(), list->visualRect(w.listModel()->index(row, 0)).center());
            QTRY_COMPARE(bar->currentMessage(), shown);
        }
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(list, &leave);
        QVERIFY(bar->currentMessage().isEmpty());
        QCOMPARE(w.statusText(), count);

        kumoroku::testing::UrlCatcher catcher;
        list->selectionModel()->select(w.listModel()->index(2, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.ListView1_MouseDown(Qt::LeftButton);
        QCOMPARE(bar->currentMessage(), u(u"このアドレスは開けません"));
        QVERIFY(catcher.opened.isEmpty());

        // A new search takes the message away with the hidden list.
        w.Command1()->click();
        QVERIFY(bar->currentMessage().isEmpty());
    }

    // The help file has the hours page's topic and names its field as the
    // window does.
    void helpTopicNamesTheField()
    {
        QFile help(QStringLiteral(KUMOROKU_SOURCE_DIR "/resources/kumoroku.hlp"));
        QVERIFY(help.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(help.readAll());
        const qsizetype topic = text.indexOf(QStringLiteral("name=\"topic-19\""));
        QVERIFY(topic >= 0);
        const QString label = m_window->findChild<QLabel*>(QStringLiteral("Label13"))->text();
        QString field = label;
        field.remove(QLatin1Char('&')).chop(1); // "月の利用時間(U)" without the colon
        QVERIFY2(text.indexOf(field, topic) > topic, qPrintable(field));
        QVERIFY(text.indexOf(QStringLiteral("744"), topic) > topic);
    }

    // Ends the slots for moc.
    // NOLINTNEXTLINE(readability-redundant-access-specifiers)
private:
    SearchStatus m_status;
    std::filesystem::path m_folder;
    std::unique_ptr<Form1> m_window;
};

QTEST_MAIN(EstimateAndSaveTest)
#include "EstimateAndSaveTest.moc"
