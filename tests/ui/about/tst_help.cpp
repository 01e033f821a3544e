/*
 * Tests the help viewer from its launch to its window. A launcher turns a file and a topic number
 * into arguments for a separate process and sends later topics as lines on its standard input; the
 * window turns each number into an anchor and scrolls to it. Many of the tests set limits: a file
 * of the wrong kind, too large or too deeply nested gives a message instead of a page, long runs
 * of text are broken, pictures and stylesheets are not read, and links either move within the page
 * or open a web address. The help files are mostly written by the tests themselves.
 */
#include "helpviewer/HelpDocument.h"
#include "helpviewer/HelpFile.h"
#include "helpviewer/HelpViewer.h"
#include "helpviewer/TopicRequests.h"
#include "platform/qt/ApplicationIcon.h"
#include "platform/qt/HelpLauncher.h"
#include "ui/main/UrlCatcher.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>
#include <algorithm>
#include <csignal>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using kumoroku::help::HelpRequest;
using kumoroku::help::HelpViewer;

namespace {

const QString shippedHelp = QStringLiteral(KUMOROKU_SOURCE_DIR "/resources/kumoroku.hlp");
const QString tmpDir = QStringLiteral(KUMOROKU_TEST_TMP);

QString tmpPath(const QString& name)
{
    return QDir(tmpDir).filePath(name);
}

// Stops the whole run with qFatal on an error or a short write: QVERIFY contains a bare return and
// does not compile in a function that returns a value. The file is closed on return, so the caller
// gets the path of a finished file.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    QFile file(tmpPath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(file.fileName()));
    return file.fileName();
}

// A FIFO no one writes to: opening it for reading blocks for ever.
QString makeFifo(const QString& name)
{
    QString path = tmpPath(name);
    // mkfifo() fails if the path exists, as it does after an earlier run.
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("cannot make FIFO %s", qPrintable(path));
    return path;
}

// Clicks the link whose text is given, as a user would; it must be in view.
void clickText(QTextBrowser& browser, const QString& text)
{
    const QTextCursor found = browser.document()->find(text);
    QVERIFY2(!found.isNull(), qPrintable(text));
    QTextCursor inside(browser.document());
    // Position start + 1 lies between the first and second characters, and two pixels to the right
    // of it is on the second one, well inside the link. cursorRect() is in viewport coordinates,
    // so the click goes to the viewport. If the text occurs more than once, the first place is
    // taken.
    inside.setPosition(found.selectionStart() + 1);
    const QPoint at = browser.cursorRect(inside).center() + QPoint(2, 0);
    QTest::mouseClick(browser.viewport(), Qt::LeftButton, {}, at);
}

// A help file with a page of filler before its second topic, so that going
// there scrolls.
QByteArray withFiller(const QByteArray& top)
{
    QByteArray html = "<html><body><h1><a name=\"contents\">Contents</a></h1>" + top;
    for (int i = 0; i < 80; ++i)
        html += "<p>filler " + QByteArray::number(i) + "</p>";
    html += "<h2><a name=\"topic-2\">Second topic</a></h2>";
    // Filler after the second topic matters too: without it the page would end too soon for the
    // heading to reach the top of the window.
    for (int i = 0; i < 80; ++i)
        html += "<p>more " + QByteArray::number(i) + "</p>";
    return html + "</body></html>";
}

// Puts the page straight into a document, without the viewer's own loading and checks, so that a
// failure in shippedTopics points to the page or the choice of anchor.
void loadShippedHelp(QTextDocument& document)
{
    QFile file(shippedHelp);
    QVERIFY(file.open(QIODevice::ReadOnly));
    document.setHtml(QString::fromUtf8(file.readAll()));
}

// The text of the block that carries the anchor.
QString blockWithAnchor(const QTextDocument& document, const QString& anchor)
{
    // Qt keeps an anchor's name in the character format of the text it covers, so each fragment of
    // each block is looked at. An anchor not found gives an empty string, which no expected
    // heading matches.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().anchorNames().contains(anchor))
                return block.text();
        }
    }
    return {};
}

} // namespace

// Has no fields. What outlives a test is the files in tmpDir and the launcher hook, which is
// global to the process and has to be taken out by the test that sets it.
class HelpTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void parseArguments_data();
    void parseArguments();
    void launcherArgumentsReachTheViewer_data();
    void launcherArgumentsReachTheViewer();
    void startCallsTheHook();
    void oneViewerProcess();
    void viewerEndsWithItsInput();
    void topicRequests();
    void requestedTopicComesToTheFront();
    void viewerCarriesTheProgramsIcon();
    void shippedTopics_data();
    void shippedTopics();
    void viewerOpensAtTopic();
    void viewerWithoutFile();
    void unfitHelpFiles_data();
    void unfitHelpFiles();
    void longRunsAreBroken_data();
    void longRunsAreBroken();
    void breaksKeepCharactersWhole();
    void resourcesAreNeverLoaded();
    void links_data();
    void links();
    void backAndForward();
};

void HelpTest::initTestCase()
{
    QDir().mkpath(tmpDir);
}

