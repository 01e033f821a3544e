/*
 * Drives the about dialog the way a user would and checks its fixed layout, the data file's date,
 * its three links and the ways of closing it. Widgets are looked up by object name, so a name
 * changed in the dialog breaks these tests when they run, not when they are built. Data files get
 * a chosen modification time, which the dialog shows as a date in the default locale. Addresses
 * the dialog opens go to a slot of the test object, hooked in before the first test and unhooked
 * after the last; the addresses it gathers and the locale are reset after each test.
 */
#include "platform/qt/FileDate.h"
#include "ui/about/AboutInfo.h"
#include "ui/about/Form2.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

using kumoroku::Form2;

namespace {

const QString tmpDir = QStringLiteral(KUMOROKU_TEST_TMP);

// The name may hold a subfolder, which is not created here: a path into a folder that does not
// exist is how one test gets a file that cannot be there.
std::filesystem::path tmpPath(const QString& name)
{
    return std::filesystem::path(QDir(tmpDir).filePath(name).toStdString());
}

// Writes a data file whose last change was at noon (local time) of the day.
void writeDataFile(const std::filesystem::path& path, QDate day)
{
    QFile file(QString::fromStdString(path.string()));
    // A failed QVERIFY marks the running test as failed but returns from this helper alone; the
    // test that called it goes on.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("dummy\r\n");
    // Flushed first: a write on close would stamp the time anew.
    QVERIFY(file.flush());
    // Set while the file is still open, as QFile needs an open file to change its time. Noon lies
    // far enough from midnight that a shift of a few hours would still leave the same day.
    QVERIFY(file.setFileTime(QDateTime(day, QTime(12, 0)), QFileDevice::FileModificationTime));
}

// Reads the text from the widget itself, with no need to show the dialog. The field must exist, as
// the result of findChild is used unchecked.
QString shownDate(const Form2& dialog)
{
    return dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"))->text();
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared, and feeds a test from
// the slot of the same name ending in _data. One object serves the whole run, so m_opened outlives
// a single test.
class Form2Test final : public QObject
{
    Q_OBJECT

    // What the desktop would have opened.
    QList<QUrl> m_opened;

public slots:
    // Called by its name through the meta-object, so it must stay a slot taking one QUrl and keep
    // the name given in initTestCase. It is public because Qt Test would take a private slot for a
    // test.
    void captureUrl(const QUrl& url) { m_opened << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void layout();
    void dataDate_data();
    void dataDate();
    void dataDateEmptyWithoutFile();
    void dataDateEmptyForUnreadableFile();
    void dataDateReadAgainForEveryDialog();
    void links_data();
    void links();
    void linkPointer();
    void url1OpensTheTextItShows();
    void onlyOkCloses();
    void okEndsModalRun();
};

void Form2Test::initTestCase()
{
    QDir().mkpath(tmpDir);
    // Set before any dialog is built, so that text is measured with the same substitute on every
    // machine that has it; the widths checked in dataDate depend on it.
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"), { QStringLiteral("IPAPGothic") });
    QApplication::setFont(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    // With a handler set, openUrl() calls captureUrl instead of starting a browser or mail
    // program. A scheme not listed here would still go to the desktop; cleanupTestCase has to name
    // the same ones.
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "captureUrl");
}

void Form2Test::cleanupTestCase()
{
    for (const char* scheme : { "http", "https", "mailto" })
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

// Runs after each test and after each row of a test with data, also when it failed. Without it the
// second row of links would find the first row's address in the list, and a locale set by dataDate
// would leak into later tests.
void Form2Test::cleanup()
{
    m_opened.clear();
    QLocale::setDefault(QLocale::system());
}

void Form2Test::layout()
{
    Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("クモロクのバージョン情報"));
    QCOMPARE(dialog.size(), QSize(432, 214));
    // Equal smallest and largest sizes are what keeps the user from resizing the window.
    QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
    // No widget but Url2 may have a tool tip; the wording of that one is checked in links.
    for (const QWidget* child : dialog.findChildren<QWidget*>()) {
        if (child->objectName() != QLatin1String("Url2"))
            QVERIFY2(child->toolTip().isEmpty(), qPrintable(child->objectName()));
    }
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowCloseButtonHint));
    QVERIFY(!(flags & Qt::WindowSystemMenuHint));
    // The mask joins two bits, and the result is nonzero if either is set, so one line rules out
    // both buttons.
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Command1"));
    QCOMPARE(ok->geometry(), QRect(344, 48, 73, 25));
    // A default button would be pressed by Return typed in the date field, which onlyOkCloses
    // forbids.
    QVERIFY(!ok->isDefault());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"))->geometry(),
        QRect(160, 0, 73, 18));
    QVERIFY(dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"))->isReadOnly());
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label9"))->text(),
        QStringLiteral(" for Windows Ver.1.64"));
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("Label6"))->parentWidget()->objectName(),
        QStringLiteral("Frame1"));
    QCOMPARE(
        dialog.findChild<QLabel*>(QStringLiteral("Image1"))->geometry(), QRect(24, 16, 32, 32));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Centred by its frame; under a window manager the frame is known, and
    // the dialog placed again, a moment after it shows.
    const auto centred = [&dialog] {
        const QPoint offCentre
            = dialog.frameGeometry().center() - dialog.screen()->availableGeometry().center();
        // QRect::center() halves whole numbers: a frame 432 wide at x 0 ends at 431 and has its
        // centre at 215, not 215.5. One pixel either way is therefore allowed.
        return qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1;
    };
    QTRY_VERIFY2(centred(), "centred on the screen");
}

