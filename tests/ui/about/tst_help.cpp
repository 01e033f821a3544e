#include "helpviewer/HelpViewer.h"
#include "platform/qt/HelpLauncher.h"

#include <QFile>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

using kumoroku::help::HelpRequest;
using kumoroku::help::HelpViewer;

namespace {

const QString shippedHelp = QStringLiteral(KUMOROKU_SOURCE_DIR "/resources/kumoroku.hlp");

void loadShippedHelp(QTextDocument& document)
{
    QFile file(shippedHelp);
    QVERIFY(file.open(QIODevice::ReadOnly));
    document.setHtml(QString::fromUtf8(file.readAll()));
}

// The text of the block that carries the anchor.
QString blockWithAnchor(const QTextDocument& document, const QString& anchor)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return block.text();
        }
    }
    return {};
}

} // namespace

class HelpTest final : public QObject
{
    Q_OBJECT

private slots:
    void parseArguments_data();
    void parseArguments();
    void launcherArgumentsReachTheViewer_data();
    void launcherArgumentsReachTheViewer();
    void startCallsTheHook();
    void shippedTopics_data();
    void shippedTopics();
    void viewerOpensAtTopic();
    void viewerWithoutFile();
};

void HelpTest::parseArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topic");
    const QString p = QStringLiteral("kumoroku-help");
    QTest::newRow("file only") << QStringList { p, "/opt/k/kumoroku.hlp" } << "/opt/k/kumoroku.hlp"
                               << 0;
    QTest::newRow("topic") << QStringList { p, "--topic", "16", "k.hlp" } << "k.hlp" << 16;
    QTest::newRow("topic with =") << QStringList { p, "--topic=17", "k.hlp" } << "k.hlp" << 17;
    QTest::newRow("topic after file")
        << QStringList { p, "k.hlp", "--topic", "18" } << "k.hlp" << 18;
    QTest::newRow("not a number") << QStringList { p, "--topic", "x", "k.hlp" } << "k.hlp" << 0;
    QTest::newRow("negative") << QStringList { p, "--topic", "-3", "k.hlp" } << "k.hlp" << 0;
    QTest::newRow("dash file") << QStringList { p, "--", "-k.hlp" } << "-k.hlp" << 0;
    QTest::newRow("unknown option") << QStringList { p, "--zoom", "k.hlp" } << "k.hlp" << 0;
    QTest::newRow("nothing") << QStringList { p } << QString() << 0;
}

void HelpTest::parseArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, file);
    QFETCH(int, topic);
    const HelpRequest request = kumoroku::help::parseHelpArguments(arguments);
    QCOMPARE(request.file, file);
    QCOMPARE(request.topic, topic);
}

void HelpTest::launcherArgumentsReachTheViewer_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topic");
    QTest::newRow("contents") << "/opt/クモロク/kumoroku.hlp" << 0;
    QTest::newRow("area") << "/opt/kumoroku/kumoroku.hlp" << 15;
    QTest::newRow("blank and dash") << "-my help/kumoroku.hlp" << 18;
}

void HelpTest::launcherArgumentsReachTheViewer()
{
    QFETCH(QString, file);
    QFETCH(int, topic);
    QStringList command = kumoroku::helpViewerArguments(file, topic);
    command.prepend(QStringLiteral("kumoroku-help"));
    const HelpRequest request = kumoroku::help::parseHelpArguments(command);
    QCOMPARE(request.file, file);
    QCOMPARE(request.topic, topic);
}

void HelpTest::startCallsTheHook()
{
    QList<QPair<QString, int>> calls;
    kumoroku::setHelpLauncherForTesting([&calls](const QString& file, int topic) {
        calls.append({ file, topic });
    });
    QVERIFY(kumoroku::startHelpViewer(QStringLiteral("/opt/k/kumoroku.hlp"), 17));
    QVERIFY(kumoroku::startHelpViewer(QStringLiteral("/opt/k/kumoroku.hlp"), 0));
    kumoroku::setHelpLauncherForTesting({});
    const QList<QPair<QString, int>> expected { { QStringLiteral("/opt/k/kumoroku.hlp"), 17 },
        { QStringLiteral("/opt/k/kumoroku.hlp"), 0 } };
    QCOMPARE(calls, expected);
}

void HelpTest::shippedTopics_data()
{
    QTest::addColumn<int>("topic");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("heading");
    QTest::newRow("contents") << 0 << "contents"
                              << "目次";
    QTest::newRow("how to search") << 11 << "topic-11"
                                   << "検索のしかた";
    QTest::newRow("area page") << 15 << "topic-15"
                               << "「地域」";
    QTest::newRow("fees page") << 16 << "topic-16"
                               << "「料金」";
    QTest::newRow("speed page") << 17 << "topic-17"
                                << "「速度」";
    QTest::newRow("home page page") << 18 << "topic-18"
                                    << "「ホームページ」";
    QTest::newRow("result list") << 20 << "topic-20"
                                 << "一覧";
    QTest::newRow("data file") << 21 << "topic-21"
                               << "データファイル";
    QTest::newRow("unknown topic") << 99 << "contents"
                                   << "目次";
}

void HelpTest::shippedTopics()
{
    QFETCH(int, topic);
    QFETCH(QString, anchor);
    QFETCH(QString, heading);
    QTextDocument document;
    loadShippedHelp(document);
    QCOMPARE(kumoroku::help::anchorToShow(document, topic), anchor);
    QVERIFY2(blockWithAnchor(document, anchor).contains(heading),
        qPrintable(blockWithAnchor(document, anchor)));
}

void HelpTest::viewerOpensAtTopic()
{
    HelpViewer contents(HelpRequest { shippedHelp, 0 });
    HelpViewer speed(HelpRequest { shippedHelp, 17 });
    for (HelpViewer* viewer : { &contents, &speed }) {
        viewer->show();
        QVERIFY(QTest::qWaitForWindowExposed(viewer));
    }
    QCOMPARE(speed.shownAnchor(), QStringLiteral("topic-17"));
    QCOMPARE(contents.shownAnchor(), QStringLiteral("contents"));
    QCOMPARE(contents.verticalScrollBar()->value(), 0);
    QVERIFY(speed.verticalScrollBar()->value() > 0);
    // The topic's heading is at the top of what the window shows.
    const QTextCursor top = speed.cursorForPosition(QPoint(10, 10));
    QVERIFY2(top.block().text().contains(QStringLiteral("速度")), qPrintable(top.block().text()));
}

void HelpTest::viewerWithoutFile()
{
    const QString missing = QStringLiteral(KUMOROKU_TEST_TMP "/none/kumoroku.hlp");
    const HelpViewer viewer(HelpRequest { missing, 16 });
    QVERIFY(viewer.shownAnchor().isEmpty());
    QVERIFY(viewer.toPlainText().contains(missing));
    const HelpViewer noFile(HelpRequest {});
    QVERIFY(!noFile.toPlainText().isEmpty());
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