void HelpTest::parseArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("topic");
    // The first argument is the program's own name and must not be taken for the file; the last
    // row, with nothing else, expects an empty file.
    const QString p = QStringLiteral("kumoroku-help");
    QTest::newRow("file only") << QStringList { p, QStringLiteral("/opt/k/kumoroku.hlp") }
                               << "/opt/k/kumoroku.hlp" << 0;
    QTest::newRow("topic") << QStringList { p, QStringLiteral("--topic"), QStringLiteral("16"),
        QStringLiteral("k.hlp") }
                           << "k.hlp" << 16;
    QTest::newRow("topic with =") << QStringList { p, QStringLiteral("--topic=17"),
        QStringLiteral("k.hlp") } << "k.hlp"
                                  << 17;
    QTest::newRow("topic after file") << QStringList { p, QStringLiteral("k.hlp"),
        QStringLiteral("--topic"), QStringLiteral("18") }
                                      << "k.hlp" << 18;
    // A topic that cannot be used becomes 0, the contents, and the file is still opened. The same
    // goes for a negative number in the next row.
    QTest::newRow("not a number") << QStringList { p, QStringLiteral("--topic"),
        QStringLiteral("x"), QStringLiteral("k.hlp") }
                                  << "k.hlp" << 0;
    QTest::newRow("negative") << QStringList { p, QStringLiteral("--topic"), QStringLiteral("-3"),
        QStringLiteral("k.hlp") }
                              << "k.hlp" << 0;
    // After "--" nothing is an option any more, so a file name may begin with a dash.
    QTest::newRow("dash file") << QStringList { p, QStringLiteral("--"), QStringLiteral("-k.hlp") }
                               << "-k.hlp" << 0;
    QTest::newRow("unknown option")
        << QStringList { p, QStringLiteral("--zoom"), QStringLiteral("k.hlp") } << "k.hlp" << 0;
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
    // The hard case for the round trip: a name that begins with a dash would be read as an option
    // unless the launcher guards it, and the blank must not split it in two.
    QTest::newRow("blank and dash") << "-my help/kumoroku.hlp" << 18;
}

void HelpTest::launcherArgumentsReachTheViewer()
{
    QFETCH(QString, file);
    QFETCH(int, topic);
    QStringList command = kumoroku::helpViewerArguments(file, topic);
    // The launcher's list holds the arguments alone, while the parser expects the program's name
    // in front.
    command.prepend(QStringLiteral("kumoroku-help"));
    const HelpRequest request = kumoroku::help::parseHelpArguments(command);
    QCOMPARE(request.file, file);
    QCOMPARE(request.topic, topic);
    // Later topics come on standard input, so the launcher has to ask the viewer to listen there.
    QVERIFY(request.requestsOnInput);
}

void HelpTest::startCallsTheHook()
{
    QList<QPair<QString, int>> calls;
    kumoroku::setHelpLauncherForTesting([&calls](const QString& file, int topic) {
        calls.append({ file, topic });
    });
    kumoroku::HelpViewerProcess viewer;
    QVERIFY(viewer.show(QStringLiteral("/opt/k/kumoroku.hlp"), 17));
    QVERIFY(viewer.show(QStringLiteral("/opt/k/kumoroku.hlp"), 0));
    // 0 means that no process is running: with a hook set, show() calls the hook and starts
    // nothing.
    QCOMPARE(viewer.processId(), 0);
    // The hook refers to the local list, so it has to go before the list does. The next test also
    // needs real processes to be started.
    kumoroku::setHelpLauncherForTesting({});
    const QList<QPair<QString, int>> expected { { QStringLiteral("/opt/k/kumoroku.hlp"), 17 },
        { QStringLiteral("/opt/k/kumoroku.hlp"), 0 } };
    QCOMPARE(calls, expected);
}

