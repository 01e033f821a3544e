// The result list: its packed rows and queued insertions, how it draws, and
// the status text drawn from kept pieces.

#include "TestData.h"
#include "search/ResultRow.h"
#include "ui/main/ResultListDelegate.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/StatusText.h"
#include "ui/main/UiLook.h"
#include "ui/progress/PaintPacer.h"

#include <QAccessible>
#include <QHeaderView>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

using namespace kumoroku;
using kumoroku::testing::makeRow;
using kumoroku::testing::numberedRow;

namespace {

// The whole text drawn in one go, as a label draws it.
QImage drawnAtOnce(const StatusText& widget, const QString& text)
{
    // A new QImage holds undefined pixels until it is filled, so the fill must come before the
    // text or the comparison would depend on leftover memory.
    QImage image(widget.size(), QImage::Format_RGB32);
    image.fill(widget.palette().color(widget.backgroundRole()));
    QPainter painter(&image);
    painter.setFont(widget.font());
    painter.setPen(widget.palette().color(widget.foregroundRole()));
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    return image;
}

// Counts the paint events that reach one widget. The count belongs to the test, which can set it
// back to 0 between steps. It must outlive this object, because only a reference is held.
struct PaintCounter final : QObject
{
    PaintCounter(QWidget* widget, int& count)
        : m_count(count)
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        // False lets the event go on to the widget, so counting a paint does not swallow it.
        return false;
    }
    int& m_count;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data runs first and fills
// the table for the slot of the same name, which then runs once per row and reads its values with
// QFETCH.
class ResultListTest final : public QObject
{
    Q_OBJECT

private slots:
    void packedRowsKeepEveryText_data()
    {
        QTest::addColumn<ResultRow>("row");
        QTest::newRow("all empty") << ResultRow {};
        QTest::newRow("empty between texts")
            << makeRow({ u"ISP", u"", u"A", u"", u"", u"/月" }, u"http://isp.example/");
        // Offsets past 65,535 code units need the high half of each end.
        ResultRow longRow = makeRow({ u"long", std::u16string(70'000, u'x'), u"after" });
        // The first three texts already take 4 + 70,000 + 5 = 70,009 code units, so this far
        // column both begins and ends past 65,535.
        longRow.columns[14] = std::u16string(1000, u'備');
        QTest::newRow("texts past 65,535 units") << longRow;
        // Each of these characters takes two UTF-16 units, so the second text is four units long.
        // Ends counted in characters instead of units would cut a pair in half.
        QTest::newRow("surrogate pairs") << makeRow({ u"\U0001F600", u"a\U00020000b" });
    }

    // Stores the row among 501 others and reads it back through both text() and row(). The rows at
    // the two ends are checked as well, since a wrong offset could leave the tested row right and
    // shift its neighbours.
    void packedRowsKeepEveryText()
    {
        QFETCH(ResultRow, row);
        ResultListModel model;
        // Many rows around it so that rows share and cross chunks.
        for (int i = 0; i < 500; ++i)
            model.appendRow(numberedRow(i));
        // Rows 0 to 499 come before it, so this row gets index 500 and numberedRow(500) ends up at
        // index 501.
        model.appendRow(row);
        model.appendRow(numberedRow(500));
        for (int k = 0; k < ResultRow::ColumnCount; ++k) {
            const auto column = static_cast<std::size_t>(k);
            QCOMPARE(model.text(500, k).toStdU16String(), row.columns[column]);
            QCOMPARE(model.row(500)[column].toStdU16String(), row.columns[column]);
            QCOMPARE(model.text(0, k), QStringLiteral("r0c%1").arg(k));
            QCOMPARE(model.text(501, k), QStringLiteral("r500c%1").arg(k));
        }
        // Indexes 0 to 501 are in use, so 502 is the first row past the end. A row or column out
        // of range gives an empty text.
        QCOMPARE(model.text(502, 0), QString());
        QCOMPARE(model.text(0, 16), QString());
    }

    // The list draws as a list of uniform rows with full-row selection does:
    // one row height, no grid, the focus frame round the whole row (the
    // cells drawn alike by the list's delegate).
    void drawsAsAListOfUniformRows_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("scrolled");
        QTest::newRow("selected row") << 2 << true << 0;
        QTest::newRow("current row not selected") << 4 << false << 0;
        QTest::newRow("scrolled sideways") << 3 << true << 40;
    }

    // Shows the same model in a stock QTreeView and in the ResultListView, brings both to the same
    // state and compares the pictures pixel by pixel.
    void drawsAsAListOfUniformRows()
    {
        QFETCH(int, current);
        QFETCH(bool, selected);
        QFETCH(int, scrolled);
        ResultListModel model;
        for (int i = 0; i < 12; ++i)
            model.appendRow(numberedRow(i));
        QTreeView reference;
        reference.setRootIsDecorated(false);
        reference.setUniformRowHeights(true);
        reference.setSelectionBehavior(QAbstractItemView::SelectRows);
        reference.setAllColumnsShowFocus(true);
        reference.header()->setStretchLastSection(false);
        reference.header()->setMinimumSectionSize(0);
        // The view does not take ownership of a delegate, so the parent is what deletes it.
        reference.setItemDelegate(new ResultListDelegate(&reference));
        ResultListView view;
        view.addExStyle(ResultListView::FullRowSelect);
        QList<QImage> pictures;
        // The null entry stands for the view under test, which takes the same steps through its
        // QAbstractItemView base. The order matters: pictures[0] is the reference and pictures[1]
        // the list.
        for (QTreeView* tree : { &reference, static_cast<QTreeView*>(nullptr) }) {
            QAbstractItemView* const list = tree != nullptr
                ? static_cast<QAbstractItemView*>(tree)
                : static_cast<QAbstractItemView*>(&view);
            QHeaderView* const header = tree != nullptr ? tree->header() : view.header();
            list->setFont(japaneseUiFont());
            list->setModel(&model);
            for (int c = 0; c < model.columnCount(); ++c)
                header->resizeSection(c, 100);
            list->resize(400, 220);
            list->show();
            list->activateWindow();
            list->setFocus();
            // Focus and selection are drawn differently in an inactive window, so the picture has
            // to wait for activation.
            QVERIFY(QTest::qWaitForWindowActive(list));
            const QModelIndex index = model.index(current, 1);
            // NoUpdate moves the current index and leaves the selection alone, which gives a focus
            // frame on an unselected row.
            list->selectionModel()->setCurrentIndex(index,
                selected ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                         : QItemSelectionModel::NoUpdate);
            // A scroll bar clamps its value to its range, so this comes after the sections are
            // sized and the list is shown. Set earlier, 40 could become 0.
            list->horizontalScrollBar()->setValue(scrolled);
            // Without focus neither list would draw the frame, and the pictures could agree
            // without having tested it.
            QVERIFY(list->hasFocus());
            pictures.push_back(list->grab().toImage());
            list->hide();
        }
        QCOMPARE(pictures[1], pictures[0]);
    }

    // Starts in the middle, at row 10, so that both keys have to move. Both the current row and
    // the selection are checked, since one could follow without the other.
    void homeAndEndGoToTheFirstAndLastRow()
    {
        ResultListModel model;
        for (int i = 0; i < 30; ++i)
            model.appendRow(numberedRow(i));
        ResultListView view;
        view.addExStyle(ResultListView::FullRowSelect);
        view.setModel(&model);
        view.resize(300, 120);
        view.show();
        view.setCurrentIndex(model.index(10, 2));
        QTest::keyClick(&view, Qt::Key_End);
        QCOMPARE(view.currentIndex().row(), 29);
        QCOMPARE(view.selectedRows(), QList<int> { 29 });
        QTest::keyClick(&view, Qt::Key_Home);
        QCOMPARE(view.currentIndex().row(), 0);
        QCOMPARE(view.selectedRows(), QList<int> { 0 });
        // The Home key left row 0 as the start of the range, so Shift+End selects rows 0 to 29,
        // which makes 30.
        QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(view.selectedRows().size(), 30);
    }

    // Queued rows stay invisible until a flush or another change to the model: the row count, the
    // texts and the signals must all agree on that, or a view would ask for rows it was never told
    // of.
    void queuedRowsAreAnnouncedInOneInsertion()
    {
        ResultListModel model;
        model.appendRow(numberedRow(0));
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        for (int i = 1; i <= 30; ++i)
            model.queueRow(numberedRow(i));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.text(1, 0), QString());
        QCOMPARE(inserted.count(), 0);

        model.flushQueuedRows();
        // The second flush finds an empty queue and must not announce an empty insertion, so the
        // count below stays 1.
        model.flushQueuedRows();
        QCOMPARE(inserted.count(), 1);
        // Arguments 1 and 2 of rowsInserted are the first and last new row. With one row already
        // there, 30 queued rows take positions 1 to 30.
        QCOMPARE(inserted[0][1].toInt(), 1);
        QCOMPARE(inserted[0][2].toInt(), 30);
        QCOMPARE(model.rowCount(), 31);
        QCOMPARE(model.text(30, 3), QStringLiteral("r30c3"));

        // Any other change announces what was queued first, in order.
        model.queueRow(numberedRow(31));
        model.appendRow(numberedRow(32));
        QCOMPARE(model.rowCount(), 33);
        QCOMPARE(model.text(31, 0), QStringLiteral("r31c0"));
        QCOMPARE(model.text(32, 0), QStringLiteral("r32c0"));
        model.queueRow(numberedRow(33));
        // The queued row 33 takes part in the sort, hence 34 rows. Texts are compared as texts:
        // "r9c0" comes before "r33c0" in descending order because 9 is greater than 3 at the
        // second character.
        model.sort(0, Qt::DescendingOrder);
        QCOMPARE(model.rowCount(), 34);
        QCOMPARE(model.text(0, 0), QStringLiteral("r9c0"));
        model.queueRow(numberedRow(34));
        // Clearing must leave nothing in the queue, or the flush after it would bring row 34 back
        // into an emptied list.
        model.clear();
        model.flushQueuedRows();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.queuedRowCount(), 0);
    }

