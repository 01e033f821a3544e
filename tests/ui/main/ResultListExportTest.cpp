// What the result list gives beyond the design: the estimate column, rows
// copied for a spreadsheet, and the address of the row under the pointer.

#include "TestData.h"
#include "platform/text/DisplayText.h"
#include "search/ResultRow.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/RowAddress.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTest>

using namespace kumoroku;
using kumoroku::testing::makeRow;

namespace {

// A row with its name in column 0, a fee of zero yen in column 1 and one fixed address; only the
// name and the estimate differ between rows. The estimate is set apart from the columns, as a
// field of its own. Callers pad it with spaces to eight characters, as the fee is padded.
ResultRow rowWithEstimate(std::u16string name, std::u16string estimate)
{
    ResultRow row = makeRow({ std::move(name), u"      0円" }, u"http://a.example/");
    row.estimate = std::move(estimate);
    return row;
}

} // namespace

// The estimate test drives the model alone, the copy and pointer tests go through a view on the
// screen, and the address test calls a plain function with a table of texts. Each test builds its
// own model and view, so no order, selection or column position carries over. The clipboard
// outlives a test, but both tests that read it press Ctrl+C first.
class ResultListExportTest final : public QObject
{
    Q_OBJECT

private slots:
    void estimateColumnComesAndGoesAndSortsByValue()
    {
        ResultListModel model;
        model.appendRow(rowWithEstimate(u"B", u"  12000円"));
        model.appendRow(rowWithEstimate(u"A", u"    900円"));
        model.appendRow(rowWithEstimate(u"C", u"   4000円"));
        QCOMPARE(model.columnCount(), ResultRow::ColumnCount);
        // The rows already hold their estimates, yet the model gives none out while the column is
        // hidden.
        QVERIFY(model.text(0, kEstimateColumn).isEmpty());

        model.setEstimateShown(true);
        // Two columns come together: the estimate and the total with the calls.
        QCOMPARE(model.columnCount(), ResultRow::ColumnCount + 2);
        QCOMPARE(model.headerData(kEstimateColumn, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("月額目安"));
        // By value the order is 900, 4000, 12000, so A, C, B. Sorting by bare digits as text would
        // give B, C, A, and sorting by name A, B, C, so neither could pass for it.
        model.sort(kEstimateColumn, Qt::AscendingOrder);
        QCOMPARE(model.text(0, 0), QStringLiteral("A"));
        QCOMPARE(model.text(1, 0), QStringLiteral("C"));
        QCOMPARE(model.text(2, 0), QStringLiteral("B"));
        QCOMPARE(model.text(2, kEstimateColumn), QStringLiteral("  12000円"));

        model.setEstimateShown(false);
        QCOMPARE(model.columnCount(), ResultRow::ColumnCount);
        QVERIFY(model.text(0, kEstimateColumn).isEmpty());
    }

    void ctrlCCopiesTheSelectedRowsAsDisplayed()
    {
        ResultListModel model;
        model.appendRow(rowWithEstimate(u"=CMD()", u"    100円"));
        model.appendRow(rowWithEstimate(u"skipped", u"    200円"));
        model.appendRow(rowWithEstimate(u"Tab\there", u"    300円"));
        model.setEstimateShown(true);
        ResultListView view;
        view.addExStyle(ResultListView::FullRowSelect);
        view.setModel(&model);
        // The estimate is shown next to the monthly fee, and one header dragged.
        view.header()->moveSection(view.header()->visualIndex(kEstimateColumn), 4);
        // Column 1 goes to the front and pushes column 0 to second place. Places from 2 on do not
        // move, so the estimate stays at 4, where the header checks below expect it.
        view.header()->moveSection(view.header()->visualIndex(1), 0);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectionModel()->select(
            model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.selectionModel()->select(
            model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);

        const QStringList lines
            = QGuiApplication::clipboard()->text().split(QStringLiteral("\r\n"));
        // Every line ends with CR LF, the last one too, so the split leaves an empty fourth piece.
        // The count also shows that the unselected row stayed out.
        QCOMPARE(lines.size(), 4); // header, two rows, and the last line's end
        QVERIFY(lines[3].isEmpty());
        const QStringList header = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(header.size(), ResultRow::ColumnCount + 2);
        QCOMPARE(header[0], QStringLiteral("入会金"));
        QCOMPARE(header[1], QStringLiteral("プロバイダー名"));
        QCOMPARE(header[3], QStringLiteral("料金(月あたり)"));
        QCOMPARE(header[4], QStringLiteral("月額目安"));
        // A spreadsheet would run a cell that starts with "=" as a formula; the apostrophe and the
        // quotes keep it text.
        QVERIFY(lines[1].startsWith(QStringLiteral("      0円\t\"'=CMD()\"\t")));
        QVERIFY(lines[1].contains(QStringLiteral("\t    100円\t")));
        // The TAB inside the name stays raw between quotes. Splitting this line at TABs would
        // therefore cut the name in two, so only its start and end are compared.
        QVERIFY(lines[2].startsWith(QStringLiteral("      0円\t\"Tab\there\"\t")));
        // The total with the calls, empty here, follows in its own column.
        QVERIFY(lines[2].endsWith(QStringLiteral("http://a.example/\t")));
    }

    // Text from the data never reaches a clipboard or a file with a control a
    // terminal or a viewer would act on: only the TABs and line ends of the
    // format and of quoted cells stay raw.
    void copiedAndSavedRowsCarryNoRawControl()
    {
        using namespace std::string_literals;
        ResultListModel model;
        // ESC ]0; up to BEL is the sequence by which a terminal sets its window title.
        ResultRow row = rowWithEstimate(u"Esc\x1B]0;X\aNet", u"    100円");
        // The s suffix keeps the text whole past its NUL; a plain literal would end at "nul". The
        // space after \x7F is needed too, since "c1" would otherwise be read as more hex digits.
        // U+202E makes "gpj.exe" display as "exe.jpg".
        row.columns[15] = u"nul\0del\x7F c1\u0085 rtl\u202Egpj.exe"s;
        model.appendRow(row);
        ResultListView view;
        view.addExStyle(ResultListView::FullRowSelect);
        view.setModel(&model);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.selectionModel()->select(
            model.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view.setFocus();
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        const QString copied = QGuiApplication::clipboard()->text();
        const std::string saved = view.tableText(RowDialect::SpreadsheetCsv, { 0 });
        // The CSV is converted with its explicit size, so a raw NUL in it would reach the check
        // below instead of ending the text early.
        for (const QString& out :
            { copied, QString::fromUtf8(saved.data(), static_cast<qsizetype>(saved.size())) }) {
            for (const QChar c : out) {
                const bool formatsOwn = c == u'\t' || c == u'\r' || c == u'\n';
                QVERIFY2(formatsOwn || !text::isShownEscaped(c.unicode()),
                    qPrintable(QString::number(c.unicode(), 16)));
            }
            QVERIFY(out.contains(QStringLiteral("Esc\\x1B]0;X\\x07Net")));
            QVERIFY(out.contains(QStringLiteral("nul\\x00del\\x7F c1\\u0085 rtl\\u202Egpj.exe")));
        }
    }

    void rowUnderThePointerIsAnnounced()
    {
        ResultListModel model;
        model.appendRow(rowWithEstimate(u"A", u""));
        model.appendRow(rowWithEstimate(u"B", u""));
        ResultListView view;
        view.addExStyle(ResultListView::TrackSelect);
        view.setModel(&model);
        view.resize(400, 200);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The spy starts once the window is up. Each takeFirst() empties it again, so a size of 1
        // means exactly one new signal since the last check.
        QSignalSpy hovered(&view, &ResultListView::rowHovered);
        QTest::mouseMove(view.viewport(), view.visualRect(model.index(1, 0)).center());
        QTRY_COMPARE(hovered.size(), 1);
        QCOMPARE(hovered.takeFirst().at(0).toInt(), 1);
        QTest::mouseMove(view.viewport(), view.visualRect(model.index(0, 0)).center());
        QTRY_COMPARE(hovered.size(), 1);
        QCOMPARE(hovered.takeFirst().at(0).toInt(), 0);
        QEvent leave(QEvent::Leave);
        // sendEvent() delivers the event before it returns, so no waiting is needed here, unlike
        // after the mouse moves. Row -1 says that the pointer is over no row.
        QCoreApplication::sendEvent(&view, &leave);
        QCOMPARE(hovered.size(), 1);
        QCOMPARE(hovered.takeFirst().at(0).toInt(), -1);
    }

    void addressStatusText_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("shown");
        const QString refused = QStringLiteral("このアドレスは開けません");
        QTest::newRow("plain") << "http://www.net.example/plan/"
                               << "http://www.net.example/plan/";
        QTest::newRow("https with port and query") << "https://net.example:8443/a?b=c#d"
                                                   << "https://net.example:8443/a?b=c#d";
        QTest::newRow("file") << "file:///etc/passwd" << refused;
        QTest::newRow("no scheme") << "www.net.example" << refused;
        // What stands before the "@" can pass for the host at a glance, so such an address is
        // refused even with an http scheme.
        QTest::newRow("user info") << "http://user@net.example/" << refused;
        // A Cyrillic а among Latin letters: the ASCII form shows the trick.
        QTest::newRow("Latin with Cyrillic")
            << QStringLiteral("http://p\u0430ypal.example/") << "http://xn--pypal-4ve.example/";
        // Kanji, hiragana and katakana mix in ordinary Japanese, so this name stays readable,
        // unlike the Latin and Cyrillic mix above.
        QTest::newRow("Japanese name") << QStringLiteral("http://例えばネット.example/")
                                       << QStringLiteral("http://例えばネット.example/");
        // A right-to-left override in the path stays encoded, visible as such.
        QTest::newRow("override in path") << "http://net.example/%E2%80%AEtxt.exe"
                                          << "http://net.example/%E2%80%AEtxt.exe";
    }

    // Runs once for each row of the table above, with that row's two texts fetched by column name.
    void addressStatusText()
    {
        QFETCH(QString, address);
        QFETCH(QString, shown);
        QCOMPARE(rowAddressStatusText(address), shown);
    }
};

QTEST_MAIN(ResultListExportTest)
#include "ResultListExportTest.moc"