// Every F1 used to start another viewer, and they outlived the window: now
// the second request goes to the running viewer on its standard input, and
// closing ends it.
void HelpTest::oneViewerProcess()
{
    // A stand-in that keeps what it is told.
    const QString told = tmpPath(QStringLiteral("told.txt"));
    // The script writes its arguments, one to a line, to told.txt.args, then becomes cat, which
    // copies standard input to told.txt until the input closes. exec keeps the process id, so the
    // id the launcher knows is that of cat. Each start overwrites both files, so in the end they
    // tell of the last viewer alone.
    const QString script = writeFile(QStringLiteral("fake-viewer.sh"),
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + told.toUtf8() + ".args'\nexec cat > '"
            + told.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    QFile::remove(told);
    {
        kumoroku::HelpViewerProcess viewer;
        viewer.setProgramForTesting(script);
        QVERIFY(viewer.show(shippedHelp, 15));
        const qint64 first = viewer.processId();
        QVERIFY(first > 0);
        QVERIFY(viewer.show(shippedHelp, 17));
        QVERIFY(viewer.show(shippedHelp, 0));
        // Topics 17 and 0 went to the viewer started for 15, so the id has not changed.
        QCOMPARE(viewer.processId(), first);
        // Another help file is another viewer.
        QVERIFY(viewer.show(tmpPath(QStringLiteral("other.hlp")), 16));
        QVERIFY(viewer.processId() != first);
        // Signal 0 is not delivered; it just asks whether the process exists. One that has ended
        // but not been waited for still counts as existing, so -1 shows that the old viewer was
        // ended and waited for before show() returned.
        QCOMPARE(::kill(static_cast<pid_t>(first), 0), -1);
        QVERIFY(viewer.show(shippedHelp, 18));
        QVERIFY(viewer.show(shippedHelp, 19));
        viewer.close();
        QCOMPARE(viewer.processId(), 0);
    }
    QFile requests(told);
    QVERIFY(requests.open(QIODevice::ReadOnly));
    // Of the three viewers the last was started with topic 18 and was sent 19 on its input. The 18
    // is therefore found among the arguments and the 19 alone here.
    QCOMPARE(requests.readAll(), QByteArray("19\n"));
    QFile arguments(told + QStringLiteral(".args"));
    QVERIFY(arguments.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(arguments.readAll()).split(u'\n', Qt::SkipEmptyParts),
        kumoroku::helpViewerArguments(shippedHelp, 18));

    // The real viewer: one process for two requests, gone once closed.
    kumoroku::HelpViewerProcess real;
    QVERIFY(real.show(shippedHelp, 15));
    const qint64 pid = real.processId();
    QVERIFY(pid > 0);
    QVERIFY(real.show(shippedHelp, 16));
    // Gives a viewer that would end on the second request time to do so before its id is compared.
    QTest::qWait(200);
    QCOMPARE(real.processId(), pid);
    real.close();
    QCOMPARE(::kill(static_cast<pid_t>(pid), 0), -1);
}

// The viewer ends by itself when its input closes, as when the program that
// started it is killed.
void HelpTest::viewerEndsWithItsInput()
{
    // Starts the viewer without the launcher class, so that nothing but the closed input can be
    // what ends it.
    QProcess viewer;
    // Passes the viewer's messages on to the test's own output, where they can be read after a
    // failure.
    viewer.setProcessChannelMode(QProcess::ForwardedChannels);
    viewer.start(QStringLiteral(KUMOROKU_BIN_DIR "/kumoroku-help"),
        kumoroku::helpViewerArguments(shippedHelp, 16));
    QVERIFY(viewer.waitForStarted());
    viewer.write("17\n");
    // False means that the time ran out with the viewer still running: a request alone must not
    // end it.
    QVERIFY(!viewer.waitForFinished(500));
    viewer.closeWriteChannel();
    QVERIFY(viewer.waitForFinished(10000));
    // A normal exit with code 0 tells a viewer that left by itself from one that crashed.
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer.exitCode(), 0);
}

void HelpTest::topicRequests()
{
    using kumoroku::help::parseTopicRequest;
    QCOMPARE(parseTopicRequest("15"), std::optional<int>(15));
    QCOMPARE(parseTopicRequest(" 0 "), std::optional<int>(0));
    // An empty optional means no request at all. It has to differ from topic 0, which is a valid
    // request for the contents.
    QCOMPARE(parseTopicRequest("-1"), std::optional<int>());
    QCOMPARE(parseTopicRequest("topic"), std::optional<int>());
    QCOMPARE(parseTopicRequest(""), std::optional<int>());

    int ends[2] = { -1, -1 };
    QVERIFY(::pipe(ends) == 0);
    // Reads from whatever descriptor it is given; a pipe here plays the part of the viewer's
    // standard input.
    kumoroku::help::TopicRequests requests(ends[0]);
    QList<int> topics;
    bool closed = false;
    connect(&requests, &kumoroku::help::TopicRequests::topicRequested,
        [&topics](int topic) { topics.append(topic); });
    connect(&requests, &kumoroku::help::TopicRequests::closed, [&closed] { closed = true; });
    // Split across writes, a line too long to be one, and one not a number.
    const QByteArray sent = "15\n1" + QByteArray("7\nx\n") + QByteArray(100, '1') + "\n0\n";
    // The first four bytes are "15", a line end and a lone "1". Topic 15 must come at once, while
    // the "1" has to be kept until the next write brings "7" and a line end, which makes 17.
    QVERIFY(::write(ends[1], sent.constData(), 4) == 4);
    QTRY_COMPARE(topics, QList<int> { 15 });
    QVERIFY(::write(ends[1], sent.constData() + 4, static_cast<size_t>(sent.size() - 4))
        == sent.size() - 4);
    // After 17 the line "x" and the line of 100 digits are dropped without a signal, and reading
    // goes on to the 0 behind them.
    QTRY_COMPARE(topics, (QList<int> { 15, 17, 0 }));
    // The writing end is still open, so bad lines must not have been taken for the end of the
    // input.
    QVERIFY(!closed);
    ::close(ends[1]);
    QTRY_VERIFY(closed);
    ::close(ends[0]);
}

void HelpTest::requestedTopicComesToTheFront()
{
    const QString path = writeFile(QStringLiteral("front.hlp"), withFiller(""));
    HelpViewer viewer(HelpRequest { path, 0 });
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Another window takes the activation and the viewer is minimised, so that showTopic has to
    // restore the window and bring it forward, not just scroll.
    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    QTRY_COMPARE(QApplication::activeWindow(), &other);
    viewer.showMinimized();

    viewer.showTopic(2);
    QTRY_COMPARE(QApplication::activeWindow(), &viewer);
    QVERIFY(!viewer.isMinimized());
    QScrollBar* bar = viewer.browser()->verticalScrollBar();
    QVERIFY(bar->value() > 0);
    QVERIFY(viewer.backAction()->isEnabled());
    // The contents are the top; a topic the file lacks shows them too.
    viewer.showTopic(0);
    QCOMPARE(bar->value(), 0);
    viewer.showTopic(2);
    viewer.showTopic(99);
    QCOMPARE(bar->value(), 0);
    // The views so far were contents, 2, contents, 2 and contents for 99, so one step back lands
    // on topic 2, below the top. A request for an unknown topic thus counts as a step in the
    // history.
    viewer.goBack();
    QVERIFY(bar->value() > 0);
}

