// The window's search when the memory runs out while its rows fill it, under
// a low address-space limit (so not built with AddressSanitizer, which needs
// far more address space than any such limit).

#include "TestData.h"
#include "platform/qt/QtText.h"
#include "search/SearchFailure.h"
#include "search/SearchStatus.h"
#include "ui/main/Form1.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/UiLook.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

using namespace kumoroku;
using kumoroku::testing::writeDataFile;

namespace {

// One heap for every thread, from before main(): the heaps of other threads
// are reserved whole, and rows put there would fill the limit unseen.
const int kOneHeap = ::mallopt(M_ARENA_MAX, 1);

// The address space the process holds now, from the kernel's count, with
// the heap's free room given back first.
rlim_t addressSpaceInUse()
{
    ::malloc_trim(0);
    std::ifstream statm("/proc/self/statm");
    rlim_t pages = 0;
    statm >> pages;
    return pages * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

// A data file of plans whose remarks differ from row to row: no column's
// dictionary takes them, and each row keeps its 300 bytes of them. Written
// plan by plan: the heap stays as small as it was.
void writeLongRemarks(const std::filesystem::path& path, int count)
{
    writeDataFile(path, {});
    std::ofstream out(path, std::ios::binary | std::ios::app);
    for (int i = 0; i < count; ++i) {
        const std::u16string number = QString::number(i).toStdU16String();
        out << kumoroku::testing::planLine({ u"ISP" + number, u"http://isp" + number + u".example/",
            std::u16string(150, u'備') + number });
    }
}

} // namespace

class OutOfMemoryTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(kOneHeap, 1);
        registerJapaneseUiFont();
    }

    // Out of memory with the rows of a search held: the rows go first, and
    // the failure box and the failure status follow without a second
    // failure (which would end the program).
    void rowsAreFreedBeforeTheFailureIsShown()
    {
        const std::filesystem::path folder = kumoroku::testing::scratchFolder("oom");
        const std::filesystem::path data = folder / "kumoroku.dat";
        SearchStatus status;
        Form1 window(status, data, folder / "kensaku.tmp");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList reasons;
        Form1::setMessageBoxHookForTesting(
            [&reasons](QMessageBox& box) { reasons.append(box.informativeText()); });

        // A first search makes what every search needs (the progress dialog,
        // the expansion's thread) before the limit.
        writeLongRemarks(data, 10);
        window.Command1()->click();
        QCOMPARE(window.listModel()->rowCount(), 10);
        QVERIFY(reasons.isEmpty());

        // 160,000 rows take about 50 MB: twice what the limit leaves them
        // beside the room the window keeps for itself.
        writeLongRemarks(data, 160'000);
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_AS, &saved), 0);
        rlimit low = saved;
        low.rlim_cur = addressSpaceInUse() + (rlim_t { 40 } << 20);
        QCOMPARE(::setrlimit(RLIMIT_AS, &low), 0);
        window.Command1()->click();
        QCOMPARE(::setrlimit(RLIMIT_AS, &saved), 0);

        const QString reason = toQString(failureReason(SearchFailure::OutOfMemory).window);
        QCOMPARE(reasons, QStringList { reason });
        QCOMPARE(window.statusText(), QStringLiteral("検索できませんでした: ") + reason);
        QCOMPARE(window.listModel()->rowCount(), 0);
        // Some rows were listed before the memory ran out.
        QVERIFY(status.IspCount > 0);
        Form1::setMessageBoxHookForTesting({});
    }
};

QTEST_MAIN(OutOfMemoryTest)
#include "OutOfMemoryTest.moc"