    void statusTextLooksAsIfDrawnAtOnce_data()
    {
        QTest::addColumn<QString>("text");
        const QString searching = QString::fromUtf16(u"検索中 . . . しばらくお待ちください。　");
        const QString found = QString::fromUtf16(u" 社のプロバイダーが見つかりました。");
        QTest::newRow("searching, 0") << searching + QStringLiteral("0") + found;
        QTest::newRow("searching, 29709") << searching + QStringLiteral("29709") + found;
        QTest::newRow("final, 12") << QString::fromUtf16(u"12 社のプロバイダーが見つかりました");
        QTest::newRow("start-up") << QString::fromUtf16(u"0社のプロバイダーが見つかりました");
        // Numbers stand between Latin and Japanese text and at the very end, so pieces meet at
        // several kinds of border.
        QTest::newRow("scripts around numbers") << QString::fromUtf16(u"ISP 3 件、abc 45 def。6");
        QTest::newRow("empty") << QString();
        // The 300 letters overrun the 500 pixel widget, so the digit after them lies outside and
        // the text is cut at the edge.
        QTest::newRow("wider than the bar") << QString(300, QLatin1Char('W')) + QStringLiteral("1");
    }

    // Draws another text first, so that the tested one is painted by a widget that already holds
    // pieces, then compares the result with the same text drawn in a single call.
    void statusTextLooksAsIfDrawnAtOnce()
    {
        QFETCH(QString, text);
        StatusText widget(QStringLiteral("1 2 3"));
        widget.setFont(japaneseUiFont());
        widget.resize(500, 17);
        widget.grab(); // pieces of the first text are kept
        widget.setText(text);
        QCOMPARE(widget.text(), text);
        QCOMPARE(QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name), text);
        // Images of different formats never compare equal, so the grab is brought to the format
        // used by drawnAtOnce.
        const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(painted, drawnAtOnce(widget, text));
    }