// The same drawing as the main window's icon, not a copy of it.
void HelpTest::viewerCarriesTheProgramsIcon()
{
    const HelpViewer viewer(HelpRequest { shippedHelp, 0 });
    QVERIFY(!viewer.windowIcon().isNull());
    // Drawn in the format that the icon is converted to below, as images of different formats do
    // not compare as equal.
    QImage drawn(32, 32, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&drawn);
        kumoroku::paintApplicationIcon(painter, 32);
    }
    QCOMPARE(viewer.windowIcon().pixmap(32, 32).toImage().convertToFormat(drawn.format()), drawn);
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
    QTest::newRow("estimate page") << 19 << "topic-19"
                                   << "「目安」";
    QTest::newRow("result list") << 20 << "topic-20"
                                 << "一覧";
    QTest::newRow("data file") << 21 << "topic-21"
                               << "データファイル";
    // A number without an anchor in the page falls back to the contents, the same place as topic
    // 0.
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
    // Looks for the heading within the block's text, so the page may put a number or other words
    // around it.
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
    // The text fills the window below its tool bar.
    QVERIFY(speed.browser()->width() == speed.width()
        && speed.browser()->height() > speed.height() * 3 / 4);
    QCOMPARE(speed.shownAnchor(), QStringLiteral("topic-17"));
    QCOMPARE(contents.shownAnchor(), QStringLiteral("contents"));
    // Both viewers are open together, each with its own position: one rests at the top while the
    // other has scrolled to its topic.
    QCOMPARE(contents.browser()->verticalScrollBar()->value(), 0);
    QVERIFY(speed.browser()->verticalScrollBar()->value() > 0);
    // The topic's heading is at the top of what the window shows.
    const QTextCursor top = speed.browser()->cursorForPosition(QPoint(10, 10));
    QVERIFY2(top.block().text().contains(QStringLiteral("速度")), qPrintable(top.block().text()));
}

void HelpTest::viewerWithoutFile()
{
    const QString missing = QStringLiteral(KUMOROKU_TEST_TMP "/none/kumoroku.hlp");
    const HelpViewer viewer(HelpRequest { missing, 16 });
    // An empty anchor means that no help page is shown; the window is still there and tells the
    // user which file it could not open.
    QVERIFY(viewer.shownAnchor().isEmpty());
    QVERIFY(viewer.browser()->toPlainText().contains(missing));
    // A request with no file at all must give some text too, not a blank window.
    const HelpViewer noFile(HelpRequest {});
    QVERIFY(!noFile.browser()->toPlainText().isEmpty());
}

