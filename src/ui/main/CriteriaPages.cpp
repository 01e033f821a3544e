/*
 * Builds five pages of search conditions on a tab strip and moves their state in and out: to start
 * values, to a locked look and into a CriteriaControls for the search. The constructor makes the
 * page frames and then fills them; layOutPages has to follow before a page can be turned to, since
 * only then are the frames tabs. From there on an index into m_fraTab is also the tab index, on
 * which pageOf and bringToFront rely. Fields are greyed through setFieldLook, while the hours
 * field has a third, marked look that markEstimateHours chooses from its text and its enabled
 * state.
 */
#include "ui/main/CriteriaPages.h"

#include "platform/qt/QtText.h"
#include "search/MonthlyEstimate.h"
#include "search/SearchCriteria.h"
#include "ui/main/UiLook.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <array>
#include <initializer_list>

namespace kumoroku {

namespace {

// A marked field keeps its text readable on a light and on a dark desktop.
constexpr QRgb kMarkedBase = 0xFFFFE0E0;
constexpr QRgb kMarkedText = 0xFFA00000;

// The pages are frames to Qt; to a screen reader each is a page of the
// tab strip, named after its tab.
QAccessibleInterface* pageAccessible(const QString&, QObject* object)
{
    // Qt asks installed factories about objects of many kinds; a null result leaves the object to
    // the others, so everything but a page must get one.
    auto* page = qobject_cast<QWidget*>(object);
    if (page == nullptr || page->parentWidget() == nullptr)
        return nullptr;
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the grandparent
    // of a page. Children of the tab bar have the same grandparent, and indexOf tells them apart
    // from pages. A frame that layOutPages has not yet added is not recognised.
    const auto* pages = qobject_cast<const CriteriaPages*>(page->parentWidget()->parentWidget());
    if (pages == nullptr || pages->indexOf(page) < 0)
        return nullptr;
    return new QAccessibleWidget(page, QAccessible::PropertyPage);
}

} // namespace

CriteriaPages::CriteriaPages(QWidget* parent)
    : QTabWidget(parent)
{
    // A static local runs its initialiser once, so the factory is installed with the first
    // instance and not again for later ones.
    static const bool accessible = (QAccessible::installFactory(&pageAccessible), true);
    Q_UNUSED(accessible);
    // The frames must exist before the createPage methods, which take them as parents. Topics run
    // from 15 for the first page to 19 for the last; the controls set on the pages below carry the
    // number of their page.
    for (std::size_t i = 0; i < m_fraTab.size(); ++i) {
        auto* page = new QFrame(this);
        page->setObjectName(QStringLiteral("FraTab(%1)").arg(i));
        page->setFrameShape(QFrame::Box);
        setTopic(page, 15 + static_cast<int>(i));
        m_fraTab[i] = page;
    }
    createPage0();
    createPage1();
    createPage2();
    createPage3();
    createPage4();
}

CriteriaPages::~CriteriaPages() = default;

// addTab moves each frame from this widget into the inner stack and appends it, which makes tab
// order the order of m_fraTab. The titles must keep that order too, as they are matched by index.
void CriteriaPages::layOutPages()
{
    const std::array<const char16_t*, PageCount> tabs { u"地域", u"料金", u"速度", u"ホームページ",
        u"目安" };
    for (std::size_t i = 0; i < m_fraTab.size(); ++i) {
        addTab(m_fraTab[i], qs(tabs[i]));
        m_fraTab[i]->setFrameShape(QFrame::NoFrame);
        m_fraTab[i]->setAccessibleName(qs(tabs[i]));
    }
    setCurrentIndex(0);
}

void CriteriaPages::createPage0()
{
    QFrame* page = m_fraTab[0];
    QLabel* label1 = label(page, "Label1", u"市外局番(&P):", 480, 200, 975, 180);
    label1->setToolTip(qs(u"空白にすると日本全地域から検索します。"));
    m_place1 = place(new QLineEdit(page), "Place1", 1920, 200, 1215, 270);
    setTopic(m_place1, 15);
    label1->setBuddy(m_place1);
    m_place1->setAccessibleName(qs(u"市外局番"));

    auto* frame1 = place(new CaptionFrame(qs(u"全国一律通話料金のアクセスポイント"), page),
        "Frame1", 480, 600, 3855, 1040);
    frame1->setToolTip(
        qs(u"0070,0088などを利用した全国一律の通話料金のAPのあるﾌﾟﾛﾊﾞｲﾀﾞｰを検索します。"));
    m_formPlace2[0] = placeButton(
        new QRadioButton(qs(u"気にしない(&N)"), frame1), "FormPlace2(0)", 360, 240, 1455, 195);
    m_formPlace2[1] = placeButton(
        new QRadioButton(qs(u"含める(&W)"), frame1), "FormPlace2(1)", 360, 487, 1215, 180);
    m_formPlace2[2] = placeButton(
        new QRadioButton(qs(u"のみ検索(&O)"), frame1), "FormPlace2(2)", 360, 720, 1335, 255);
    label(frame1, "Label12", u"(市外局番と同時検索)", 1920, 480, 1695, 180);
    label(frame1, "Label11", u"(市外局番は無効)", 1920, 720, 1380, 180);
    // The ids 0 to 2 equal the indices into m_formPlace2, and FormPlace2_Click gets them as its
    // argument.
    m_place2Group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        setTopic(m_formPlace2[static_cast<std::size_t>(i)], 15);
        m_place2Group->addButton(m_formPlace2[static_cast<std::size_t>(i)], i);
    }
    // Set before the connection is made, so the handler does not run during construction; the
    // area-code field is enabled at this point anyway.
    m_formPlace2[0]->setChecked(true);
    // A change of option is signalled twice, for the button going off and for the one going on;
    // only the second counts. Changes made in code are signalled as well, not only clicks.
    connect(m_place2Group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            FormPlace2_Click(id);
    });
}

