// The result list in a person's hands: its headers under the mouse, its
// context menu from the keyboard, and the cells it draws at the design's
// widths. Runs on the offscreen platform and under openbox on Xvfb.

#include "TestData.h"
#include "platform/qt/QtText.h"
#include "search/ResultRow.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListDelegate.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <utility>

using namespace kumoroku;
using kumoroku::testing::makeRow;
using kumoroku::testing::numberedRow;

namespace {

// A list as the main window sets it up: the design's widths and font.
void setUpAsDesigned(ResultListView& view, ResultListModel& model)
{
    view.addExStyle(ResultListView::FullRowSelect | ResultListView::HeaderDragDrop);
    view.setFont(japaneseUiFont());
    view.setModel(&model);
    for (int c = 0; c < model.columnCount(); ++c)
        view.header()->resizeSection(c, twips(ResultListModel::columnWidthTwips(c)));
    view.resize(700, 200);
}

// One row in a list set up as designed, on the screen.
struct OneRowList
{
    OneRowList()
    {
        model.appendRow(numberedRow(0));
        setUpAsDesigned(view, model);
        view.show();
    }
    ResultListModel model;
    ResultListView view;
};

QMenu* openPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList columnTexts(const ResultListModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts.append(model.text(row, column));
    return texts;
}

// The cell as the list's delegate draws it at the design's width.
QStyleOptionViewItem designCell(const ResultListView& list, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.widget = &list;
    option.font = list.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = QRect(0, 0, twips(ResultListModel::columnWidthTwips(index.column())),
        list.verticalHeader()->defaultSectionSize());
    const auto* const delegate = qobject_cast<const ResultListDelegate*>(list.itemDelegate());
    return delegate != nullptr ? delegate->cellOption(option, index) : option;
}

} // namespace

class ResultListInputTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { registerJapaneseUiFont(); }

    // The empty header of column 5 is 100 twips, a few pixels: a click in its
    // middle sorts by it, a drag from either edge still resizes.
    void narrowHeaderTakesClicksInItsMiddle()
    {
        OneRowList shown;
        ResultListView& view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView* const header = view.header();
        QWidget* const bar = header->viewport();
        const int y = header->height() / 2;
        QCOMPARE(header->sectionSize(5), twips(100));
        QSignalSpy clicked(header, &QHeaderView::sectionClicked);

        const int middle = header->sectionViewportPosition(5) + header->sectionSize(5) / 2;
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(middle, y));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked[0][0].toInt(), 5);

        // The left edge is the grip of column 4, the right edge column 5's own.
        for (const auto& [atRightEdge, resized] :
            { std::pair { false, 4 }, std::pair { true, 5 } }) {
            const int x = header->sectionViewportPosition(5)
                + (atRightEdge ? header->sectionSize(5) - 1 : 0);
            const int before = header->sectionSize(resized);
            QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, y));
            QTest::mouseMove(bar, QPoint(x + 10, y));
            QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x + 10, y));
            QCOMPARE(header->sectionSize(resized), before + 10);
        }
        QCOMPARE(clicked.count(), 1);
    }

    // The list's context menu opens from the keyboard and from the mouse;
    // 並べ替え follows the header's rule, コピー copies as Ctrl+C does, and
    // 結果を保存 is the main window's own command.
    void contextMenuSortsCopiesAndSaves_data()
    {
        QTest::addColumn<QString>("opening");
        QTest::newRow("Shift+F10") << QStringLiteral("shift+F10");
        QTest::newRow("Menu key") << QStringLiteral("Menu");
        QTest::newRow("right click") << QStringLiteral("right click");
        // Keys pressed on the X server itself, where xcb turns the Menu key
        // into a context menu event of its own besides the key.
        QTest::newRow("Shift+F10 from X") << QStringLiteral("X shift+F10");
        QTest::newRow("Menu key from X") << QStringLiteral("X Menu");
    }

    void contextMenuSortsCopiesAndSaves()
    {
        QFETCH(QString, opening);
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("context_menu");
        kumoroku::testing::writeDataFile(folder / "kumoroku.dat", { { u"ISP" } });
        Form1 w(status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        ResultListView* const list = w.ListView1();
        w.listModel()->appendRow(makeRow({ u"b", u" 500", u"B" }, u"http://b.example/"));
        w.listModel()->appendRow(makeRow({ u"c", u"1000", u"C" }, u"http://c.example/"));
        w.listModel()->appendRow(makeRow({ u"a", u"  50", u"A" }, u"http://a.example/"));
        list->show();
        w.show();
        w.setOuterHeight(6500); // as a search leaves it, the list in view
        QVERIFY(QTest::qWaitForWindowActive(&w));
        list->setFocus();
        list->selectionModel()->setCurrentIndex(w.listModel()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        const bool fromX = opening.startsWith(QLatin1String("X "));
        if (fromX && (QGuiApplication::platformName() != QLatin1String("xcb") || xdotool.isEmpty()))
            QSKIP("needs the xcb platform and xdotool");
        // Every opening goes through the window, as the platform's input does.
        const auto open = [&]() -> QMenu* {
            if (fromX)
                QProcess::execute(xdotool, { QStringLiteral("key"), opening.mid(2) });
            else if (opening == QLatin1String("shift+F10"))
                QTest::keyClick(w.windowHandle(), Qt::Key_F10, Qt::ShiftModifier);
            else if (opening == QLatin1String("Menu"))
                QTest::keyClick(w.windowHandle(), Qt::Key_Menu);
            else // the window makes the context menu event
                QTest::mouseClick(w.windowHandle(), Qt::RightButton, {},
                    list->viewport()->mapTo(&w, list->visualRect(list->currentIndex()).center()));
            QMenu* const menu
                = QTest::qWaitFor([] { return openPopup() != nullptr; }) ? openPopup() : nullptr;
            // One menu, however many events the platform made of the key.
            const bool one = w.findChildren<QMenu*>(QStringLiteral("ListView1Menu")).size() == 1;
            return one && menu != nullptr && menu->objectName() == QLatin1String("ListView1Menu")
                ? menu
                : nullptr;
        };

        // 並べ替え(&O), then 区分, the third column: "3".
        for (const QStringList& expected :
            { QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") },
                QStringList { QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A") } }) {
            QMenu* const menu = open();
            QVERIFY(menu != nullptr);
            QTest::keyClick(menu, Qt::Key_O);
            QMenu* const sort = openPopup();
            QVERIFY(sort != nullptr && sort != menu);
            QCOMPARE(sort->actions().size(), 15); // the URL column has no width
            QCOMPARE(sort->actions().at(2)->text(), QStringLiteral("区分(&3)"));
            QTest::keyClick(sort, Qt::Key_3);
            QTRY_VERIFY(openPopup() == nullptr);
            QCOMPARE(columnTexts(*w.listModel(), 2), expected);
            QCOMPARE(w.LastSortColumn(), 3);
        }

        // The rows are now C, B, A; C is still the one selected.
        QGuiApplication::clipboard()->clear();
        QMenu* const menu = open();
        QVERIFY(menu != nullptr);
        QVERIFY(menu->actions().contains(w.mnuFileSave()));
        QTest::keyClick(menu, Qt::Key_C);
        QTRY_VERIFY(openPopup() == nullptr);
        QCOMPARE(list->selectedRows(), QList<int> { 0 });
        const std::string table = list->tableText(RowDialect::SpreadsheetTsv, { 0 });
        QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(table));
        QVERIFY(table.find("\r\nc\t1000\tC\t") != std::string::npos);
    }

    // After a search on the shipped data, at the design's widths and font:
    // every amount below 10,000 yen shows whole with its 円, and every
    // "NN時間"; the model keeps its padded texts; a cut cell's tooltip is
    // its whole text.
    void amountsShowWholeAtTheDesignWidths()
    {
        SearchStatus status;
        const auto folder = kumoroku::testing::scratchFolder("shipped");
        Form1 w(status, std::filesystem::path(KUMOROKU_SOURCE_DIR) / "resources" / "kumoroku.dat",
            folder / "kensaku.tmp");
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.Command1()->click();
        QTRY_VERIFY(w.ListView1()->isVisible());
        const ResultListModel& model = *w.listModel();
        QVERIFY(model.rowCount() > 100);
        const ResultListView& list = *w.ListView1();
        const QRegularExpression amount(QStringLiteral("^ *[0-9]{1,4}円$"));
        const QRegularExpression hours(QStringLiteral("^ *[0-9]{1,2}時間$"));
        int checked = 0;
        QModelIndex cut;
        QModelIndex whole;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (const int column : { 1, 3, 4, 6 }) {
                const QModelIndex index = model.index(row, column);
                const QString text = model.text(row, column);
                const QStyleOptionViewItem cell = designCell(list, index);
                QCOMPARE(cell.text, text.trimmed());
                if (!(column == 6 ? hours : amount).match(text).hasMatch()) {
                    if (!cut.isValid() && ResultListDelegate::isCut(cell))
                        cut = index;
                    continue;
                }
                ++checked;
                whole = index;
                QVERIFY2(!ResultListDelegate::isCut(cell),
                    qPrintable(QStringLiteral("column %1: \"%2\"").arg(column).arg(text)));
            }
        }
        QVERIFY(checked > model.rowCount());
        // The texts are the padded ones the sort orders by value.
        QCOMPARE(model.text(0, 1).size(), 8);

        // A cell still too narrow shows its whole text as a tooltip; a whole
        // one shows none.
        QVERIFY(cut.isValid());
        QWidget* const viewport = w.ListView1()->viewport();
        for (const QModelIndex& index : { whole, cut }) {
            w.ListView1()->scrollTo(index);
            QCoreApplication::processEvents();
            const QPoint at = w.ListView1()->visualRect(index).center();
            QHelpEvent help(QEvent::ToolTip, at, viewport->mapToGlobal(at));
            QApplication::sendEvent(viewport, &help);
            if (index == cut)
                QTRY_COMPARE(QToolTip::text(), model.text(cut.row(), cut.column()).trimmed());
            else
                QCOMPARE(QToolTip::text(), QString());
        }
    }
    // A right-aligned header too long for its section keeps its start: it
    // shows as a header whose label is its beginning and "…" would.
    void cutHeadersKeepTheirStart()
    {
        OneRowList shown;
        const ResultListModel& model = shown.model;
        ResultListView& view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QHeaderView* const ours = view.header();
        const auto picture = [](QHeaderView& header, int column) {
            return header
                .grab(QRect(header.sectionViewportPosition(column), 0, header.sectionSize(column),
                    header.height()))
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        QStandardItemModel labels(1, model.columnCount());
        QHeaderView reference(Qt::Horizontal);
        reference.setFont(view.font());
        reference.setModel(&labels);
        reference.setMinimumSectionSize(0);
        for (int c = 0; c < model.columnCount(); ++c) {
            for (const int role : { int(Qt::DisplayRole), int(Qt::TextAlignmentRole) })
                labels.setHeaderData(
                    c, Qt::Horizontal, model.headerData(c, Qt::Horizontal, role), role);
            reference.resizeSection(c, ours->sectionSize(c));
        }
        reference.resize(ours->size());
        for (const int column : { 6, 7 }) {
            const QString label
                = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY(ours->fontMetrics().horizontalAdvance(label) > ours->sectionSize(column));
            const QImage drawn = picture(*ours, column);
            qsizetype kept = label.size() - 1;
            for (; kept > 0; --kept) {
                labels.setHeaderData(column, Qt::Horizontal, label.left(kept) + QChar(0x2026));
                if (picture(reference, column) == drawn)
                    break;
            }
            QVERIFY2(kept > 0, qPrintable(label));
        }
    }

    // The empty header of column 5 still shows nothing, and a screen reader
    // reads its name.
    void emptyHeaderIsNamed()
    {
        OneRowList shown;
        const ResultListModel& model = shown.model;
        ResultListView& view = shown.view;
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(model.headerData(5, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
        QAccessibleInterface* const list = QAccessible::queryAccessibleInterface(&view);
        QVERIFY(list != nullptr);
        QStringList names;
        for (int i = 0; i < list->childCount(); ++i) {
            QAccessibleInterface* const child = list->child(i);
            if (child != nullptr && child->role() == QAccessible::ColumnHeader)
                names.append(child->text(QAccessible::Name));
        }
        QCOMPARE(names.size(), model.columnCount());
        QCOMPARE(names.at(5), qs(u"期間"));
        QCOMPARE(names.at(6), qs(u"基本時間"));
    }
};

QTEST_MAIN(ResultListInputTest)
#include "ResultListInputTest.moc"