void HelpTest::unfitHelpFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message"); // empty: the file is shown
    // Carries the anchor that unfitHelpFiles looks for, so a page that was loaded can be told from
    // a message.
    const QByteArray page = "<p><a name=\"contents\">Contents</a></p>";
    const auto bound = static_cast<qsizetype>(kumoroku::help::kMaxHelpFileBytes);

    // Reading this device never reaches an end, so the file must be turned away by its kind and
    // not by how much has been read.
    QTest::newRow("endless device") << "/dev/zero"
                                    << "通常のファイルではありません";
    QTest::newRow("FIFO") << makeFifo(QStringLiteral("fifo.hlp")) << "通常のファイルではありません";
    QTest::newRow("folder") << tmpDir << "通常のファイルではありません";
    QTest::newRow("missing") << tmpPath(QStringLiteral("none.hlp")) << "開けません";
    const QString huge = tmpPath(QStringLiteral("huge.hlp"));
    {
        QFile file(huge);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Sets the length without writing the bytes, so making 20 MB costs next to nothing.
        QVERIFY(file.resize(qint64 { 20 } * 1024 * 1024));
    }
    QTest::newRow("20 MB") << huge << "大きすぎます";
    // The page and its blanks come to exactly the bound plus one byte. The row after it has one
    // blank fewer and must be shown, so the bound itself is still allowed.
    QTest::newRow("one byte over the bound")
        << writeFile(QStringLiteral("over.hlp"), page + QByteArray(bound - page.size() + 1, ' '))
        << "大きすぎます";
    QTest::newRow("at the bound") << writeFile(
        QStringLiteral("at.hlp"), page + QByteArray(bound - page.size(), ' '))
                                  << QString();
    // Each round leaves its second cell open, so the next table starts inside it: 40 rounds give
    // tables 40 deep.
    const auto nested = [&page](int depth) {
        QByteArray html = page;
        for (int i = 0; i < depth; ++i)
            html += "<table border=\"1\"><tr><td>cell</td><td>";
        return html;
    };
    // 40 levels would take Qt days to lay out.
    QTest::newRow("tables nested too deep")
        << writeFile(QStringLiteral("deep.hlp"), nested(40)) << "入れ子が深すぎる";
    QTest::newRow("tables nested to the bound") << writeFile(QStringLiteral("nested.hlp"),
        nested(kumoroku::help::kMaxTableDepth)) << QString();
    // Unclosed elements: Qt would take minutes to read 20000 levels.
    const auto repeated = [&page](const QByteArray& piece, int times) {
        QByteArray html = page;
        for (int i = 0; i < times; ++i)
            html += piece;
        return html;
    };
    const int markupBound = kumoroku::help::kMaxMarkupDepth;
    QTest::newRow("divs nested too deep")
        << writeFile(QStringLiteral("divs.hlp"), repeated("<div>x", 20000)) << "入れ子が深すぎる";
    // The end tag names an element that was never opened, so it must not lower the count;
    // otherwise the depth would stay at one or so while the spans pile up. The capitals check that
    // the case of a tag makes no difference.
    QTest::newRow("spans past end tags that close nothing")
        << writeFile(QStringLiteral("spans.hlp"), repeated("<SPAN class=\"a\">x</zz>", 20000))
        << "入れ子が深すぎる";
    // The page's own elements are closed, so the depth is just the number of div elements: one
    // past the bound here, the bound itself in the next row.
    QTest::newRow("elements nested one past the bound")
        << writeFile(QStringLiteral("over-nested.hlp"), repeated("<div>", markupBound + 1))
        << "入れ子が深すぎる";
    // At the full depth there is no room left for mistakes: a void element such as br or img, or a
    // p or li ended by the next one, must not add a level for good, or 5000 rounds would go past
    // the bound.
    QTest::newRow("elements nested to the bound") << writeFile(QStringLiteral("at-nested.hlp"),
        repeated("<div>", markupBound) + QByteArray("<p>x<li>y<br><img src=\"a\"/>").repeated(5000))
                                                  << QString();
    // The end of the div also closes the b left open inside it, and tags in a comment count for
    // nothing. If either were missed, the depth would grow with each of the 2000 rounds.
    QTest::newRow("many closed elements, in comments too")
        << writeFile(QStringLiteral("closed.hlp"),
               repeated("<div><b>x</div><span>y</span><!-- <div><div> -->", 2000))
        << QString();
    // Tables whose layout took Qt tens of seconds: too many cells in all,
    // counted as Qt fills short rows, or too much text inside them.
    const auto table = [](int rows, int columns, int cellLength) {
        // Gives rows times columns cells with cellLength letters in each, so both bounds can be
        // reached by plain sums.
        const QByteArray row
            = "<tr>" + ("<td>" + QByteArray(cellLength, 'x') + "</td>").repeated(columns) + "</tr>";
        return "<table border=\"1\">" + row.repeated(rows) + "</table>";
    };
    const auto cells = static_cast<int>(kumoroku::help::kMaxTableCells);
    // 300 x 330 makes 99,000 cells in a single table.
    QTest::newRow("a table of 300 x 330")
        << writeFile(QStringLiteral("cells.hlp"), page + table(300, 330, 1)) << "セルが多すぎる";
    // The first row sets 100 columns, and each later row counts as 100 although it has one cell.
    // For a bound that is a multiple of 100 the total is 100 over it, with far fewer cells written
    // out.
    QTest::newRow("short rows filled past the cell bound")
        << writeFile(QStringLiteral("padded.hlp"),
               page + "<table><tr>" + QByteArray("<td>x</td>").repeated(100) + "</tr>"
                   + QByteArray("<tr><td>y</td></tr>").repeated(cells / 100) + "</table>")
        << "セルが多すぎる";
    // Each table has 10 x 10 = 100 cells, so the count has to run over the whole page. One table
    // fewer, as in the next row, still fits.
    QTest::newRow("small tables past the cell bound") << writeFile(
        QStringLiteral("tables.hlp"), page + table(10, 10, 1).repeated(cells / 100 + 1))
                                                      << "セルが多すぎる";
    QTest::newRow("small tables at the cell bound")
        << writeFile(QStringLiteral("at-cells.hlp"), page + table(10, 10, 1).repeated(cells / 100))
        << QString();
    const auto characters = static_cast<int>(kumoroku::help::kMaxTableCharacters);
    // Two cells of half the bound plus one letter each: neither is over the bound alone, so the
    // text of all cells has to be added up.
    QTest::newRow("too much text in a table")
        << writeFile(QStringLiteral("table-text.hlp"), page + table(1, 2, characters / 2 + 1))
        << "文字が多すぎる";
    QTest::newRow("text in a table below the bound") << writeFile(QStringLiteral("table-some.hlp"),
        page + table(1, 2, characters / 4)) << QString();
    const QString link = tmpPath(QStringLiteral("link.hlp"));
    // An old link has to go first, as QFile::link() does not replace a file that exists.
    QFile::remove(link);
    QVERIFY(QFile::link(shippedHelp, link));
    // A link is judged by the file it leads to, so one to an ordinary help file is shown.
    QTest::newRow("link to a help file") << link << QString();
}

void HelpTest::unfitHelpFiles()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    HelpViewer viewer(HelpRequest { path, 0 });
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    const QString shown = viewer.browser()->toPlainText();
    if (message.isEmpty()) {
        QCOMPARE(viewer.shownAnchor(), QStringLiteral("contents"));
        // The path appears in the message alone, so finding it in the text would mean that the
        // page was refused. The output is cut to 200 characters, as some of these pages are huge.
        QVERIFY2(!shown.contains(path), qPrintable(shown.left(200)));
    } else {
        QVERIFY(viewer.shownAnchor().isEmpty());
        QVERIFY2(shown.contains(path) && shown.contains(message), qPrintable(shown.left(200)));
    }
}