void CriteriaPages::createPage1()
{
    QFrame* page = m_fraTab[1];
    QLabel* label4 = label(page, "Label4", u"月あたりの料金(&M):", 240, 195, 1470, 180);
    label4->setToolTip(qs(u"固定制，従量固定制での月あたりに換算した料金を指定します。"));
    m_formMoney1 = place(new QLineEdit(page), "FormMoney1", 1920, 200, 1215, 270);
    label4->setBuddy(m_formMoney1);
    m_formMoney1->setAccessibleName(qs(u"月あたりの料金 円以上"));
    label(page, "Label5", u"円以上", 3240, 240, 540, 180);
    m_formMoney2 = place(new QLineEdit(page), "FormMoney2", 3960, 200, 1095, 270);
    m_formMoney2->setAccessibleName(qs(u"月あたりの料金 円以下"));
    label(page, "Label6", u"円以下", 5160, 240, 540, 180);

    QLabel* label2 = label(page, "Label2", u"入会金(&F):", 240, 600, 795, 180);
    label2->setToolTip(
        qs(u"入会金を指定します。割引を行っている所が多いため指定しないことをお勧めします。"));
    m_formFirst = place(new QLineEdit(page), "FormFirst", 1920, 580, 1215, 270);
    label2->setBuddy(m_formFirst);
    m_formFirst->setAccessibleName(qs(u"入会金 円以下"));
    label(page, "Label3", u"円以下", 3240, 600, 540, 180);

    QLabel* label7 = label(page, "Label7", u"基本時間(&H):", 240, 1000, 990, 180);
    label7->setToolTip(qs(u"従量固定制での基本料金に含まれる時間を指定します。"));
    m_formHour = place(new QLineEdit(page), "FormHour", 1920, 960, 855, 270);
    label7->setBuddy(m_formHour);
    m_formHour->setAccessibleName(qs(u"基本時間 時間以上"));
    label(page, "Label8", u"時間以上", 2880, 1000, 720, 180);

    auto* frame4 = place(new CaptionFrame(qs(u"料金体系"), page), "Frame4", 3960, 600, 1575, 1060);
    frame4->setToolTip(qs(u"料金体系を指定します。"));
    m_formKotei
        = placeButton(new QCheckBox(qs(u"固定制"), frame4), "FormKotei", 120, 240, 1095, 180);
    m_formJuko
        = placeButton(new QCheckBox(qs(u"従量固定制"), frame4), "FormJuko", 120, 480, 1215, 180);
    m_formJuryo
        = placeButton(new QCheckBox(qs(u"従量制"), frame4), "FormJuryo", 120, 720, 1215, 180);
    m_formShiharai = placeButton(
        new QCheckBox(qs(u"年払いの料金体系は非表示"), page), "FormShiharai", 240, 1400, 2535, 180);
    for (QWidget* widget : std::initializer_list<QWidget*> { m_formMoney1, m_formMoney2,
             m_formFirst, m_formHour, m_formKotei, m_formJuko, m_formJuryo })
        setTopic(widget, 16);
    // Start values are set here and again in reset, so a change to one needs the same change in
    // the other. This holds for the other pages too.
    m_formKotei->setChecked(true);
    m_formJuko->setChecked(true);
    m_formJuryo->setChecked(true);
}

