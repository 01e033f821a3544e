// The window and kumoroku-search share one search: run both over the same
// fixture and criteria and compare every text of every row.

#include "search/RowWriter.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;
using kumoroku::Form1;

using Setup = std::function<void(Form1&)>;
// QTest::addColumn and QFETCH carry each row's function through Qt's meta-type system, which has
// to know the type; the macro belongs outside any namespace.
Q_DECLARE_METATYPE(Setup)

namespace {

const fs::path kFixtures = fs::path(KUMOROKU_TEST_DIR) / "cli" / "fixtures";
const fs::path kScratch = fs::path(KUMOROKU_TEST_TMP) / "window-rows";

// The window's rows in the command line's TSV form.
QByteArray windowRows(const kumoroku::ResultListModel& model)
{
    // Each cell is taken from the model as shown text and written through appendRow, so a wrong
    // text in any column or a row out of order shows up as a difference in the bytes.
    std::string tsv;
    for (int r = 0; r < model.rowCount(); ++r) {
        kumoroku::ResultRow row;
        for (int c = 0; c < kumoroku::ResultRow::ColumnCount; ++c)
            row.columns[static_cast<std::size_t>(c)] = model.text(r, c).toStdU16String();
        kumoroku::appendRow(tsv, kumoroku::RowDialect::ScriptTsv, row);
    }
    return QByteArray::fromStdString(tsv);
}

// A failure to start, a run over 30 seconds or a non-zero exit code returns a message with the
// program's error output in place of rows, so the comparison fails and prints the cause.
QByteArray commandLineRows(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only the child's copy of the environment changes; TMPDIR points it at the test's scratch
    // directory.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(kScratch.string()));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KUMOROKU_BIN_DIR "/kumoroku-search"), arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return "kumoroku-search failed: " + process.readAllStandardError();
    return process.readAllStandardOutput();
}

} // namespace

class WindowRowsTest final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs the test of the same name once per row. Each row
    // states the same criteria twice, as a change to the window and as command line options.
    void sameRowsAsTheCommandLine_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("options");

        QTest::newRow("start values, plain")
            << "small.dat" << Setup([](Form1&) {}) << QStringList();
        QTest::newRow("start values, compressed")
            << "small-szdd.dat" << Setup([](Form1&) {}) << QStringList();
        QTest::newRow("area code")
            << "small.dat" << Setup([](Form1& w) { w.Place1()->setText(QStringLiteral("045")); })
            << QStringList { QStringLiteral("--area"), QStringLiteral("045") };
        QTest::newRow("nationwide only")
            << "small.dat" << Setup([](Form1& w) { w.FormPlace2(2)->click(); })
            << QStringList { QStringLiteral("--nationwide"), QStringLiteral("only") };
        QTest::newRow("maximum that is no number") << "small.dat" << Setup([](Form1& w) {
            w.FormMoney2()->setText(QStringLiteral("abc"));
        }) << QStringList { QStringLiteral("--max-monthly"), QStringLiteral("abc") };
        // The window reaches these criteria by clearing boxes from its start values, the command
        // line by naming what is left.
        QTest::newRow("plans and speeds")
            << "small.dat" << Setup([](Form1& w) {
                   w.FormJuko()->setChecked(false);
                   w.FormJuryo()->setChecked(false);
                   for (int i = 0; i < 6; ++i)
                       w.Modem(i)->setChecked(false);
               })
            << QStringList { QStringLiteral("--plans"), QStringLiteral("fixed"),
                   QStringLiteral("--speeds"), QStringLiteral("128") };
    }

    void sameRowsAsTheCommandLine()
    {
        QFETCH(QString, fixture);
        QFETCH(Setup, setup);
        QFETCH(QStringList, options);
        // This has to come before the window and the child process, which are both pointed into
        // this directory.
        fs::create_directories(kScratch);
        const fs::path data = kFixtures / fixture.toStdString();

        kumoroku::SearchStatus status;
        Form1 window(status, data, kScratch / "kensaku.tmp");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        setup(window);
        // click() runs directly connected slots before it returns, and the rows are read straight
        // after, so the search must have ended by then.
        window.Command1()->click();
        QVERIFY(!status.SearchBusy);

        const QByteArray fromWindow = windowRows(*window.listModel());
        const QByteArray fromCommandLine = commandLineRows(
            QStringList { QStringLiteral("--data"), QString::fromStdString(data.string()),
                QStringLiteral("--format"), QStringLiteral("tsv") }
            + options);
        // Two empty results would compare equal and prove nothing, so every row's criteria must
        // match something in its fixture.
        QVERIFY(!fromWindow.isEmpty());
        QCOMPARE(fromWindow, fromCommandLine);
    }
};

QTEST_MAIN(WindowRowsTest)
#include "WindowRowsTest.moc"