    // However often the text changes between two event points, it is painted
    // once there; and again after the next change.
    void statusTextRepaintsOncePerChangeBurst()
    {
        StatusText widget(QStringLiteral("0"));
        widget.resize(100, 17);
        int paints = 0;
        PaintCounter counter(&widget, paints);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        // Showing the window causes paints of its own. They are worked off here so that they are
        // not counted in the first round.
        QCoreApplication::processEvents();
        // The rounds set 101 to 130 and 201 to 230, so each call is a real change. The second
        // round shows that a finished paint lets the next burst ask for one again.
        for (int round = 1; round <= 2; ++round) {
            paints = 0;
            for (int count = 1; count <= 30; ++count)
                widget.setText(QString::number(round * 100 + count));
            QCoreApplication::processEvents();
            QCOMPARE(paints, 1);
        }
        // Setting the text it already has must not cause a paint: the count stays at the 1 left by
        // the second round.
        widget.setText(widget.text());
        QCoreApplication::processEvents();
        QCOMPARE(paints, 1);
    }

    // A screen reader always reads the current text, but is told of a burst
    // of new texts at once only for the first: the last one follows when the
    // interval is over, and a text after a quiet time is told at once. (Run
    // with a bus of its own: the offscreen platform has none.)
    void statusTextTellsScreenReadersOfBurstsOnce()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("no accessibility bus: see the _xcb run");
        // The bridge to the bus comes up with the event loop.
        QVERIFY2(QTest::qWaitFor([] { return QAccessible::isActive(); }, 5000),
            "no accessibility bus: run through tests/ui/atspi/with-atspi.sh");
        StatusText widget(QStringLiteral("0"));
        // The update handler is a plain function pointer, so its lambda can capture nothing and
        // needs a static list to write to.
        static QList<QString> told;
        told.clear();
        QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
            if (event->type() == QAccessible::NameChanged)
                told.append(event->accessibleInterface()->text(QAccessible::Name));
        });
        // A failing QCOMPARE returns from the slot at once. The guard still takes the handler out,
        // so later tests do not report to it.
        const auto restore = qScopeGuard([] { QAccessible::installUpdateHandler(nullptr); });
        QAccessibleInterface* const iface = QAccessible::queryAccessibleInterface(&widget);
        // The loop never returns to the event loop, so no timer can fire during it and only "1"
        // has been told when it ends.
        for (int count = 1; count <= 1000; ++count) {
            widget.setText(QString::number(count));
            QCOMPARE(iface->text(QAccessible::Name), QString::number(count));
        }
        QCOMPARE(told, QList<QString> { QStringLiteral("1") });
        // QTRY_COMPARE runs the event loop while it waits, which lets the held notice out. The
        // extra parentheses keep the macro from splitting the list at its comma.
        QTRY_COMPARE(told, (QList<QString> { QStringLiteral("1"), QStringLiteral("1000") }));
        // Waits out a whole interval after the last notice. Otherwise "done" would still belong to
        // the burst and be held, and the size would not be 3 straight after setText.
        QTest::qWait(StatusText::kAnnounceMs + 50);
        widget.setText(QStringLiteral("done"));
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.last(), QStringLiteral("done"));
    }

    // Paced, a new text waits for the pacer's next frame; leaving the pacer
    // paints the held text.
    void statusTextWaitsForThePacersFrame()
    {
        // The pacer reads this variable as its clock. It never moves, so the 16 ms to the next
        // frame cannot run out while the test runs, however slow the machine is.
        std::chrono::steady_clock::time_point now {};
        PaintPacer pacer(std::chrono::milliseconds(16), [&now] { return now; });
        StatusText widget(QStringLiteral("0"));
        widget.resize(100, 17);
        int paints = 0;
        PaintCounter counter(&widget, paints);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCoreApplication::processEvents();
        widget.setPacer(&pacer);
        pacer.tick(); // a frame was just shown
        paints = 0;
        widget.setText(QStringLiteral("1"));
        QCoreApplication::processEvents();
        QCOMPARE(paints, 0);
        QVERIFY(pacer.holds(&widget));
        // With the clock standing still no frame will come, so the one paint counted below can
        // only come from leaving the pacer.
        widget.setPacer(nullptr);
        QCoreApplication::processEvents();
        QCOMPARE(paints, 1);
    }

    void statusTextFollowsItsColours()
    {
        StatusText widget(QStringLiteral("42"));
        widget.resize(100, 17);
        // Makes the widget keep pieces in the old colour. Without this first grab the test could
        // not notice pieces reused after the palette changes.
        widget.grab();
        QPalette palette = widget.palette();
        palette.setColor(widget.foregroundRole(), Qt::red);
        widget.setPalette(palette);
        const QImage painted = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(painted, drawnAtOnce(widget, QStringLiteral("42")));
    }
};

QTEST_MAIN(ResultListTest)
#include "ResultListTest.moc"