// Runs without a break opportunity took Qt time in the square of their
// length to lay out (a word of 200 KB, 33 s): none longer than the bound
// reaches the document, and the text is what it was but for the breaks.
void HelpTest::longRunsAreBroken_data()
{
    QTest::addColumn<QString>("html");
    const QString page = QStringLiteral("<p><a name=\"contents\">Contents</a></p>");
    QTest::newRow("one word of 200 KB") << page + QString(qsizetype { 200 } * 1024, u'a');
    QTest::newRow("200 words of 5,000")
        << page + (QString(5000, u'a') + QLatin1Char(' ')).repeated(200);
    // Each word ends in a blank but is long by itself, so the count must start anew after a blank
    // and still break every word.
    QTest::newRow("a word across tags")
        << page + QStringLiteral("<b>abc</b><i>def</i><span>ghi</span>").repeated(2000);
    // One round is 17 characters of source but three on the page, so breaks have to be counted in
    // shown characters.
    QTest::newRow("entities") << page + QStringLiteral("&amp;&#x3042;&lt;").repeated(2000);
    // No-break spaces, written as an entity or as the character, do not end a run: 2000 rounds of
    // four characters are one run of 8000.
    QTest::newRow("no-break spaces") << page + QStringLiteral("a&nbsp;b\u00A0").repeated(2000);
    QTest::newRow("kana without blanks") << page + QString::fromUtf16(u"あいうえお").repeated(2000);
    // Each character takes two UTF-16 units, so this is a run of 6000 units in which no pair may
    // be cut.
    QTest::newRow("pairs") << page + QString::fromUtf16(u"\U0001F600").repeated(3000);
    QTest::newRow("in a table") << page + QStringLiteral("<table><tr><td>") + QString(3000, u'x')
            + QStringLiteral("</td></tr></table>");
    // Ordinary text, whose blanks already end every run long before the bound.
    QTest::newRow("short words") << page
            + QStringLiteral("short words, well broken. ").repeated(2000);
}

