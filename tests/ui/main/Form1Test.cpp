/*
 * Drives the real search window through Qt Test, with simulated mouse and keyboard input, and
 * checks what a user would see: layout, focus, locking, searching, sorting, help and opening
 * addresses. A new window is built before each test and each data row, and destroyed after it, so
 * tests share nothing through the window. The helper functions at the top list the controls by
 * role and read colours and positions, and the tests loop over those lists. Tests that depend on
 * focus or keys first make the window active, because focus and shortcuts are only dependable
 * there.
 */
#include "ui/main/Form1.h"

#include "TestData.h"
#include "UrlCatcher.h"
#include "platform/qt/HelpLauncher.h"
#include "platform/qt/QtText.h"
#include "search/SearchStatus.h"
#include "search/SearchTexts.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>

using namespace kumoroku;
using kumoroku::testing::makeRow;

namespace {

// The text is read up to its terminating zero, so pass only literals or other zero-terminated
// arrays.
QString u(const char16_t* text)
{
    return QString::fromUtf16(text);
}

// Kept as a constant because the label and its field must both show exactly this text;
// labelsTooltipsAndAccessKeys compares each of them with it.
constexpr char16_t kEstimateTip[]
    = u"月に接続する時間を入力すると、一覧に月額の目安と電話代込みの額を表示します。"
      u"1.5 (1時間30分) のように小数でも入力できます。空白なら表示しません。";

// The call charge's controls on the hours page, in their focus order.
QList<QWidget*> callControls(const Form1& w)
{
    // The order matters: focusOrder and focusStops append this list after FormEstimate and compare
    // it with the real chain. A control added to the group belongs here at its place in the Tab
    // order, and then also takes part in the lock test.
    const CriteriaPages& c = *w.TabRTF();
    return { c.FormNightHours(), c.FormCallYen(), c.FormCallMinutes(), c.FormNationwideYen(),
        c.FormNationwideMinutes(), c.FormNightService(), c.FormNightFee() };
}

constexpr char16_t kLocalTip[] = u"アクセスポイントが市外局番の地域にあるときの通話料金です。"
                                 u"「円」と「分」で入力します (10円/3分)。";
constexpr char16_t kNationwideTip[] = u"全国一律料金のアクセスポイントにかけるときの通話料金です。"
                                      u"「円」と「分」で入力します (10円/3分)。";
constexpr char16_t kNightTip[] = u"月の利用時間のうち、夜間 (23時から8時) に接続する時間です。"
                                 u"月の利用時間より長くはできません。";
constexpr char16_t kServiceTip[] = u"市内の番号の夜間の通話が定額になるサービスです。"
                                   u"夜間の時間は月額料金だけになります。";

// Every criteria control of the window.
QList<QWidget*> criteriaControls(const Form1& w)
{
    // These are the controls that LockCriteria must disable and UnlockCriteria must enable again.
    // Command3 counts as one of them, since it would change the criteria, while Command1, Command2
    // and the tabs are left out because they stay usable during the lock.
    QList<QWidget*> list { w.FormFirst(), w.FormHome(), w.FormHour(), w.FormMoney1(),
        w.FormMoney2(), w.Place1(), w.FormKotei(), w.FormJuko(), w.FormJuryo(), w.FormShiharai(),
        w.Piafs(), w.Command3(), w.FormEstimate() };
    list += callControls(w);
    for (int i = 0; i < 7; ++i)
        list.append(w.Modem(i));
    for (int i = 0; i < 3; ++i)
        list << w.FormPlace2(i) << w.FormCgi(i);
    return list;
}

QList<QLineEdit*> textFields(const Form1& w)
{
    QList<QLineEdit*> fields { w.FormFirst(), w.FormHome(), w.FormHour(), w.FormMoney1(),
        w.FormMoney2(), w.Place1(), w.FormEstimate() };
    // Of the call charge's controls only the line edits are taken; the cast gives null for the
    // others, which have no text to check.
    for (QWidget* control : callControls(w)) {
        if (auto* field = qobject_cast<QLineEdit*>(control))
            fields.append(field);
    }
    return fields;
}

// Greyed means two colours at once: the window colour as background and the disabled colour for
// the text. The lookups on the field name no colour group, so they use the group that fits the
// widget's present state, while the system side names its groups outright.
bool looksGreyed(const QLineEdit* field)
{
    const QPalette system = QApplication::palette();
    return field->palette().color(QPalette::Base)
        == system.color(QPalette::Active, QPalette::Window)
        && field->palette().color(QPalette::Text)
        == system.color(QPalette::Disabled, QPalette::Text);
}

// This is not simply the opposite of looksGreyed. Where the system colours differ, a field with
// only its background or only its text changed fails both checks, so a half-restored field is
// caught.
bool looksNormal(const QLineEdit* field)
{
    const QPalette system = QApplication::palette();
    return field->palette().color(QPalette::Base) == system.color(QPalette::Active, QPalette::Base)
        && field->palette().color(QPalette::Text) == system.color(QPalette::Active, QPalette::Text);
}

// The page a control lies on, or -1.
int pageOf(const Form1& w, const QWidget* control)
{
    // isAncestorOf looks through all levels, so a button inside a frame on the page is found too.
    // The window's push buttons, the tab bar and the list lie on no page and give -1, which
    // callers test before turning pages.
    for (int page = 0; page < w.TabRTF()->count(); ++page) {
        if (w.FraTab(page)->isAncestorOf(control))
            return page;
    }
    return -1;
}

// Brings a control's page to the front and gives it the focus, as a user
// clicking the tab and then the control would.
void focusOn(Form1& w, QWidget* control)
{
    // The page must come first: a control on a hidden page cannot take the focus at once, and the
    // key presses that follow would go elsewhere.
    if (const int page = pageOf(w, control); page >= 0)
        w.TabRTF()->setCurrentIndex(page);
    control->setFocus(Qt::MouseFocusReason);
}

// The design's focus order, of which only the selected button of an option
// group, the enabled controls and the shown list are stops.
QList<QWidget*> focusStops(const Form1& w)
{
    // The result depends on the state at the moment of the call, so select options and show or
    // hide the list before asking. With the start values the unselected FormPlace2 and FormCgi
    // buttons drop out, and so does the hidden list; with FormPlace2(2) selected the disabled
    // Place1 drops out as well.
    QList<QWidget*> order { w.Place1(), w.FormPlace2(0), w.FormMoney1(), w.FormMoney2(),
        w.FormFirst(), w.FormHour(), w.FormKotei(), w.FormJuko(), w.FormJuryo(), w.Modem(0),
        w.Modem(1), w.Modem(2), w.Modem(3), w.Modem(4), w.Modem(5), w.Modem(6), w.FormHome(),
        w.FormCgi(0), w.Command1(), w.Command3(), w.Command2(), w.TabRTF()->tabBar(), w.ListView1(),
        w.FormCgi(1), w.FormPlace2(1), w.FormPlace2(2), w.FormCgi(2), w.Piafs(), w.FormShiharai(),
        w.FormEstimate() };
    QList<QWidget*> stops;
    order += callControls(w);
    for (QWidget* widget : order) {
        const auto* option = qobject_cast<QRadioButton*>(widget);
        // A null option means the widget is no radio button, so check boxes stay in whether ticked
        // or not. The list is asked for its own hidden flag, as it is the one stop here that is
        // shown and hidden as a whole.
        if (widget->isEnabled() && (option == nullptr || option->isChecked())
            && (widget != w.ListView1() || !w.ListView1()->isHidden()))
            stops.append(widget);
    }
    return stops;
}

// Takes the logical column, not its place on screen. sectionViewportPosition gives the left edge
// after dragging and scrolling, and half the section's size leads to the middle, clear of the
// resize handles at the edges. The point is in the coordinates of the header's viewport, so clicks
// must be sent there.
QPoint headerPoint(const QHeaderView* header, int logical)
{
    return { header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
        header->height() / 2 };
}

} // namespace