void CriteriaPages::createPage2()
{
    QFrame* page = m_fraTab[2];
    auto* frame2 = place(new CaptionFrame(qs(u"アナログ"), page), "Frame2", 480, 240, 1695, 1010);
    frame2->setToolTip(qs(u"ﾌﾟﾛﾊﾞｲﾀﾞｰのモデムの最高速度をしています。"));
    auto* frame3 = place(new CaptionFrame(qs(u"ISDN"), page), "Frame3", 3000, 240, 2655, 855);
    frame3->setToolTip(qs(u"ﾌﾟﾛﾊｲﾀﾞｰの最高対応速度を指定します。"));
    struct Box
    {
        CaptionFrame* frame;
        const char16_t* text;
        int left, top, width, height;
    };
    // The position in this table is the index in m_modem and in the Modem array that
    // criteriaControls fills, so reordering rows changes what the search is told. The first three
    // rows are analog and the last four ISDN: 38.4Kbps is Modem(3).
    const std::array<Box, 7> boxes { {
        { frame2, u"28800bps", 120, 200, 1455, 255 },
        { frame2, u"33600bps", 120, 497, 1335, 180 },
        { frame2, u"56000bps", 120, 720, 1455, 255 },
        { frame3, u"38.4Kbps", 120, 240, 1095, 255 },
        { frame3, u"57.6Kbps", 120, 480, 975, 180 },
        { frame3, u"64Kbps", 1320, 240, 975, 180 },
        { frame3, u"128Kbps", 1320, 480, 1215, 180 },
    } };
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const Box& box = boxes[i];
        auto* check = new QCheckBox(qs(box.text), box.frame);
        check->setObjectName(QStringLiteral("Modem(%1)").arg(i));
        check->setGeometry(twipsRect(box.left, box.top, box.width, box.height));
        fitButton(check);
        check->setChecked(true);
        setTopic(check, 17);
        m_modem[i] = check;
    }
    m_piafs = placeButton(
        new QCheckBox(qs(u"PIAFSのアクセスポイントがある"), page), "Piafs", 3120, 1200, 2775, 255);
    m_piafs->setToolTip(qs(u"PIAFSに対応したAPがある料金体系のみを表示します。"));
    setTopic(m_piafs, 17);
}