void HelpTest::longRunsAreBroken()
{
    QFETCH(QString, html);
    const QString path = writeFile(QStringLiteral("long.hlp"), html.toUtf8());
    HelpViewer viewer(HelpRequest { path, 0 });
    QCOMPARE(viewer.shownAnchor(), QStringLiteral("contents"));
    // The raw text keeps no-break spaces and the marks of paragraphs and frames, which
    // toPlainText() would turn into ordinary blanks and line ends and so hide long runs.
    const QString shown = viewer.browser()->document()->toRawText();
    int run = 0;
    int longest = 0;
    for (const QChar c : shown) {
        // Paragraphs and the frames of tables break a run too.
        const bool structure
            = c == QChar::ParagraphSeparator || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
        // Counts UTF-16 units since the last place where the line may break; the limit is in the
        // same unit.
        run = kumoroku::help::isBreakOpportunity(c) || structure ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    QVERIFY2(longest <= kumoroku::help::kMaxUnbrokenRun, qPrintable(QString::number(longest)));
    QTextDocument plain;
    plain.setHtml(html);
    // U+200B is the break that was put in. With those taken out, the text must equal what Qt makes
    // of the unbroken page, in a document that is never shown and so need not be laid out.
    QCOMPARE(QString(shown).remove(QChar(0x200B)), plain.toRawText());
}

// A break never cuts an entity, a surrogate pair or a character from its
// mark, nor touches tags, attributes, comments, styles or scripts.
void HelpTest::breaksKeepCharactersWhole()
{
    using kumoroku::help::breakLongRuns;
    const auto u = [](const char16_t* text) { return QString::fromUtf16(text); };
    // With a limit of 3, eight letters fall into 3, 3 and 2, with no break after the last.
    QCOMPARE(breakLongRuns(u"abcdefgh", 3), u(u"abc\u200Bdef\u200Bgh"));
    // Each blank starts the count anew, so runs of exactly the limit get no break.
    QCOMPARE(breakLongRuns(u"ab cd ef", 2), u(u"ab cd ef"));
    // Tags neither count nor end a run: a and b make two, and the break goes right before the c,
    // after the end tag.
    QCOMPARE(breakLongRuns(u"a<b>b</b>c", 2), u(u"a<b>b</b>\u200Bc"));
    // An entity counts as the one character it stands for, so the third goes over the limit of 2
    // and not the third letter of "&amp;".
    QCOMPARE(breakLongRuns(u"&amp;&lt;&#x41;", 2), u(u"&amp;&lt;\u200B&#x41;"));
    QCOMPARE(breakLongRuns(u"a\u00A0b", 2), u(u"a\u00A0\u200Bb"));
    QCOMPARE(breakLongRuns(u"\U0001F600\U0001F600", 2), u(u"\U0001F600\u200B\U0001F600"));
    // The letter and the pair make three units. The pair cannot be cut, so the break comes before
    // it, after a run of just one.
    QCOMPARE(breakLongRuns(u"a\U0001F600", 2), u(u"a\u200B\U0001F600"));
    // The two marks stay with their e although the run grows to four units; the break waits for
    // the next base character.
    QCOMPARE(breakLongRuns(u"ae\u0301\u0301b", 2), u(u"ae\u0301\u0301\u200Bb"));
    // Longer runs than the limit of 3 stand in each place that must stay as it is. The ">" inside
    // the quoted title does not end the tag, and a STYLE element in capitals is still a style.
    const QString untouched = QStringLiteral(
        "<a href=\"#aaaaaaaa\" title='x>yyyyyyyy'>a</a><!-- cccccccc --><style>p{color:red}</style>"
        "<script>dddddddd</script><STYLE type=\"text/css\">eeeeeeee</STYLE>");
    QCOMPARE(breakLongRuns(untouched, 3), untouched);
}

void HelpTest::resourcesAreNeverLoaded()
{
    // A picture and a stylesheet that would show if they were read.
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    // A picture of 40 by 30 pixels, a size the checks below use to recognise it if it was loaded.
    QVERIFY(red.save(tmpPath(QStringLiteral("red.png"))));
    writeFile(QStringLiteral("red.css"), "p { color: #ff0000; font-size: 40pt }");
    const QString fifo = makeFifo(QStringLiteral("image.fifo"));
    const QString absolutePng = QUrl::fromLocalFile(tmpPath(QStringLiteral("red.png"))).toString();
    const QString css = QUrl::fromLocalFile(tmpPath(QStringLiteral("red.css"))).toString();
    // The same picture by absolute address, by relative name and by a path that climbs up first;
    // then a device without end, a FIFO and a web address.
    const QStringList images { absolutePng, QStringLiteral("red.png"),
        QStringLiteral("../../../../../../../.." KUMOROKU_TEST_TMP "/red.png"),
        QStringLiteral("file:///dev/zero"), QStringLiteral("/dev/zero"), fifo,
        QUrl::fromLocalFile(fifo).toString(), QStringLiteral("http://images.example/red.png") };
    // Names the stylesheet twice, by a link element and by an import inside a style, as either
    // could cause it to be read.
    QByteArray html = "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\""
        + css.toUtf8() + "\"><style>@import url(" + css.toUtf8()
        + ");</style></head><body><p><a name=\"contents\">Contents</a></p>";
    for (const QString& image : images)
        html += "<p><img src=\"" + image.toUtf8() + "\"></p>";
    html += "<table background=\"" + absolutePng.toUtf8() + "\"><tr><td>cell</td></tr></table>";
    html += "<p style=\"background-image: url(" + absolutePng.toUtf8() + ")\">plain</p>";
    html += "</body></html>";
    const QString file = writeFile(QStringLiteral("hostile.hlp"), html);

    // Were anything read, the FIFO would hang the test here and /dev/zero
    // would exhaust its memory.
    HelpViewer viewer(HelpRequest { file, 0 });
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    // Paints the whole browser, so that pictures asked for only when drawn are asked for as well.
    viewer.browser()->grab();

    QTextDocument* document = viewer.browser()->document();
    // The browser has to use the viewer's own kind of document, as that is what refuses resources
    // and counts the refusals.
    const auto* help = dynamic_cast<kumoroku::help::HelpDocument*>(document);
    QVERIFY(help != nullptr);
    // At least one refusal for each picture; the stylesheet and the backgrounds may add more, and
    // so may a picture asked for twice.
    QVERIFY(help->refusedResources() >= images.size());
    for (const QString& image : images) {
        // Asks the document directly as well, since a later request must be turned away just like
        // those made while loading.
        const QImage got
            = document->resource(QTextDocument::ImageResource, QUrl(image)).value<QImage>();
        QVERIFY2(got.size() != red.size(), qPrintable(image));
    }
    // This text is in a p element, which the stylesheet would have made red and 40 points high.
    const QTextCursor plain = document->find(QStringLiteral("plain"));
    QVERIFY(plain.charFormat().foreground().color() != QColor(Qt::red));
    QVERIFY(plain.charFormat().fontPointSize() < 40);
}

void HelpTest::links_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<bool>("moves");
    QTest::newRow("own topic") << "to topic two" << QStringList() << true;
    // Nothing in the page has this anchor, so the view stays where it is and the history gets no
    // entry.
    QTest::newRow("missing topic") << "to nowhere" << QStringList() << false;
    QTest::newRow("file") << "to passwd" << QStringList() << false;
    QTest::newRow("relative up") << "up and out" << QStringList() << false;
    // Its fragment does exist in the page shown, but the address names another file, so it must
    // not be followed here.
    QTest::newRow("other file's topic") << "other file" << QStringList() << false;
    QTest::newRow("http") << "plain web" << QStringList { QStringLiteral("http://isp.example/") }
                          << false;
    QTest::newRow("https") << "secure web"
                           << QStringList { QStringLiteral("https://isp.example/s?a=1") } << false;
    // An "@" with nothing before it is enough for a web address to be refused.
    QTest::newRow("empty user name") << "hidden user" << QStringList() << false;
    QTest::newRow("mailto") << "write mail" << QStringList() << false;
    QTest::newRow("javascript") << "run script" << QStringList() << false;
    // The control character in the host makes the address invalid. Its ending, "#topic-2", must
    // not then be taken for a link within the page.
    QTest::newRow("broken address ending in a topic") << "broken host" << QStringList() << false;
}