// The rows share one date, 5 December 2026. Day and month differ, so swapping them would show, and
// the one-digit day tells padded formats (05) from unpadded ones (5).
void Form2Test::dataDate_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    // A four-digit year must keep its day; a two-digit one shows as it is.
    QTest::newRow("ja_JP four-digit year") << "ja_JP"
                                           << "2026/12/05";
    QTest::newRow("en_US two-digit year") << "en_US"
                                          << "12/5/26";
    QTest::newRow("de_DE") << "de_DE"
                           << "05.12.26";
}

void Form2Test::dataDate()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    // Set before the dialog is built, because the text is already in the field when the
    // constructor returns.
    QLocale::setDefault(QLocale(locale));
    const auto file = tmpPath(QStringLiteral("kumoroku.dat"));
    writeDataFile(file, QDate(2026, 12, 5));

    Form2 dialog(file);
    QCOMPARE(shownDate(dialog), expected);

    // Seen whole: first and last character inside the field, and the rest
    // of the sentence after it.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* date = dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"));
    const int middle = date->height() / 2;
    // cursorPositionAt() gives the text position nearest to a point. Near the left edge it is 0
    // only if the text has not scrolled; near the right edge it is the full length, 10 for
    // "2026/12/05", only if the last character fits.
    QCOMPARE(date->cursorPositionAt(QPoint(3, middle)), 0);
    QCOMPARE(date->cursorPositionAt(QPoint(date->width() - 3, middle)), expected.size());
    const auto* rest = dialog.findChild<QLabel*>(QStringLiteral("Label5"));
    // Both numbers are relative to a parent, so the check counts on the field and the label having
    // the same one. right() is left + width - 1: a field at 160 that is 73 wide ends at 232, where
    // the label may begin.
    QVERIFY(rest->x() >= date->geometry().right());
    QVERIFY(rest->parentWidget()->geometry().right() < dialog.width());
}

// Puts a file of the same name into the current directory as a decoy. If the dialog fell back to
// the bare name, the decoy's date, 2 January 2026, would show instead of nothing.
void Form2Test::dataDateEmptyWithoutFile()
{
    // A data file in the current directory is not the one the search reads.
    const QString elsewhere = QDir(tmpDir).filePath(QStringLiteral("cwd"));
    QDir().mkpath(elsewhere);
    writeDataFile(
        std::filesystem::path(elsewhere.toStdString()) / "kumoroku.dat", QDate(2026, 1, 2));
    const QString before = QDir::currentPath();
    QDir::setCurrent(elsewhere);

    const Form2 missing(tmpPath(QStringLiteral("missing/kumoroku.dat")));
    // Put back before the comparison: a failing QCOMPARE returns at once and would leave later
    // tests running in the decoy's folder.
    QDir::setCurrent(before);
    QCOMPARE(shownDate(missing), QString());

    // A folder of that name is no data file either.
    QDir().mkpath(QDir(tmpDir).filePath(QStringLiteral("folder.dat")));
    // A folder has a modification time too, so the empty text shows that the kind of the entry
    // counts, not just whether a time can be had.
    QCOMPARE(kumoroku::fileDateText(tmpPath(QStringLiteral("folder.dat"))), QString());
}

