// The result list in a person's hands: its headers under the mouse, its
// context menu from the keyboard, and the cells it draws at the design's
// widths. Runs on the offscreen platform and under openbox on Xvfb.

#include "TestData.h"
#include "platform/qt/QtText.h"
#include "search/ResultRow.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <utility>

using namespace kumoroku;

namespace {

ResultRow numberedRow(int n)
{
    ResultRow row;
    for (std::size_t k = 0; k < row.columns.size(); ++k)
        row.columns[k] = QStringLiteral("r%1c%2").arg(n).arg(k).toStdU16String();
    return row;
}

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
        ResultListModel model;
        model.appendRow(numberedRow(0));
        ResultListView view;
        setUpAsDesigned(view, model);
        view.show();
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
};

QTEST_MAIN(ResultListInputTest)
#include "ResultListInputTest.moc"