void HelpTest::links()
{
    QFETCH(QString, text);
    QFETCH(QStringList, opened);
    QFETCH(bool, moves);
    const QString file = writeFile(QStringLiteral("links.hlp"),
        withFiller("<p><a href=\"#topic-2\">to topic two</a></p>"
                   "<p><a href=\"#topic-9\">to nowhere</a></p>"
                   "<p><a href=\"file:///etc/passwd\">to passwd</a></p>"
                   "<p><a href=\"../../../../../../../../etc/passwd\">up and out</a></p>"
                   "<p><a href=\"other.hlp#topic-2\">other file</a></p>"
                   "<p><a href=\"http://isp.example/\">plain web</a></p>"
                   "<p><a href=\"https://isp.example/s?a=1\">secure web</a></p>"
                   "<p><a href=\"http://@isp.example/\">hidden user</a></p>"
                   "<p><a href=\"mailto:someone@isp.example\">write mail</a></p>"
                   "<p><a href=\"javascript:alert(1)\">run script</a></p>"
                   "<p><a href=\"//isp.example\x1b#topic-2\">broken host</a></p>"));
    HelpViewer viewer(HelpRequest { file, 0 });
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    QTextBrowser& browser = *viewer.browser();
    const QString before = browser.toPlainText();

    // Set up before the click and gathers the addresses the viewer opens, so that no browser is
    // started.
    kumoroku::testing::UrlCatcher catcher;
    clickText(browser, text);
    QCOMPARE(catcher.opened, opened);
    // The same text as before the click shows that no link replaced the page with another one or
    // with an error.
    QCOMPARE(browser.toPlainText(), before);
    // The page was given as text, not loaded from an address, and a followed link must not make
    // the browser load one.
    QCOMPARE(browser.source(), QUrl());
    QCOMPARE(browser.verticalScrollBar()->value() > 0, moves);
    // Back becomes available exactly when the view moved, so a refused link leaves no empty step
    // behind.
    QCOMPARE(viewer.backAction()->isEnabled(), moves);
    if (moves) {
        const QTextCursor top = browser.cursorForPosition(QPoint(10, 10));
        QVERIFY2(top.block().text().contains(QStringLiteral("Second topic")),
            qPrintable(top.block().text()));
    }
}

void HelpTest::backAndForward()
{
    // The last paragraph of filler becomes a link back to the contents, so it is in view once the
    // bar is at its maximum.
    const QString file = writeFile(QStringLiteral("history.hlp"),
        withFiller("<p><a href=\"#topic-2\">to topic two</a></p>")
            .replace("<p>more 79</p>", "<p><a href=\"#contents\">to contents</a></p>"));
    HelpViewer viewer(HelpRequest { file, 0 });
    viewer.show();
    // As the viewer's program does: on a bare display nothing else would.
    viewer.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&viewer));
    QTextBrowser& browser = *viewer.browser();
    QScrollBar& bar = *browser.verticalScrollBar();
    QVERIFY(!viewer.backAction()->isEnabled());
    QVERIFY(!viewer.forwardAction()->isEnabled());

    clickText(browser, QStringLiteral("to topic two"));
    const int topic = bar.value();
    QVERIFY(topic > 0);
    // The user scrolls on by hand; Back and Forward come back to this spot.
    bar.setValue(bar.maximum());
    const int further = bar.value();
    clickText(browser, QStringLiteral("to contents"));
    // The contents anchor need not lie at exactly 0, so its position is kept for the comparison
    // after Forward.
    const int contents = bar.value();
    QVERIFY(contents < topic);

    // The Alt keys are sent to the browser, where a reader's focus would be, and must still reach
    // the viewer's actions.
    browser.setFocus();
    QTest::keyClick(&browser, Qt::Key_Left, Qt::AltModifier);
    // Back returns to where the reader left, not to the heading: the scroll position has to be
    // stored at the moment the link is followed.
    QCOMPARE(bar.value(), further);
    QVERIFY(viewer.forwardAction()->isEnabled());
    QToolBar* toolBar = viewer.findChild<QToolBar*>();
    QTest::mouseClick(toolBar->widgetForAction(viewer.backAction()), Qt::LeftButton);
    // This is the starting view, which has nothing before it, so Back is switched off again.
    QCOMPARE(bar.value(), 0);
    QVERIFY(!viewer.backAction()->isEnabled());
    // Back at the start, Back does nothing.
    QTest::keyClick(&browser, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(bar.value(), 0);

    QTest::keyClick(&browser, Qt::Key_Right, Qt::AltModifier);
    // Forward also restores the spot the reader had scrolled to; going back over a view must not
    // reset it to its anchor.
    QCOMPARE(bar.value(), further);
    QTest::mouseClick(toolBar->widgetForAction(viewer.forwardAction()), Qt::LeftButton);
    QCOMPARE(bar.value(), contents);
    QVERIFY(!viewer.forwardAction()->isEnabled());

    // A new link after going back drops what lay ahead.
    QTest::keyClick(&browser, Qt::Key_Left, Qt::AltModifier);
    // From the contents two steps lead to the start, which leaves two views ahead. The click then
    // drops both, so Forward is off although the new view shows the same topic as before.
    QTest::keyClick(&browser, Qt::Key_Left, Qt::AltModifier);
    clickText(browser, QStringLiteral("to topic two"));
    QCOMPARE(bar.value(), topic);
    QVERIFY(!viewer.forwardAction()->isEnabled());
}

QTEST_MAIN(HelpTest)
#include "tst_help.moc"