void CriteriaPages::createPage3()
{
    QFrame* page = m_fraTab[3];
    QLabel* label9 = label(page, "Label9", u"無料のホームページ容量(&H)", 480, 240, 2175, 180);
    label9->setToolTip(qs(u"基本料金に含まれるﾎｰﾑﾍﾟｰｼﾞ容量を指定します。"));
    m_formHome = place(new QLineEdit(page), "FormHome", 3000, 240, 1455, 270);
    label9->setBuddy(m_formHome);
    m_formHome->setAccessibleName(qs(u"無料のホームページ容量 MB以上"));
    setTopic(m_formHome, 18);
    label(page, "Label10", u"MB以上", 4560, 240, 615, 180);

    auto* frame5
        = place(new CaptionFrame(qs(u"自作のCGIプログラム"), page), "Frame5", 480, 600, 2535, 975);
    frame5->setToolTip(qs(u"自作のCGIﾌﾟﾛｸﾞﾗﾑが使用できるかどうかを指定します。"));
    m_formCgi[0]
        = placeButton(new QRadioButton(qs(u"両方(&D)"), frame5), "FormCgi(0)", 240, 240, 1095, 180);
    m_formCgi[1]
        = placeButton(new QRadioButton(qs(u"可能(&O)"), frame5), "FormCgi(1)", 240, 480, 1215, 180);
    m_formCgi[2] = placeButton(
        new QRadioButton(qs(u"不可能(&F)"), frame5), "FormCgi(2)", 240, 720, 1695, 180);
    m_cgiGroup = new QButtonGroup(this);
    // As with the area options, id and array index are the same number.
    for (int i = 0; i < 3; ++i) {
        setTopic(m_formCgi[static_cast<std::size_t>(i)], 18);
        m_cgiGroup->addButton(m_formCgi[static_cast<std::size_t>(i)], i);
    }
    m_formCgi[0]->setChecked(true);
}

void CriteriaPages::createPage4()
{
    QFrame* page = m_fraTab[4];
    // Kept in a member because markEstimateHours replaces the tooltip with the problem and later
    // has to put this text back.
    m_estimateTip = qs(u"月に接続する時間を入力すると、一覧に月額の目安を表示します。"
                       u"1.5 (1時間30分) のように小数でも入力できます。空白なら表示しません。");
    QLabel* label13 = label(page, "Label13", u"月の利用時間(&U):", 240, 195, 1350, 180);
    label13->setToolTip(m_estimateTip);
    m_formEstimate = place(new QLineEdit(page), "FormEstimate", 1920, 200, 855, 270);
    label13->setBuddy(m_formEstimate);
    m_formEstimate->setToolTip(m_estimateTip);
    m_formEstimate->setAccessibleName(qs(u"月の利用時間 時間"));
    // Every key is taken as typed; a text that reads as no hours is marked
    // and said, never changed.
    connect(m_formEstimate, &QLineEdit::textChanged, this, &CriteriaPages::markEstimateHours);
    setTopic(m_formEstimate, 19);
    label(page, "Label14", u"時間", 2880, 240, 360, 180);
}

// setColor without a colour group sets the active, inactive and disabled colours alike, so a field
// shows exactly what was last chosen here, whether enabled or not. Enabling a field therefore does
// not bring back its normal look; the caller has to do both.
void CriteriaPages::setFieldLook(QLineEdit* field, bool greyed)
{
    // The desktop's window and disabled-text colours stand for the greyed
    // look; the field's own base and text colours for the normal one.
    const QPalette system = QApplication::palette();
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base,
        greyed ? system.color(QPalette::Active, QPalette::Window)
               : system.color(QPalette::Active, QPalette::Base));
    palette.setColor(QPalette::Text,
        greyed ? system.color(QPalette::Disabled, QPalette::Text)
               : system.color(QPalette::Active, QPalette::Text));
    field->setPalette(palette);
}