void Form2Test::dataDateEmptyForUnreadableFile()
{
    // Root reads every file: the check runs in a child that gives up root,
    // in a folder that user may enter.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // QTemporaryDir makes a folder that its owner alone may enter, so the others' rights are added
    // here for the child's new user.
    QVERIFY(QFile::setPermissions(dir.path(),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const std::filesystem::path readable
        = QDir(dir.path()).filePath(QStringLiteral("readable.dat")).toStdString();
    const std::filesystem::path locked
        = QDir(dir.path()).filePath(QStringLiteral("locked.dat")).toStdString();
    // Both dates are written before the rights are taken away, since the locked file could not be
    // opened for writing afterwards.
    writeDataFile(readable, QDate(2026, 1, 2));
    writeDataFile(locked, QDate(2026, 1, 2));
    QVERIFY(QFile::setPermissions(QString::fromStdString(readable.string()),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    QVERIFY(
        QFile::setPermissions(QString::fromStdString(locked.string()), QFileDevice::Permissions()));

    // The child reports through its exit code alone. It leaves with _exit(), because a normal exit
    // could run clean-up and write test output that belong to the parent.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group goes first, as a process that has given up root may no longer change it.
        // Without root at the start nothing is dropped; the locked file then has no read right
        // even for its owner, and the check still holds.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(100);
        // The readable file shows the child reaches the folder at all.
        if (kumoroku::fileDateText(readable).isEmpty())
            ::_exit(101);
        ::_exit(kumoroku::fileDateText(locked).isEmpty() ? 0 : 102);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    // WEXITSTATUS means something only after a normal exit, so a child ended by a signal has to
    // fail here first.
    QVERIFY(WIFEXITED(status));
    // 100: could not drop root; 101: folder out of reach; 102: date shown.
    QCOMPARE(WEXITSTATUS(status), 0);
}

// Rewrites one path with a new time between two dialogs. The content stays the same, so a date
// kept from the first dialog would be caught by the second comparison.
void Form2Test::dataDateReadAgainForEveryDialog()
{
    QLocale::setDefault(QLocale(QStringLiteral("ja_JP")));
    const auto file = tmpPath(QStringLiteral("replaced.dat"));
    writeDataFile(file, QDate(2025, 3, 9));
    {
        const Form2 first(file);
        QCOMPARE(shownDate(first), QStringLiteral("2025/03/09"));
    }
    writeDataFile(file, QDate(2026, 11, 30));
    const Form2 second(file);
    QCOMPARE(shownDate(second), QStringLiteral("2026/11/30"));
}

void Form2Test::links_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QUrl>("target");
    QTest::addColumn<QString>("toolTip");
    // An empty tool tip in a row means that the link must have none.
    QTest::newRow("Url1") << "Url1" << QUrl(kumoroku::about::homePageUrl) << QString();
    QTest::newRow("Mail") << "Mail" << QUrl(QStringLiteral("mailto:aoba@kumoroku.example"))
                          << QString();
    QTest::newRow("Url2") << "Url2" << QUrl(kumoroku::about::downloadUrl)
                          << QStringLiteral(
                                 "ここをｸﾘｯｸするとﾌﾟﾛﾊﾞｲﾞﾀｰの最新ﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞできます。");
}

void Form2Test::links()
{
    QFETCH(QString, name);
    QFETCH(QUrl, target);
    QFETCH(QString, toolTip);
    Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* link = dialog.findChild<QLabel*>(name);
    QVERIFY(link != nullptr);

    QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    QVERIFY(link->font().underline());
    // family() gives the name that was asked for, not the substitute used for drawing, so this
    // holds on machines without the original font.
    QCOMPARE(link->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(link->toolTip(), toolTip);

    QTest::mouseClick(link, Qt::LeftButton);
    // Compares the whole list, so a click that opened the address twice fails as well. No waiting
    // is needed: the handler runs within the click.
    QCOMPARE(m_opened, QList<QUrl> { target });
    // A release outside the link, a right click: no open.
    QTest::mouseClick(link, Qt::RightButton);
    QCOMPARE(m_opened.size(), 1);
    QVERIFY(dialog.isVisible());
}

void Form2Test::linkPointer()
{
    const Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    for (const char* name : { "Url1", "Mail", "Url2" }) {
        const QCursor cursor = dialog.findChild<QLabel*>(QString::fromLatin1(name))->cursor();
        QCOMPARE(cursor.shape(), Qt::BitmapCursor);
        QCOMPARE(cursor.hotSpot(), QPoint(13, 9));
        // A QBitmap turns into an image with set bits black and clear bits white. A bit set in
        // both bitmap and mask draws black, set in the mask alone white, and clear in both
        // nothing.
        const QImage ink = cursor.bitmap().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shape = cursor.mask().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(ink.size(), QSize(32, 32));
        QCOMPARE(shape.size(), QSize(32, 32));
        const auto set
            = [](const QImage& image, int x, int y) { return image.pixel(x, y) == qRgb(0, 0, 0); };
        // The hot spot is the black tip of the finger: nothing above it.
        QVERIFY(set(shape, 13, 9) && set(ink, 13, 9));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 32; ++x)
                QVERIFY2(!set(shape, x, y), qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        // Black outline round white fill, both within the shape.
        int black = 0;
        int white = 0;
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // Ink outside the mask has no defined look on every platform, so there must be
                // none.
                if (!set(shape, x, y))
                    QVERIFY(!set(ink, x, y));
                else if (set(ink, x, y))
                    ++black;
                else
                    ++white;
            }
        }
        QVERIFY(set(shape, 13, 10) && !set(ink, 13, 10));
        // Rough lower limits out of 1024 pixels: small changes to the drawing pass, an empty or
        // one-coloured shape does not.
        QVERIFY2(
            black > 40 && white > 100, qPrintable(QStringLiteral("%1/%2").arg(black).arg(white)));
    }
}

// Changes the label after the dialog is built and expects the new address to open, so the target
// has to be read from the label at the click, not kept from the start.
void Form2Test::url1OpensTheTextItShows()
{
    Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    auto* url1 = dialog.findChild<QLabel*>(QStringLiteral("Url1"));
    QCOMPARE(url1->text(), kumoroku::about::homePageUrl);
    url1->setText(QStringLiteral("http://mirror.kumoroku.example/top.html"));
    QTest::mouseClick(url1, Qt::LeftButton);
    QCOMPARE(
        m_opened, QList<QUrl> { QUrl(QStringLiteral("http://mirror.kumoroku.example/top.html")) });
}

void Form2Test::onlyOkCloses()
{
    Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    dialog.show();
    // As exec() does it: on a bare display nothing else would.
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("Command1"));
    auto* date = dialog.findChild<QLineEdit*>(QStringLiteral("DataDate"));
    QCOMPARE(QApplication::focusWidget(), ok);

    // Tab goes back and forth between OK and the date alone.
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), date);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ok);
    QTest::keyClick(&dialog, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), date);

    // Set up before the attempts to close, so that a finished signal from any of them is counted
    // even if the dialog is still visible.
    QSignalSpy finished(&dialog, &QDialog::finished);
    QTest::keyClick(date, Qt::Key_Return);
    QVERIFY2(dialog.isVisible(), "Return in the date field");
    QTest::keyClick(date, Qt::Key_Enter);
    QVERIFY2(dialog.isVisible(), "Enter in the date field");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY2(dialog.isVisible(), "Esc");
    dialog.reject();
    QVERIFY2(dialog.isVisible(), "reject");
    // close() returns false when the window refused the close event, so both the answer and the
    // window are checked.
    QVERIFY2(!dialog.close() && dialog.isVisible(), "close event");
    QCOMPARE(finished.count(), 0);

    // The third Tab left the focus on the date field, so OK needs it back before Return can press
    // it.
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void Form2Test::okEndsModalRun()
{
    Form2 dialog(tmpPath(QStringLiteral("none.dat")));
    // A timer of 0 ms fires once exec() runs its event loop, which is the only chance to click, as
    // exec() does not return until the dialog is finished.
    QTimer::singleShot(0, &dialog,
        [&dialog] { dialog.findChild<QPushButton*>(QStringLiteral("Command1"))->click(); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
}

QTEST_MAIN(Form2Test)
#include "tst_form2.moc"