// Qt Test finds the tests through the meta-object, which is why they are private slots and the
// class carries Q_OBJECT. They run in the order they are declared, and a slot whose name ends in
// _data fills the table for the test of the same name.
class Form1Test final : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first window is built. The font has to be known by then: startUpState
    // compares font families, and the widths checked in controlPlaces and
    // labelsTooltipsAndAccessKeys depend on the measured text.
    void initTestCase() { registerJapaneseUiFont(); }

    // Runs before every test and every data row. If the check at the end fails, Qt Test skips the
    // test itself.
    void init()
    {
        // Reset before the window is built, so a search of the test before cannot leave its state
        // behind. The window works on this same object: searchThroughTheButton reads SearchBusy
        // from it while the search runs.
        m_status = SearchStatus {};
        const auto folder = kumoroku::testing::scratchFolder("form1");
        m_window
            = std::make_unique<Form1>(m_status, folder / "kumoroku.dat", folder / "kensaku.tmp");
        m_window->show();
        // Showing a window only asks the platform for it. Waiting for the exposure makes sure that
        // visibility, geometry and mouse positions are real before a test uses them.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Runs after failed tests too. The window goes first, while the launcher it may use is still
    // in place; then the launcher is emptied, because the one set by f1HelpTopics refers to lists
    // that ended with that test.
    void cleanup()
    {
        m_window.reset();
        setHelpLauncherForTesting({});
    }

    void startUpState()
    {
        Form1& w = *m_window;
        QCOMPARE(w.windowTitle(), u(u"クモロク for Windows"));
        QVERIFY(!w.windowIcon().isNull());
        // The outer sizes are in twips, the unit of the design, and not in pixels; the twips
        // function used in other tests makes the conversion.
        QCOMPARE(w.outerWidth(), 8220);
        QCOMPARE(w.outerHeight(), 3000);
        QCOMPARE(w.TabRTF()->count(), 5); // the design's four and the hours page
        QCOMPARE(w.TabRTF()->currentIndex(), 0);
        QCOMPARE(w.TabRTF()->currentWidget(), w.FraTab(0));
        // The window's own focusWidget is asked, not the application's. It names the child that
        // would have the focus, so the check holds even when the window is not the active one.
        QCOMPARE(w.focusWidget(), w.Place1());
        const QStringList tabs { u(u"地域"), u(u"料金"), u(u"速度"), u(u"ホームページ"),
            u(u"目安") };
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(w.TabRTF()->tabText(i), tabs[i]);
            QCOMPARE(w.FraTab(i)->frameShape(), QFrame::NoFrame);
        }
        for (QLineEdit* field : textFields(w)) {
            QVERIFY2(field->text().isEmpty(), qPrintable(field->objectName()));
            QVERIFY(field->isEnabled());
            QCOMPARE(field->maxLength(), 32767); // no limit of our own
        }
        for (int i = 0; i < 7; ++i)
            QVERIFY(w.Modem(i)->isChecked());
        QVERIFY(
            w.FormKotei()->isChecked() && w.FormJuko()->isChecked() && w.FormJuryo()->isChecked());
        QVERIFY(w.FormPlace2(0)->isChecked() && w.FormCgi(0)->isChecked());
        QVERIFY(!w.Piafs()->isChecked() && !w.FormShiharai()->isChecked());
        // Both the list and the status bar start hidden, yet the status text is already set and
        // counts zero results.
        QVERIFY(!w.ListView1()->isVisible());
        QVERIFY(!w.StatusBar1()->isVisible());
        QCOMPARE(w.statusText(), u(u"0社のプロバイダーが見つかりました"));
        // Command1 has two roles that change places: default button while idle, cancel button
        // while a search runs. searchThroughTheButton follows the change and back.
        QVERIFY(w.isDefaultButton() && !w.isCancelButton());
        QCOMPARE(w.tabHelpTopic(), 0);
        QCOMPARE(w.LastSortColumn(), 0);
        QVERIFY(w.WorkFilePath().filename() == "kensaku.tmp");
        QVERIFY(w.helpFile().endsWith(QStringLiteral("/kumoroku.hlp")));

        // The progress bar lives on the hidden progress dialog.
        QVERIFY(w.form3() != nullptr && !w.form3()->isVisible());
        QCOMPARE(w.progressBar().Max(), 1750);
        QVERIFY(!w.progressBar().ValueShow());
        QCOMPARE(w.progressBar().Unit(), QStringLiteral("0%"));

        QCOMPARE(w.ListView1()->exStyle(), 32 | 8 | 16 | 64);
        QCOMPARE(w.ListView1()->font().family(), u(kUiFontFamily));
        QCOMPARE(w.ListView1()->font().pointSize(), 9);
        QCOMPARE(w.font().family(), u(kUiFontFamily));

        QCOMPARE(w.mnuHelp()->title(), u(u"ヘルプ(&H)"));
        // Comparing the whole list also fixes the order and shows that the menu holds nothing
        // more; a separator would count as an action of its own.
        QCOMPARE(w.mnuHelp()->actions(), (QList<QAction*> { w.mnuHelpHelp(), w.mnuHelpVer() }));
        QCOMPARE(w.mnuHelpHelp()->text(), u(u"ヘルプの表示(&H)"));
        QCOMPARE(w.mnuHelpVer()->text(), u(u"バージョン情報(&A)..."));
        QVERIFY(w.mnuHelpHelp()->shortcut().isEmpty() && w.mnuHelpVer()->shortcut().isEmpty());
    }

    // Each row holds an object's name, its caption and its place in twips relative to its parent.
    // FormKotei at 120, 240 is therefore measured from the corner of Frame4, not from the page. An
    // empty caption marks a widget that is neither a button nor a frame, whose text is not
    // compared.
    void controlPlaces_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("twipsRect");
        // The name serves twice, as the row's tag in the test output and as the object name that
        // controlPlaces looks up, so a renamed object fails under the name it had.
        const auto row = [](const char* name, const char16_t* text, int x, int y, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf16(text)
                                << QRect(x, y, w, h);
        };
        row("TabRTF", u"", 120, 30, 6135, 2175);
        row("Command1", u"検索開始(&I)", 6480, 720, 1455, 375);
        row("Command3", u"新しい条件(&W)", 6480, 1200, 1455, 375);
        row("Command2", u"終了(&X)", 6480, 1680, 1455, 375);
        row("Place1", u"", 1920, 200, 1215, 270);
        row("Frame1", u"全国一律通話料金のアクセスポイント", 480, 600, 3855, 1040);
        row("FormPlace2(0)", u"気にしない(&N)", 360, 240, 1455, 195);
        row("FormPlace2(1)", u"含める(&W)", 360, 487, 1215, 180);
        row("FormPlace2(2)", u"のみ検索(&O)", 360, 720, 1335, 255);
        row("FormMoney1", u"", 1920, 200, 1215, 270);
        row("FormMoney2", u"", 3960, 200, 1095, 270);
        row("FormFirst", u"", 1920, 580, 1215, 270);
        row("FormHour", u"", 1920, 960, 855, 270);
        row("Frame4", u"料金体系", 3960, 600, 1575, 1060);
        row("FormKotei", u"固定制", 120, 240, 1095, 180);
        row("FormJuko", u"従量固定制", 120, 480, 1215, 180);
        row("FormJuryo", u"従量制", 120, 720, 1215, 180);
        row("FormShiharai", u"年払いの料金体系は非表示", 240, 1400, 2535, 180);
        row("Frame2", u"アナログ", 480, 240, 1695, 1010);
        row("Modem(0)", u"28800bps", 120, 200, 1455, 255);
        row("Modem(1)", u"33600bps", 120, 497, 1335, 180);
        row("Modem(2)", u"56000bps", 120, 720, 1455, 255);
        row("Frame3", u"ISDN", 3000, 240, 2655, 855);
        row("Modem(3)", u"38.4Kbps", 120, 240, 1095, 255);
        row("Modem(4)", u"57.6Kbps", 120, 480, 975, 180);
        row("Modem(5)", u"64Kbps", 1320, 240, 975, 180);
        row("Modem(6)", u"128Kbps", 1320, 480, 1215, 180);
        row("Piafs", u"PIAFSのアクセスポイントがある", 3120, 1200, 2775, 255);
        row("FormHome", u"", 3000, 240, 1455, 270);
        row("Frame5", u"自作のCGIプログラム", 480, 600, 2535, 975);
        row("FormCgi(0)", u"両方(&D)", 240, 240, 1095, 180);
        row("FormCgi(1)", u"可能(&O)", 240, 480, 1215, 180);
        row("FormCgi(2)", u"不可能(&F)", 240, 720, 1695, 180);
    }

    void controlPlaces()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QRect, twipsRect);
        auto* widget = m_window->findChild<QWidget*>(name);
        QVERIFY(widget != nullptr);
        // The four numbers are converted one by one, so the size is the converted width and height
        // and not the distance between two converted edges.
        const QRect design(twips(twipsRect.x()), twips(twipsRect.y()), twips(twipsRect.width()),
            twips(twipsRect.height()));
        if (qobject_cast<QCheckBox*>(widget) != nullptr
            || qobject_cast<QRadioButton*>(widget) != nullptr) {
            // Never below the design size, and large enough for the whole
            // square and text; grown to the right and evenly up and down.
            const QRect at = widget->geometry();
            const QSize needed = widget->sizeHint();
            QCOMPARE(at.x(), design.x());
            QVERIFY2(at.width() >= design.width() && at.width() >= needed.width(),
                qPrintable(QStringLiteral("width %1").arg(at.width())));
            QVERIFY2(at.height() >= design.height() && at.height() >= needed.height(),
                qPrintable(QStringLiteral("height %1").arg(at.height())));
            // Twice the top plus the height is twice the middle, which avoids halves. One pixel is
            // allowed because an odd growth cannot be shared evenly: a design of top 10 and height
            // 13 gives 33; grown to height 18 it can start at 7 or 8, giving 32 or 34.
            QVERIFY(std::abs(2 * at.y() + at.height() - 2 * design.y() - design.height()) <= 1);
        } else {
            QCOMPARE(widget->geometry(), design);
        }
        // QAbstractButton covers push buttons, check boxes and option buttons alike. The captions
        // are compared with their ampersands, so the access keys are checked along with the words.
        if (auto* button = qobject_cast<QAbstractButton*>(widget))
            QCOMPARE(button->text(), text);
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            QCOMPARE(box->title(), text);
    }

    // A frame's border line runs through the middle of its title, and its
    // first control lies below the line.
    void framesDrawTitleOnBorder()
    {
        Form1& w = *m_window;
        for (const char* name : { "Frame1", "Frame2", "Frame3", "Frame4", "Frame5" }) {
            auto* frame = w.findChild<QGroupBox*>(QString::fromLatin1(name));
            QVERIFY2(frame != nullptr, name);
            // The frame's page is brought to the front first, so that the picture is taken of a
            // frame that is shown and laid out.
            if (const int page = pageOf(w, frame); page >= 0)
                w.TabRTF()->setCurrentIndex(page);
            const QImage image = frame->grab().toImage();
            // Down the right-hand edge, clear of the title: the first pixel
            // unlike the page's background is the top border line.
            const int x = image.width() - 3;
            // The pixel in the top row serves as the background colour. That works because the
            // border is expected lower down, at half the title's height, and the search therefore
            // begins at row 1.
            const QColor background = image.pixelColor(x, 0);
            int line = -1;
            for (int y = 1; y < image.height() && line < 0; ++y) {
                const QColor c = image.pixelColor(x, y);
                // The difference in lightness is taken without its sign, so a border darker or
                // lighter than the page is found; up to 12 steps are passed over as shading. If
                // nothing stands out, line stays -1 and the check below fails.
                if (std::abs(c.lightness() - background.lightness()) > 12)
                    line = y;
            }
            const int titleHeight = frame->fontMetrics().height();
            QVERIFY2(line > 0 && line < titleHeight,
                qPrintable(QStringLiteral("%1: line at %2, title %3 high")
                               .arg(QString::fromLatin1(name))
                               .arg(line)
                               .arg(titleHeight)));
            // Starts at the frame's full height, so the first child already lowers it and the
            // result is the top of the highest child.
            int firstTop = frame->height();
            for (const auto* child : frame->findChildren<QWidget*>())
                firstTop = std::min(firstTop, child->y());
            QVERIFY2(firstTop > line, name);
        }
    }

    // Checks three things in turn: the listed widgets have exactly these tips and no other widget
    // has one, the labels show their text whole and point at their fields, and two of the access
    // keys really move the focus.
    void labelsTooltipsAndAccessKeys()
    {
        Form1& w = *m_window;
        struct Tip
        {
            const char* name;
            const char16_t* tip;
        };
        // The texts are compared character by character, half-width kana included, so changing the
        // spelling or width of a character in the window means changing it here too.
        const QList<Tip> tips {
            { "Label1", u"空白にすると日本全地域から検索します。" },
            { "Frame1",
                u"0070,0088などを利用した全国一律の通話料金のAPのあるﾌﾟﾛﾊﾞｲﾀﾞｰを検索します。" },
            { "Label4", u"固定制，従量固定制での月あたりに換算した料金を指定します。" },
            { "Label2",
                u"入会金を指定します。割引を行っている所が多いため指定しないことをお勧めします。" },
            { "Label7", u"従量固定制での基本料金に含まれる時間を指定します。" },
            { "Frame4", u"料金体系を指定します。" },
            { "Frame2", u"ﾌﾟﾛﾊﾞｲﾀﾞｰのモデムの最高速度をしています。" },
            { "Frame3", u"ﾌﾟﾛﾊｲﾀﾞｰの最高対応速度を指定します。" },
            { "Piafs", u"PIAFSに対応したAPがある料金体系のみを表示します。" },
            { "Label9", u"基本料金に含まれるﾎｰﾑﾍﾟｰｼﾞ容量を指定します。" },
            { "Frame5", u"自作のCGIﾌﾟﾛｸﾞﾗﾑが使用できるかどうかを指定します。" },
            { "Label13", kEstimateTip },
            { "FormEstimate", kEstimateTip },
            { "Label15", kLocalTip },
            { "FormCallYen", kLocalTip },
            { "FormCallMinutes", kLocalTip },
            { "Label18", kNationwideTip },
            { "FormNationwideYen", kNationwideTip },
            { "FormNationwideMinutes", kNationwideTip },
            { "Label21", kNightTip },
            { "FormNightHours", kNightTip },
            { "FormNightService", kServiceTip },
            { "Label23", kServiceTip },
            { "FormNightFee", kServiceTip },
        };
        QSet<QWidget*> tipped;
        for (const Tip& tip : tips) {
            auto* widget = w.findChild<QWidget*>(QString::fromLatin1(tip.name));
            QVERIFY2(widget != nullptr, tip.name);
            QCOMPARE(widget->toolTip(), u(tip.tip));
            tipped.insert(widget);
        }
        // The search goes through all levels and includes children that Qt makes for itself. Those
        // have no object name, so a failure with an empty message points at one of them.
        for (QWidget* widget : w.findChildren<QWidget*>()) {
            if (!tipped.contains(widget))
                QVERIFY2(widget->toolTip().isEmpty(), qPrintable(widget->objectName()));
        }

        // Every label shows its text whole, and an access key moves to its field.
        struct Buddy
        {
            const char* label;
            const char16_t* text;
            QWidget* field;
        };
        // The ampersand stays in the label's text and marks the key. The buddy is the field that
        // receives the focus when the key is pressed, so text and buddy must be right together.
        const QList<Buddy> buddies {
            { "Label1", u"市外局番(&P):", w.Place1() },
            { "Label4", u"月あたりの料金(&M):", w.FormMoney1() },
            { "Label2", u"入会金(&F):", w.FormFirst() },
            { "Label7", u"基本時間(&H):", w.FormHour() },
            { "Label9", u"無料のホームページ容量(&H)", w.FormHome() },
            { "Label13", u"月の利用時間(&U):", w.FormEstimate() },
            { "Label15", u"市内の通話料(&L):", w.TabRTF()->FormCallYen() },
            { "Label18", u"全国一律の通話料(&Z):", w.TabRTF()->FormNationwideYen() },
            { "Label21", u"うち夜間(&Y):", w.TabRTF()->FormNightHours() },
            { "Label23", u"月額(&G):", w.TabRTF()->FormNightFee() },
        };
        for (const Buddy& buddy : buddies) {
            auto* label = w.findChild<QLabel*>(QString::fromLatin1(buddy.label));
            QCOMPARE(label->text(), u(buddy.text));
            QCOMPARE(label->buddy(), buddy.field);
            QVERIFY(label->width() >= label->sizeHint().width());
        }
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The focus starts on Place1, so it is moved away first; otherwise the check would pass
        // even if Alt+P did nothing.
        w.Command1()->setFocus();
        QTest::keyClick(&w, Qt::Key_P, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.Place1());
        // As every label's, the hours label's key works while its page is in front.
        w.TabRTF()->setCurrentIndex(4);
        w.Command1()->setFocus();
        QTest::keyClick(&w, Qt::Key_U, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), w.FormEstimate());
    }

    void focusOrder()
    {
        Form1& w = *m_window;
        // Unlike focusStops this is the complete chain, with unselected options and the hidden
        // list, since the order of the chain does not depend on what can take the focus at the
        // moment.
        QList<QWidget*> expected { w.Place1(), w.FormPlace2(0), w.FormMoney1(), w.FormMoney2(),
            w.FormFirst(), w.FormHour(), w.FormKotei(), w.FormJuko(), w.FormJuryo(), w.Modem(0),
            w.Modem(1), w.Modem(2), w.Modem(3), w.Modem(4), w.Modem(5), w.Modem(6), w.FormHome(),
            w.FormCgi(0), w.Command1(), w.Command3(), w.Command2(), w.TabRTF()->tabBar(),
            w.ListView1(), w.FormCgi(1), w.FormPlace2(1), w.FormPlace2(2), w.FormCgi(2), w.Piafs(),
            w.FormShiharai(), w.FormEstimate() };
        expected += callControls(w);
        QList<QWidget*> chain;
        QWidget* next = w.Place1();
        // The focus chain is a ring through all widgets of the window, including helpers and
        // frames, so only the expected ones are kept. The loop tests at its end because it starts
        // and stops at the same widget, Place1; a control missing from the ring makes the lists
        // differ.
        do {
            if (expected.contains(next))
                chain.append(next);
            next = next->nextInFocusChain();
        } while (next != w.Place1());
        QCOMPARE(chain, expected);
    }

    // Tab runs through every page in the design's order, bringing each
    // control's page to the front; Shift+Tab runs it backwards. Only the
    // selected button of an option group is a stop.
    void tabVisitsEveryPage_data()
    {
        QTest::addColumn<int>("place2");
        QTest::addColumn<int>("cgi");
        QTest::newRow("start values") << 0 << 0;
        QTest::newRow("other options selected") << 1 << 2;
        QTest::newRow("area code greyed") << 2 << 1;
    }

    void tabVisitsEveryPage()
    {
        QFETCH(int, place2);
        QFETCH(int, cgi);
        Form1& w = *m_window;
        w.FormPlace2(place2)->click();
        w.FormCgi(cgi)->click();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Asked only after the two clicks, because they decide which option buttons are stops and
        // whether Place1 is enabled.
        const QList<QWidget*> stops = focusStops(w);
        for (const bool forward : { true, false }) {
            w.TabRTF()->setCurrentIndex(0);
            // Both runs start at Command1, which lies on no page, so it can take the focus
            // whichever page is in front.
            w.Command1()->setFocus(Qt::OtherFocusReason);
            QList<QWidget*> visited;
            for (int i = 0; i < stops.size(); ++i) {
                // The key goes to the widget that has the focus now, so each step builds on the
                // one before. QWidget treats Tab with Shift as a step backwards.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                    forward ? Qt::NoModifier : Qt::ShiftModifier);
                QWidget* now = QApplication::focusWidget();
                visited.append(now);
                if (const int page = pageOf(w, now); page >= 0)
                    QVERIFY2(w.TabRTF()->currentIndex() == page && now->isVisible(),
                        qPrintable(now->objectName()));
            }
            QList<QWidget*> expected;
            const qsizetype start = stops.indexOf(w.Command1());
            // Builds the ring as seen from the start. With 5 stops and the start at 3, forward
            // gives 4, 0, 1, 2, 3 and backward 2, 1, 0, 4, 3. Adding the size keeps the sum from
            // going negative, as the step never goes below minus the size. The last stop is the
            // start again, so a whole round is checked.
            for (qsizetype i = 1; i <= stops.size(); ++i) {
                const qsizetype step = forward ? i : -i;
                expected.append(stops.at((start + step + stops.size()) % stops.size()));
            }
            QCOMPARE(visited, expected);
        }
    }

    // In twips the list gets the outer height less 2850 while the status bar is hidden, and less
    // 3200 while it is shown: 6000 gives 3150, 6495 gives 3295. Below 3000 or 3700 it keeps its
    // height. The outer heights are multiples of 15, the twips in a pixel at 96 dpi, so they can
    // be read back unchanged.
    void resizeRule_data()
    {
        QTest::addColumn<bool>("statusBarShown");
        QTest::addColumn<int>("outerHeight");
        QTest::addColumn<int>("listHeight"); // -1: unchanged
        QTest::newRow("hidden bar, 3000") << false << 3000 << twips(150);
        QTest::newRow("hidden bar, below 3000") << false << 2985 << -1;
        QTest::newRow("hidden bar, 6000") << false << 6000 << twips(3150);
        QTest::newRow("shown bar, 3705") << true << 3705 << twips(505);
        QTest::newRow("shown bar, below 3700") << true << 3690 << -1;
        QTest::newRow("shown bar, 6500") << true << 6495 << twips(3295);
    }

    void resizeRule()
    {
        QFETCH(bool, statusBarShown);
        QFETCH(int, outerHeight);
        QFETCH(int, listHeight);
        Form1& w = *m_window;
        // The bar is shown or hidden before the height is set, because the rule that applies
        // depends on it.
        w.StatusBar1()->setVisible(statusBarShown);
        // A height of 77 matches none of the expected results, so it shows whether the list was
        // resized or left alone. The first row sets the height the window has from the start, and
        // the list must still be laid out again.
        w.ListView1()->resize(w.ListView1()->width(), 77);
        w.setOuterHeight(outerHeight);
        QCOMPARE(w.outerHeight(), outerHeight);
        QCOMPARE(w.ListView1()->height(), listHeight < 0 ? 77 : listHeight);
        QCOMPARE(w.ListView1()->pos(), QPoint(0, twips(2250)));
        QCOMPARE(w.ListView1()->width(), twips(8220 - 100));
        // The width follows its own rule, without a lower limit in these cases: the outer width
        // less 100 twips, so 9000 gives 8900.
        w.setOuterWidth(9000);
        QCOMPARE(w.ListView1()->width(), twips(8900));
    }

    void resizeWhileMinimized()
    {
        Form1& w = *m_window;
        const QSize before = w.ListView1()->size();
        w.setWindowState(Qt::WindowMinimized);
        // Makes sure the platform really took the state; otherwise the comparison at the end would
        // test an ordinary resize.
        QVERIFY(w.isMinimized());
        w.setOuterWidth(9000);
        w.setOuterHeight(6000);
        QCOMPARE(w.ListView1()->size(), before);
    }

    void tabsKeepValues()
    {
        Form1& w = *m_window;
        // Where the focus goes is asked below: the window must be the active
        // one, which no window manager makes it on a bare display.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTabBar* bar = w.TabRTF()->tabBar();
        w.Place1()->setText(QStringLiteral("045"));
        const std::array<int, 4> topics { 15, 16, 17, 18 };
        // The start page is 0, so the round begins at 1 and each click is a real change. Page 0 is
        // reached again from page 3, and page 2 is visited twice. The help topic must follow every
        // time, 15 plus the page's number.
        for (int tab : { 1, 2, 3, 0, 2 }) {
            w.Place1()->setFocus();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
            QCOMPARE(w.TabRTF()->currentWidget(), w.FraTab(tab));
            for (int page = 0; page < 4; ++page)
                QCOMPARE(w.FraTab(page)->isVisible(), page == tab);
            QCOMPARE(w.tabHelpTopic(), topics.at(static_cast<std::size_t>(tab)));
            if (tab == 2)
                QVERIFY(w.TabRTF()->hasFocus() || bar->hasFocus());
            // The keys are sent straight to the field, whether or not it has the focus. Page 1
            // comes up once in the round, so the text ends as 3000 and is not typed twice.
            if (tab == 1)
                QTest::keyClicks(w.FormMoney1(), QStringLiteral("3000"));
        }
        QCOMPARE(w.Place1()->text(), QStringLiteral("045"));
        QCOMPARE(w.FormMoney1()->text(), QStringLiteral("3000"));
    }

    void nationwideOnlyGreysAreaCode()
    {
        Form1& w = *m_window;
        w.Place1()->setText(QStringLiteral("03"));
        QTest::mouseClick(w.FormPlace2(2), Qt::LeftButton);
        QVERIFY(!w.Place1()->isEnabled());
        QVERIFY(looksGreyed(w.Place1()));
        QCOMPARE(w.Place1()->text(), QStringLiteral("03"));
        // Option 2 is left once for option 0 and once for option 1, so both ways back are seen to
        // enable the field. The text must survive each change, as greying only puts the area code
        // out of use.
        for (int option : { 1, 2, 0 }) {
            QTest::mouseClick(w.FormPlace2(option), Qt::LeftButton);
            QCOMPARE(w.Place1()->isEnabled(), option != 2);
            QVERIFY(option == 2 ? looksGreyed(w.Place1()) : looksNormal(w.Place1()));
            QCOMPARE(w.Place1()->text(), QStringLiteral("03"));
        }
    }

    void resetRestoresStartValues()
    {
        Form1& w = *m_window;
        // Everything is first moved away from its start value, including things that the reset
        // must leave alone: the list and its row, the sorted column, the page in front and the
        // status text.
        w.ListView1()->show();
        w.listModel()->appendRow(makeRow({ u"ISP" }));
        w.ListView1_ColumnClick(3);
        w.TabRTF()->setCurrentIndex(2);
        for (QLineEdit* field : textFields(w))
            field->setText(QStringLiteral("12"));
        for (QCheckBox* box : { w.FormKotei(), w.FormJuko(), w.FormJuryo() })
            box->setChecked(false);
        for (int i = 0; i < 7; ++i)
            w.Modem(i)->setChecked(i % 2 == 0);
        w.Piafs()->setChecked(true);
        w.FormShiharai()->setChecked(true);
        w.FormCgi(2)->setChecked(true);
        QTest::mouseClick(w.FormPlace2(2), Qt::LeftButton);
        const QString status = w.statusText();

        QTest::mouseClick(w.Command3(), Qt::LeftButton);

        // A criteria object built without arguments holds the start values, so the ticks and
        // options are compared with it and not with values repeated here.
        const CriteriaControls start;
        const CriteriaControls now = w.criteriaControls();
        QVERIFY(now.Place1.empty() && now.FormMoney1.empty() && now.FormMoney2.empty()
            && now.FormFirst.empty() && now.FormHour.empty() && now.FormHome.empty()
            && now.EstimateHoursText.empty());
        QCOMPARE(now.FormKotei, start.FormKotei);
        QCOMPARE(now.FormJuko, start.FormJuko);
        QCOMPARE(now.FormJuryo, start.FormJuryo);
        QCOMPARE(now.FormShiharai, start.FormShiharai);
        QCOMPARE(now.Piafs, start.Piafs);
        QVERIFY(now.Modem == start.Modem);
        QVERIFY(now.FormPlace2 == start.FormPlace2);
        QVERIFY(now.FormCgi == start.FormCgi);
        QVERIFY(w.Place1()->isEnabled());
        QVERIFY(looksNormal(w.Place1()));
        // Untouched: the page in front, the tab topic, the list, its sort, the status.
        QCOMPARE(w.TabRTF()->currentIndex(), 2);
        QCOMPARE(w.tabHelpTopic(), 17);
        QCOMPARE(w.listModel()->rowCount(), 1);
        QCOMPARE(w.LastSortColumn(), 3);
        QCOMPARE(w.statusText(), status);
    }

    void lockAndUnlock()
    {
        Form1& w = *m_window;
        // Selecting option 2 disables Place1 before the lock, so the check after the unlock shows
        // that unlocking enables the area code by itself and does not bring back the state from
        // before.
        w.FormPlace2(2)->click();
        w.FormMoney1()->setText(QStringLiteral("1000"));
        const CriteriaControls before = w.criteriaControls();
        w.LockCriteria();
        for (QWidget* control : criteriaControls(w))
            QVERIFY2(!control->isEnabled(), qPrintable(control->objectName()));
        for (QLineEdit* field : textFields(w))
            QVERIFY2(looksGreyed(field), qPrintable(field->objectName()));
        // These stay usable because they are needed while a search runs: Command1 then stops it,
        // and the pages can still be looked through.
        for (QWidget* free :
            std::initializer_list<QWidget*> { w.TabRTF(), w.Command1(), w.Command2() })
            QVERIFY(free->isEnabled());
        QVERIFY(w.mnuHelp()->isEnabled());

        w.UnlockCriteria();
        for (QWidget* control : criteriaControls(w))
            QVERIFY2(control->isEnabled(), qPrintable(control->objectName()));
        for (QLineEdit* field : textFields(w))
            QVERIFY2(looksNormal(field), qPrintable(field->objectName()));
        // Values never change, and the area code stays usable with option 2 still selected.
        QVERIFY(w.FormPlace2(2)->isChecked());
        QVERIFY(w.criteriaControls().FormMoney1 == before.FormMoney1);
    }

    // Enter starts every search, not just the first: after a search started
    // from the keyboard, wherever the focus is then put but on the list.
    void enterStartsEverySearch_data()
    {
        // The values are object names for findChild. TabRTF is the exception, as the test puts the
        // focus on its tab bar instead of the tab widget.
        QTest::addColumn<QString>("focus"); // empty: where the first search left it
        QTest::newRow("where the search left it") << QString();
        QTest::newRow("text field") << QStringLiteral("FormMoney1");
        QTest::newRow("area-code field") << QStringLiteral("Place1");
        QTest::newRow("hours field") << QStringLiteral("FormEstimate");
        QTest::newRow("check box") << QStringLiteral("Modem(4)");
        QTest::newRow("option button") << QStringLiteral("FormCgi(0)");
        QTest::newRow("tab strip") << QStringLiteral("TabRTF");
        QTest::newRow("search button") << QStringLiteral("Command1");
    }

    void enterStartsEverySearch()
    {
        QFETCH(QString, focus);
        Form1& w = *m_window;
        using kumoroku::testing::Plan;
        // One plan belongs to area code 03 and one to 06, so each search finds exactly one row.
        // The name in that row then tells whether the second search really ran with the new code.
        kumoroku::testing::writeDataFile(w.dataFile(),
            { Plan { u"Tokyo", u"http://tokyo.example/", u"", u"03_" },
                Plan { u"Osaka", u"http://osaka.example/", u"", u"06_" } });
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks(w.Command1(), &QPushButton::clicked);
        w.Place1()->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(w.Place1(), QStringLiteral("03"));
        // The search runs inside this call, so the click count, the list and the status text are
        // final when it returns.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks.size(), 1);
        QCOMPARE(w.listModel()->rowCount(), 1);
        QCOMPARE(w.statusText(), toQString(finalStatusText(1)));
        // The lock moved the focus off the area-code field without turning
        // the pages.
        QCOMPARE(w.TabRTF()->currentIndex(), 0);

        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (!focus.isEmpty()) {
            QWidget* target = focus == QLatin1String("TabRTF") ? w.TabRTF()->tabBar()
                                                               : w.findChild<QWidget*>(focus);
            QVERIFY(target != nullptr);
            focusOn(w, target);
            QCOMPARE(QApplication::focusWidget(), target);
        }
        // The text is set directly, without typing, so the focus stays where the data row has put
        // it.
        w.Place1()->setText(QStringLiteral("06"));
        // Key_Enter with the keypad modifier is the other Enter key, distinct from the Key_Return
        // used for the first search; both must work.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(clicks.size(), 2);
        // Still one row and not two: a new search replaces the old results.
        QCOMPARE(w.listModel()->rowCount(), 1);
        QCOMPARE(w.listModel()->text(0, 0), QStringLiteral("Osaka"));
        QVERIFY(w.isDefaultButton());
    }

    // The main path through the real button: a click starts the search; while
    // it runs the button reads "中止(&S)", Enter starts nothing and Esc, the
    // cancel key, stops it; then the button and its roles come back.
    void searchThroughTheButton()
    {
        Form1& w = *m_window;
        // With 3000 plans the search is long enough to be caught in the middle.
        kumoroku::testing::writeDataFile(w.dataFile(), kumoroku::testing::distinctPlans(3000));
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks(w.Command1(), &QPushButton::clicked);
        bool checked = false;
        QTimer during;
        // The click below returns only after the search has ended, so the checks during the search
        // must come from a timer. With an interval of 0 it fires whenever the running search lets
        // events through.
        during.setInterval(0);
        connect(&during, &QTimer::timeout, [&] {
            // Waits until the search is busy and its progress has reached 300, so that some rows
            // are already listed, and then acts only once.
            if (checked || !m_status.SearchBusy || w.progressBar().Value() < 300)
                return;
            // Set before the keys are sent, because handling them can let the timer fire again. A
            // failed check in here leaves only this function, but the test still counts as failed.
            checked = true;
            QCOMPARE(w.Command1()->text(), u(u"中止(&S)"));
            QVERIFY(w.isCancelButton() && !w.isDefaultButton());
            QApplication::setActiveWindow(&w);
            // The spy hears the first click only once the search returns.
            QTest::keyClick(w.Command1(), Qt::Key_Return);
            QCOMPARE(clicks.size(), 0);
            QTest::keyClick(&w, Qt::Key_Escape);
        });
        during.start();
        QTest::mouseClick(w.Command1(), Qt::LeftButton);
        during.stop();
        QVERIFY(checked);
        QCOMPARE(clicks.size(), 2); // the click, then Esc
        const int listed = w.listModel()->rowCount();
        // Some rows but not all: this shows that Esc stopped the search midway and that the rows
        // found until then stay in the list.
        QVERIFY2(listed > 0 && listed < 3000, qPrintable(QString::number(listed)));
        QCOMPARE(w.statusText(), toQString(finalStatusText(listed)));
        QCOMPARE(w.Command1()->text(), u(u"検索開始(&I)"));
        QVERIFY(w.isDefaultButton() && !w.isCancelButton());
        QVERIFY(w.ListView1()->isVisible() && w.StatusBar1()->isVisible());
        QVERIFY(w.Place1()->isEnabled() && w.Command3()->isEnabled());
    }

    // A focused push button takes Enter itself, as on the platform the
    // design comes from; the list keeps Enter for its rows.
    void enterOnOtherButtonsAndList()
    {
        Form1& w = *m_window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks(w.Command1(), &QPushButton::clicked);
        w.Place1()->setText(QStringLiteral("03"));
        // Enter on Command3 must do what a click on it does, so the area code is emptied, while
        // the click count at the end shows that no search was started as well.
        w.Command3()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.Command3(), Qt::Key_Return);
        QVERIFY(w.Place1()->text().isEmpty());
        w.ListView1()->show();
        w.ListView1()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.ListView1(), Qt::Key_Return);
        QCOMPARE(clicks.size(), 0);
    }

    void enterPressesSearchOnlyWhileDefault()
    {
        Form1& w = *m_window;
        // An empty data file keeps the two searches trivial, since only the number of clicks
        // matters here.
        kumoroku::testing::writeDataFile(w.dataFile(), {});
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QSignalSpy clicks(w.Command1(), &QPushButton::clicked);
        w.TabRTF()->setCurrentIndex(1);
        w.FormMoney1()->setFocus();
        // While idle the button is the default and not the cancel button, so Esc must not press
        // it, and Return must.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(clicks.size(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(clicks.size(), 1);
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.TabRTF()->setCurrentIndex(2);
        w.Modem(3)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(clicks.size(), 2);
    }

    void f1HelpTopics()
    {
        Form1& w = *m_window;
        QList<int> asked;
        QStringList files;
        // Records the requests instead of starting a viewer. It refers to the two lists of this
        // test, so it must not outlive it; cleanup removes it.
        setHelpLauncherForTesting([&](const QString& file, int topic) {
            files.append(file);
            asked.append(topic);
        });
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        struct Case
        {
            int page;
            QWidget* control;
            int topic;
        };
        // Before any tab selection the buttons and the tab strip have no topic.
        w.Command1()->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        w.TabRTF()->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        QCOMPARE(asked, (QList<int> { 0, 0 }));
        asked.clear();
        // The topic is 15 plus the page's number, whichever control on the page has the focus, so
        // page 4 gives 19.
        const QList<Case> cases { { 0, w.Place1(), 15 }, { 0, w.FormPlace2(0), 15 },
            { 1, w.FormMoney1(), 16 }, { 1, w.FormShiharai(), 16 }, { 1, w.FormJuryo(), 16 },
            { 2, w.Modem(6), 17 }, { 2, w.Piafs(), 17 }, { 3, w.FormHome(), 18 },
            { 3, w.FormCgi(0), 18 }, { 4, w.FormEstimate(), 19 } };
        QList<int> expected;
        for (const Case& c : cases) {
            // The page is turned before the focus is set, since a control on a hidden page could
            // not take it.
            w.TabRTF()->setCurrentIndex(c.page);
            c.control->setFocus();
            QCOMPARE(QApplication::focusWidget(), c.control);
            QTest::keyClick(&w, Qt::Key_F1);
            expected.append(c.topic);
        }
        // The cases above end on page 4, so the round goes to 1 first and both steps are real
        // changes. Once a page has been selected the tab strip has that page's topic, no longer 0.
        for (const int tab : { 1, 4 }) {
            w.TabRTF()->setCurrentIndex(tab);
            w.TabRTF()->setFocus();
            QTest::keyClick(&w, Qt::Key_F1);
            expected.append(15 + tab);
        }
        QCOMPARE(asked, expected);
        QCOMPARE(files.last(), w.helpFile());

        // The menu entry asks for topic 0 even though page 4 is in front and has a topic of its
        // own.
        w.mnuHelpHelp()->trigger();
        QCOMPARE(asked.last(), 0);
    }

    // The help file said "四つのページ" after the fifth page came: it names
    // every page of the window, as many as there are, and the hours' rule.
    void helpFileDescribesThePages()
    {
        QFile file(QStringLiteral(KUMOROKU_SOURCE_DIR "/resources/kumoroku.hlp"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        // Cuts out the part from the topic's anchor to the next rule and lets QTextDocument remove
        // the tags, so the checks see the words as a reader does. A missing topic gives an empty
        // text, on which the checks for required words fail.
        const auto topicText = [&html](int topic) {
            const qsizetype start = html.indexOf(QStringLiteral("name=\"topic-%1\"").arg(topic));
            QTextDocument section;
            section.setHtml(
                start < 0 ? QString() : html.mid(start, html.indexOf(u"<hr>", start) - start));
            return section.toPlainText();
        };
        const QString howTo = topicText(11);
        const CriteriaPages& pages = *m_window->TabRTF();
        // The word is taken at the number of pages less one: five pages give the entry at 4, 五つ.
        // The list ends at six, so a seventh page needs a further word here.
        const QStringList counted { u(u"一つ"), u(u"二つ"), u(u"三つ"), u(u"四つ"), u(u"五つ"),
            u(u"六つ") };
        QCOMPARE(pages.count(), CriteriaPages::PageCount);
        QVERIFY2(howTo.contains(counted.at(pages.count() - 1) + u(u"のページ")), qPrintable(howTo));
        for (int i = 0; i < pages.count(); ++i)
            QVERIFY2(
                howTo.contains(u'「' + pages.tabText(i) + u'」'), qPrintable(pages.tabText(i)));
        QVERIFY(howTo.contains(u(u"結果を保存")) && howTo.contains(QStringLiteral("Ctrl+C")));
        const QString hours = topicText(19);
        QVERIFY2(hours.contains(QStringLiteral("1.5")) && hours.contains(u(u"小数"))
                && !hours.contains(u(u"整数")),
            qPrintable(hours));
    }

    // Every F1 used to start another viewer, and the viewers stayed after the
    // window closed: one viewer a window, and it ends with the window.
    void helpViewerIsOnePerWindow()
    {
        Form1& w = *m_window;
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // No launcher is set in this test, so F1 starts a real process. An id of 0 means that none
        // is running.
        QCOMPARE(w.helpViewer().processId(), 0);
        w.Place1()->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        const qint64 viewer = w.helpViewer().processId();
        QVERIFY(viewer > 0);
        w.TabRTF()->setCurrentIndex(1);
        w.FormMoney1()->setFocus();
        QTest::keyClick(&w, Qt::Key_F1);
        w.mnuHelpHelp()->trigger();
        // Gives the later requests time to take effect, so that a second viewer or a restart would
        // show as a different id.
        QTest::qWait(100);
        QCOMPARE(w.helpViewer().processId(), viewer);
        // Signal 0 sends nothing and only asks whether the process exists.
        QVERIFY(::kill(static_cast<pid_t>(viewer), 0) == 0);
        w.close();
        QCOMPARE(w.helpViewer().processId(), 0);
        // A process that has ended but was not waited for would still answer here, so this also
        // shows that closing the window collects it.
        QCOMPARE(::kill(static_cast<pid_t>(viewer), 0), -1);
    }

    void columns()
    {
        Form1& w = *m_window;
        QHeaderView* header = w.ListView1()->header();
        // The widths are in twips, one for each of the 16 columns. The last one has width 0, so it
        // is part of the model but never seen.
        const std::array<int, 16> widths { 1600, 640, 250, 650, 800, 100, 610, 610, 480, 400, 400,
            500, 240, 1440, 5000, 0 };
        const QString rightAligned = QStringLiteral("1 3 4 6 7 9 10 11");
        for (int c = 0; c < 16; ++c) {
            QCOMPARE(w.listModel()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(),
                toQString(kColumnHeaders[static_cast<std::size_t>(c)]));
            QCOMPARE(header->sectionSize(c), twips(widths[static_cast<std::size_t>(c)]));
            // The list of right-aligned columns is split at the blanks and compared entry by
            // entry; a plain search in the text would find 0 inside 10. Column 8 is the only
            // centred one.
            const Qt::Alignment expected = c == 8 ? Qt::AlignHCenter
                : rightAligned.split(QLatin1Char(' ')).contains(QString::number(c)) ? Qt::AlignRight
                                                                                    : Qt::AlignLeft;
            QCOMPARE(ResultListModel::columnAlignment(c) & Qt::AlignHorizontal_Mask, expected);
        }
        // A plain report: no row headers, no grid.
        QVERIFY(w.ListView1()->verticalHeader()->isHidden());
        QVERIFY(!w.ListView1()->showGrid());
        QCOMPARE(w.ListView1()->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(header->sectionsMovable());
    }

    // Clicks are given as columns counted from 1. A click on the column sorted last turns the
    // direction round, and a click on another one starts ascending again. After 3, 3, 1, 3 the
    // order is therefore ascending, although column 3 was descending before the step to column 1.
    void sortCycle_data()
    {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("column2"); // texts of "区分" after the clicks
        QTest::addColumn<int>("lastSortColumn");
        QTest::newRow("first click ascends")
            << QList<int> { 3 }
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") } << 3;
        QTest::newRow("second click descends")
            << QList<int> { 3, 3 }
            << QStringList { QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A") } << 3;
        QTest::newRow("third click ascends")
            << QList<int> { 3, 3, 3 }
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") } << 3;
        QTest::newRow("only the last column is remembered")
            << QList<int> { 3, 5, 3 }
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") } << 3;
        QTest::newRow("descending, elsewhere, back ascends")
            << QList<int> { 3, 3, 1, 3 }
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") } << 3;
        QTest::newRow("empty header sorts by period")
            << QList<int> { 6 }
            << QStringList { QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("A") } << 6;
        // Ignoring the padding blanks would put "1000" (C) first.
        QTest::newRow("blank sorts before digit")
            << QList<int> { 2 }
            << QStringList { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C") } << 2;
    }

    // The join fees are compared as text with their padding: two blanks and 50 come before one
    // blank and 500, which comes before 1000, giving A, B, C.
    void sortCycle()
    {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, column2);
        QFETCH(int, lastSortColumn);
        Form1& w = *m_window;
        // Columns: name, join fee (right-aligned, blank padded), type, ..., period (5).
        w.listModel()->appendRow(makeRow({ u"b", u" 500", u"B", u"", u"", u"a" }));
        w.listModel()->appendRow(makeRow({ u"c", u"1000", u"C", u"", u"", u"b" }));
        w.listModel()->appendRow(makeRow({ u"a", u"  50", u"A", u"", u"", u"c" }));
        w.ListView1()->show();
        QHeaderView* header = w.ListView1()->header();
        // The clicks are real ones on the header. Their columns count from 1 and the header's
        // sections from 0, hence the subtraction; LastSortColumn keeps the first count and sortKey
        // the second.
        for (int column : clicks)
            QTest::mouseClick(
                header->viewport(), Qt::LeftButton, {}, headerPoint(header, column - 1));
        QStringList texts;
        for (int row = 0; row < 3; ++row)
            texts.append(w.listModel()->text(row, 2));
        QCOMPARE(texts, column2);
        QCOMPARE(w.LastSortColumn(), lastSortColumn);
        QCOMPARE(w.sortKey(), lastSortColumn - 1);

        // Rows added later are not sorted in.
        w.listModel()->appendRow(makeRow({ u"0", u"0", u"0" }));
        QCOMPARE(w.listModel()->text(3, 2), QStringLiteral("0"));
    }

    void sortGoesByColumnIndexAfterDragging()
    {
        Form1& w = *m_window;
        w.listModel()->appendRow(makeRow({ u"x", u"2", u"a" }));
        w.listModel()->appendRow(makeRow({ u"y", u"1", u"b" }));
        w.ListView1()->show();
        QHeaderView* header = w.ListView1()->header();
        // moveSection takes places on screen, not column numbers. After both moves the order
        // begins 2, 3, 4, 0, 5, 1, so column 1 stands at place 5, and a sort by place would use
        // the wrong column.
        header->moveSection(1, 5);
        header->moveSection(0, 3);
        QVERIFY(header->visualIndex(1) != 1);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, headerPoint(header, 1));
        QCOMPARE(w.LastSortColumn(), 2);
        QCOMPARE(w.listModel()->text(0, 1), QStringLiteral("1"));
        QCOMPARE(w.listModel()->text(1, 1), QStringLiteral("2"));
    }

    void pressOpensOnlyWebAddresses()
    {
        Form1& w = *m_window;
        const QList<std::u16string> urls { u"http://isp-a.example/", u"file:///etc/passwd",
            u"https://isp-b.example/top", u"/usr/bin/xterm", u"" };
        for (const std::u16string& url : urls)
            w.listModel()->appendRow(makeRow({ u"ISP" }, url));
        w.ListView1()->show();
        // Makes the list high enough for the rows, because a press only reaches a row whose middle
        // lies in view.
        w.ListView1()->resize(w.ListView1()->width(), 200);
        kumoroku::testing::UrlCatcher catcher(w.ListView1());
        QWidget* viewport = w.ListView1()->viewport();

        // No row selected yet: nothing opens.
        w.ListView1_MouseDown(Qt::LeftButton);
        QCOMPARE(catcher.opened.size(), 0);

        // Every row gets a right and a left press. Only the left press on the two web addresses
        // may open anything, so ten presses give two entries; the file address, the bare path and
        // the empty text are selected but not opened.
        for (int row = 0; row < urls.size(); ++row) {
            const QPoint at = w.ListView1()->visualRect(w.listModel()->index(row, 0)).center();
            QTest::mousePress(viewport, Qt::RightButton, {}, at);
            QTest::mouseRelease(viewport, Qt::RightButton, {}, at);
            QTest::mousePress(viewport, Qt::LeftButton, {}, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
            QCOMPARE(w.ListView1()->selectedRow(), row);
        }
        QCOMPARE(catcher.opened,
            (QStringList { QStringLiteral("http://isp-a.example/"),
                QStringLiteral("https://isp-b.example/top") }));
        // The catcher notes the cursor at the moment of opening, which must be the waiting one;
        // afterwards the list must have its arrow again.
        QCOMPARE(catcher.cursors, (QList<Qt::CursorShape> { Qt::WaitCursor, Qt::WaitCursor }));
        QCOMPARE(w.ListView1()->cursor().shape(), Qt::ArrowCursor);

        // Enter on the selected row opens it as a left press does.
        w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(2, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        w.ListView1()->setFocus();
        QTest::keyClick(w.ListView1(), Qt::Key_Return);
        QCOMPARE(catcher.opened.size(), 3);
        QCOMPARE(catcher.opened.last(), QStringLiteral("https://isp-b.example/top"));
    }

    // Offscreen has no browser opener, as a fresh install without xdg-utils:
    // the press says so in the window, with the address.
    void pressWithoutABrowserSaysSo()
    {
        Form1& w = *m_window;
        w.listModel()->appendRow(makeRow({ u"ISP" }, u"http://isp-a.example/top"));
        w.ListView1()->show();
        w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        QStringList texts;
        // Starts as a shape that the check does not accept, so the comparison fails if the box
        // never came up.
        Qt::CursorShape cursorUnderBox = Qt::BlankCursor;
        // The hook belongs to the class and not to the window, so cleanup does not take it away.
        // It refers to variables of this test and is emptied right after the press, with no check
        // in between that could leave the test early.
        Form1::setMessageBoxHookForTesting([&](QMessageBox& box) {
            texts << box.windowTitle() << box.text() << box.informativeText();
            cursorUnderBox = w.ListView1()->cursor().shape();
        });
        w.ListView1_MouseDown(Qt::LeftButton);
        Form1::setMessageBoxHookForTesting({});
        QCOMPARE(texts,
            (QStringList { u(u"クモロク"), u(u"ホームページを開けませんでした。"),
                u(u"ブラウザーを開くプログラム(xdg-open "
                  u"など)が見つからないか、起動できません。\nhttp://isp-a.example/top") }));
        // The waiting cursor must already be gone while the box is open, since the user then has
        // to act.
        QCOMPARE(cursorUnderBox, Qt::ArrowCursor);

        // A refused address is said in the status bar, as before, and no box.
        w.listModel()->appendRow(makeRow({ u"ISP" }, u"file:///etc/passwd"));
        w.ListView1()->selectionModel()->setCurrentIndex(w.listModel()->index(1, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        Form1::setMessageBoxHookForTesting([](QMessageBox&) { QFAIL("no box expected"); });
        w.ListView1_MouseDown(Qt::LeftButton);
        Form1::setMessageBoxHookForTesting({});
        QCOMPARE(w.StatusBar1()->currentMessage(), u(u"このアドレスは開けません"));
    }

    void restingPointerSelectsRow()
    {
        Form1& w = *m_window;
        for (int i = 0; i < 3; ++i)
            w.listModel()->appendRow(makeRow({ u"ISP" }));
        w.ListView1()->show();
        w.ListView1()->resize(w.ListView1()->width(), 200);
        const QPoint at = w.ListView1()->visualRect(w.listModel()->index(1, 3)).center();
        QWidget* viewport = w.ListView1()->viewport();
        // The event is built by hand with no button down and sent straight to the viewport, so the
        // result does not depend on where the real pointer is.
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // The movement alone must not select anything; only resting does.
        QCOMPARE(w.ListView1()->selectedRow(), -1);
        // Checks repeatedly until the row is selected. The limit is the list's own hover time plus
        // two seconds, which leaves room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(
            w.ListView1()->selectedRow(), 1, w.ListView1()->hoverTime() + 2000);
    }

    void accessibleNames()
    {
        Form1& w = *m_window;
        // An object without an accessible interface gives an empty name, so the comparison fails
        // instead of the test crashing.
        const auto name = [](QObject* object) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
            return iface != nullptr ? iface->text(QAccessible::Name) : QString();
        };
        QCOMPARE(name(w.Place1()), u(u"市外局番"));
        // A field's name is its label without the access key and colon, followed by the unit
        // behind the field. The unit is needed here because both price fields share one label and
        // would otherwise sound alike.
        QCOMPARE(name(w.FormMoney1()), u(u"月あたりの料金 円以上"));
        QCOMPARE(name(w.FormMoney2()), u(u"月あたりの料金 円以下"));
        QCOMPARE(name(w.FormFirst()), u(u"入会金 円以下"));
        QCOMPARE(name(w.FormHour()), u(u"基本時間 時間以上"));
        QCOMPARE(name(w.FormHome()), u(u"無料のホームページ容量 MB以上"));
        QCOMPARE(name(w.FraTab(3)), u(u"ホームページ"));
        QCOMPARE(name(w.Modem(0)), QStringLiteral("28800bps"));
        QCOMPARE(name(w.Command1()), u(u"検索開始(I)"));

        w.listModel()->appendRow(makeRow({ u"ISP" }));
        w.ListView1()->show();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.ListView1());
        QVERIFY(list != nullptr && list->tableInterface() != nullptr);
        // All 16 columns are counted, including the last one, which has no width on screen.
        QCOMPARE(list->tableInterface()->columnCount(), 16);
        QCOMPARE(list->tableInterface()->columnDescription(0), u(u"プロバイダー名"));
        QCOMPARE(list->tableInterface()->columnDescription(13), u(u"支払方法"));
    }

    void closingBeforeAnySearch()
    {
        Form1& w = *m_window;
        // Without the work file, closing has nothing to clean up and must still end without a
        // complaint. Removing a file that is not there is no error either.
        std::filesystem::remove(w.WorkFilePath());
        // A QPointer becomes null when its object is deleted, so the check below can ask about the
        // dialog after it is gone. It must go with the closing itself, as m_window still holds the
        // window then.
        QPointer<Form3> dialog = w.form3();
        QTest::mouseClick(w.Command2(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(dialog.isNull());
        // No message box may be left waiting after the close.
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

private:
    // Declared before m_window, so it is destroyed after it; the window works on this object and
    // must not outlive it.
    SearchStatus m_status;
    // Empty between tests: init builds the window and cleanup destroys it.
    std::unique_ptr<Form1> m_window;
};

// Supplies the main function with a QApplication, which widgets need. The moc file has to be
// included below because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