QString CriteriaPages::estimateHoursProblem() const
{
    const QString text = m_formEstimate->text();
    // There is no default case: a problem added to the enumeration without a message here would
    // reach the last return and count as no problem.
    switch (readEstimateMinutes(fromQString(text)).problem) {
    case EstimateHoursProblem::None:
        return {};
    case EstimateHoursProblem::NotHours:
        return qs(u"月の利用時間「%1」は時間として読めません。0 から %2 までの時間を数字で"
                  u"入力してください (1.5 は 1時間30分です)。")
            .arg(text)
            .arg(kMaxEstimateHours);
    case EstimateHoursProblem::BeyondRange:
        return qs(u"月の利用時間「%1」は 0 から %2 時間 (31日) の範囲にありません。")
            .arg(text)
            .arg(kMaxEstimateHours);
    }
    return {};
}

// The page has to come to the front first, as a field on a hidden page cannot take the focus yet.
// Selecting the whole text lets the next key replace it.
void CriteriaPages::focusEstimateHours()
{
    setCurrentWidget(m_fraTab[4]);
    m_formEstimate->setFocus(Qt::OtherFocusReason);
    m_formEstimate->selectAll();
}

void CriteriaPages::markEstimateHours()
{
    const QString problem = estimateHoursProblem();
    // Being disabled goes before being wrong: a locked field is greyed even if its text cannot be
    // read, and gets its mark when it is unlocked.
    if (!m_formEstimate->isEnabled() || problem.isEmpty()) {
        setFieldLook(m_formEstimate, !m_formEstimate->isEnabled());
    } else {
        QPalette palette = m_formEstimate->palette();
        palette.setColor(QPalette::Base, QColor::fromRgb(kMarkedBase));
        palette.setColor(QPalette::Text, QColor::fromRgb(kMarkedText));
        m_formEstimate->setPalette(palette);
    }
    // These follow the text alone, so a locked field still tells its problem. An empty problem
    // clears the description.
    m_formEstimate->setToolTip(problem.isEmpty() ? m_estimateTip : problem);
    m_formEstimate->setAccessibleDescription(problem);
}

void CriteriaPages::FormPlace2_Click(int index)
{
    const bool greyed = index == 2;
    // The colours and the enabled state are set together, because neither brings the other about.
    setFieldLook(m_place1, greyed);
    m_place1->setEnabled(!greyed);
}

void CriteriaPages::reset()
{
    m_formCgi[0]->setChecked(true);
    m_formFirst->clear();
    m_formHome->clear();
    m_formHour->clear();
    m_formJuko->setChecked(true);
    m_formKotei->setChecked(true);
    m_formJuryo->setChecked(true);
    m_formMoney1->clear();
    m_formMoney2->clear();
    // When another option was selected this signals a toggle, and the handler restores the
    // area-code field.
    m_formPlace2[0]->setChecked(true);
    // Called directly as well, since no toggle is signalled when option 0 was already selected.
    FormPlace2_Click(0);
    m_place1->clear();
    m_piafs->setChecked(false);
    m_formShiharai->setChecked(false);
    for (QCheckBox* modem : m_modem)
        modem->setChecked(true);
    // Clearing a text that was there emits textChanged, which takes away a mark and its message;
    // an empty field has none.
    m_formEstimate->clear();
}

// The hours field is left out on purpose of its marked look: setCriteriaEnabled passes these
// fields to setFieldLook and leaves that one to markEstimateHours.
std::array<QLineEdit*, 6> CriteriaPages::textFields() const
{
    return { m_formFirst, m_formHome, m_formHour, m_formMoney1, m_formMoney2, m_place1 };
}

void CriteriaPages::setCriteriaEnabled(bool enabled)
{
    // Locking and unlocking go through the controls in their own orders:
    // unlocking enables FormShiharai last.
    const std::array<QWidget*, 11> first { m_formFirst, m_formHome, m_formHour, m_formJuko,
        m_formKotei, m_formJuryo, m_formMoney1, m_formMoney2, m_place1, m_resetButton,
        m_formShiharai };
    // Locking takes all 11 entries; unlocking stops after 10, leaving out FormShiharai, which has
    // to stay the last entry for this to work.
    for (std::size_t i = 0; i < first.size() - (enabled ? 1 : 0); ++i) {
        // The reset button is null until setResetButton has been called.
        if (first[i] != nullptr)
            first[i]->setEnabled(enabled);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        if (enabled) {
            m_formCgi[i]->setEnabled(true);
            m_formPlace2[i]->setEnabled(true);
        } else {
            m_formPlace2[i]->setEnabled(false);
            m_formCgi[i]->setEnabled(false);
        }
    }
    for (QCheckBox* modem : m_modem)
        modem->setEnabled(enabled);
    m_piafs->setEnabled(enabled);
    if (enabled)
        m_formShiharai->setEnabled(true);
    for (QLineEdit* field : textFields())
        setFieldLook(field, !enabled);
    // The state must be set before the look, because markEstimateHours reads isEnabled to choose
    // between greyed, normal and marked.
    m_formEstimate->setEnabled(enabled);
    markEstimateHours();
}

// Texts are handed over as typed, unchecked, the hours included even when they are marked. Check
// boxes become 1 or 0, while the two option groups fill one flag for each button. The result is a
// copy of the state at the time of the call.
CriteriaControls CriteriaPages::criteriaControls() const
{
    CriteriaControls controls;
    controls.Place1 = fromQString(m_place1->text());
    controls.FormMoney1 = fromQString(m_formMoney1->text());
    controls.FormMoney2 = fromQString(m_formMoney2->text());
    controls.FormFirst = fromQString(m_formFirst->text());
    controls.FormHour = fromQString(m_formHour->text());
    controls.FormHome = fromQString(m_formHome->text());
    controls.FormKotei = m_formKotei->isChecked() ? 1 : 0;
    controls.FormJuko = m_formJuko->isChecked() ? 1 : 0;
    controls.FormJuryo = m_formJuryo->isChecked() ? 1 : 0;
    controls.FormShiharai = m_formShiharai->isChecked() ? 1 : 0;
    controls.Piafs = m_piafs->isChecked() ? 1 : 0;
    for (std::size_t i = 0; i < m_modem.size(); ++i)
        controls.Modem[i] = m_modem[i]->isChecked() ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i) {
        controls.FormPlace2[i] = m_formPlace2[i]->isChecked();
        controls.FormCgi[i] = m_formCgi[i]->isChecked();
    }
    controls.EstimateHoursText = fromQString(m_formEstimate->text());
    return controls;
}

int CriteriaPages::pageOf(const QWidget* widget) const
{
    for (std::size_t i = 0; i < m_fraTab.size(); ++i) {
        // Any depth counts, so a button inside a caption frame belongs to the page around it. A
        // page is not its own ancestor: asked about a page frame itself or about the tab strip,
        // this gives -1.
        if (m_fraTab[i]->isAncestorOf(widget))
            return static_cast<int>(i);
    }
    return -1;
}

bool CriteriaPages::isShownOrBehind(const QWidget* widget) const
{
    if (widget->isVisible())
        return true;
    const int page = pageOf(widget);
    // isVisibleTo asks whether the widget would show if its page did, so a page in the back does
    // not count against it, while a widget hidden by itself does. The tab widget has to be visible
    // too, as turning the page would otherwise show nothing.
    return page >= 0 && isVisible() && widget->isVisibleTo(FraTab(page));
}

void CriteriaPages::bringToFront(const QWidget* control)
{
    const int page = pageOf(control);
    // With the page already in front nothing happens and the focus stays where it was. Otherwise
    // it ends on the tab strip, and a caller that wants it on the control has to move it there
    // afterwards.
    if (page < 0 || page == currentIndex())
        return;
    tabBar()->setFocus(Qt::OtherFocusReason);
    setCurrentIndex(page);
}

} // namespace kumoroku
