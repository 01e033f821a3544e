#include "ui/main/Form1.h"

#include "data/WorkingCopy.h"
#include "platform/DataLocations.h"
#include "platform/SystemFolder.h"
#include "platform/qt/HelpLauncher.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ShellOpen.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "search/SearchTexts.h"
#include "ui/about/Form2.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/StatusText.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <future>
#include <system_error>
#include <utility>

namespace kumoroku {

namespace {

const char kHelpTopicProperty[] = "helpTopic";
constexpr char16_t kApplicationTitle[] = u"クモロク";
constexpr char16_t kSearchFailedMessage[] = u"検索を最後まで行えませんでした。";
constexpr char16_t kSearchFailedStatusPrefix[] = u"検索できませんでした: ";

constexpr int kRaisedOuterHeight = 6500;
constexpr int kProgressStep = 30;
constexpr int kRecordsFor100Percent = 1750;
// How often the window paints while the data file is being expanded.
constexpr std::chrono::milliseconds kExpansionPaintInterval { 8 };

std::function<void(QMessageBox&)>& messageBoxHook()
{
    static std::function<void(QMessageBox&)> hook;
    return hook;
}

std::function<void()>& expansionHook()
{
    static std::function<void()> hook;
    return hook;
}

QString qs(std::u16string_view text)
{
    return toQString(text);
}

// Why a search failed, as the message box's informative text and in the
// status bar.
std::u16string_view failureReason(SearchFailure failure)
{
    switch (failure) {
    case SearchFailure::None:
        break;
    case SearchFailure::DataFileNotFound:
        return u"データファイルがありません。";
    case SearchFailure::DataFolderNotFound:
        return u"データファイルのフォルダがありません。";
    case SearchFailure::DataFileUnreadable:
        return u"データファイルを読み込めません。";
    case SearchFailure::CopyNotCreated:
        return u"一時フォルダに作業用ファイルを作成できません。";
    case SearchFailure::DataFileDamaged:
        return u"データファイルが壊れているか、読み込み中に変更されました。";
    case SearchFailure::CopyNotWritten:
        return u"作業用ファイルを書き込めません(ディスクの空き不足?)。";
    case SearchFailure::OutOfMemory:
        return u"メモリが足りません。";
    case SearchFailure::UnknownCompression:
        return u"データファイルの圧縮形式に対応していません。";
    case SearchFailure::CopyNotOpened:
        return u"作業用ファイルを開けません。";
    case SearchFailure::CopyNotRead:
        return u"作業用ファイルを読み込めません。";
    }
    return u"";
}

// A missing data file is the designed end with no rows; every other failure
// leaves a list that is not the search's answer, and the status says so.
bool endsWithoutCount(SearchFailure failure)
{
    return failure != SearchFailure::None && failure != SearchFailure::DataFileNotFound
        && failure != SearchFailure::DataFolderNotFound;
}

template<typename W>
W* place(W* widget, const char* name, int left, int top, int width, int height)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
    return widget;
}

// Labels size themselves to their text from their top-left corner.
QLabel* label(QWidget* parent, const char* name, std::u16string_view text, int left, int top,
    int width, int height)
{
    auto* widget = place(new QLabel(qs(text), parent), name, left, top, width, height);
    const QSize hint = widget->sizeHint();
    widget->resize(std::max(widget->width(), hint.width()), widget->height());
    return widget;
}

void setTopic(QWidget* widget, int topic)
{
    widget->setProperty(kHelpTopicProperty, topic);
}

// While the data file is expanded the window takes no stop request; a close
// of the window is held and made again for the search's next event point.
class HeldClose final : public QObject
{
public:
    explicit HeldClose(QWidget& window)
        : m_window(window)
    {
        m_window.installEventFilter(this);
    }
    ~HeldClose() override
    {
        m_window.removeEventFilter(this);
        if (m_held)
            QMetaObject::invokeMethod(&m_window, &QWidget::close, Qt::QueuedConnection);
    }
    HeldClose(const HeldClose&) = delete;
    HeldClose& operator=(const HeldClose&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &m_window || event->type() != QEvent::Close)
            return false;
        event->ignore();
        m_held = true;
        return true;
    }

private:
    QWidget& m_window;
    bool m_held = false;
};

} // namespace

// The window's side of the shared record loop.
class Form1SearchHooks final : public SearchLoopHooks
{
public:
    explicit Form1SearchHooks(Form1& window)
        : m_window(window)
    {
    }

    void progressReport() override { m_window.reportProgress(); }
    bool keepGoing() override { return m_window.m_status.SearchBusy; }
    void rowListed(const ResultRow& row, std::int32_t, std::int32_t ispCount) override
    {
        m_window.addResultRow(row);
        // The text follows at the next event point: nothing can see it before.
        m_window.m_status.IspCount = ispCount;
    }

private:
    Form1& m_window;
};

Form1::Form1(SearchStatus& status, std::filesystem::path dataFile,
    std::filesystem::path workFilePath, QWidget* parent)
    : QMainWindow(parent)
    , m_status(status)
    , m_dataFile(dataFile.empty() ? platform::findDataFile("kumoroku.dat") : std::move(dataFile))
    , m_workFilePath(std::move(workFilePath))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qs(u"クモロク for Windows"));
    setWindowIcon(applicationIcon());
    setFont(japaneseUiFont());
    createControls();
    createMenuAndShortcuts();
    setFocusOrder();
    Form_Load();
}

Form1::~Form1()
{
    // The dialog has no owner to take it along.
    delete m_form3.data();
}

void Form1::setMessageBoxHookForTesting(std::function<void(QMessageBox&)> hook)
{
    messageBoxHook() = std::move(hook);
}

// ---- layout ---------------------------------------------------------------

void Form1::setExpansionHookForTesting(std::function<void()> hook)
{
    expansionHook() = std::move(hook);
}

void Form1::createControls()
{
    // The client area is laid out for 8355 x 6330 twips; nothing in it moves
    // with the window but the list.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);

    m_tabRTF = place(new QTabWidget(m_client), "TabRTF", 120, 30, 6135, 2175);
    m_command1
        = place(new QPushButton(qs(u"検索開始(&I)"), m_client), "Command1", 6480, 720, 1455, 375);
    m_command3 = place(
        new QPushButton(qs(u"新しい条件(&W)"), m_client), "Command3", 6480, 1200, 1455, 375);
    m_command2
        = place(new QPushButton(qs(u"終了(&X)"), m_client), "Command2", 6480, 1680, 1455, 375);
    for (QPushButton* button : { m_command1, m_command3, m_command2 })
        button->setAutoDefault(false);
    connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form1::Command3_Click);

    for (std::size_t i = 0; i < m_fraTab.size(); ++i) {
        auto* page = new QFrame(m_client);
        page->setObjectName(QStringLiteral("FraTab(%1)").arg(i));
        page->setFrameShape(QFrame::Box);
        setTopic(page, 15 + static_cast<int>(i));
        m_fraTab[i] = page;
    }
    createPage0();
    createPage1();
    createPage2();
    createPage3();

    m_model = new ResultListModel(this);
    m_listView1 = new ResultListView(m_client);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setModel(m_model);
    m_listView1->setFont(japaneseUiFont());
    m_listView1->move(0, twips(2250));
    for (int column = 0; column < ResultRow::ColumnCount; ++column)
        m_listView1->header()->resizeSection(
            column, twips(ResultListModel::columnWidthTwips(column)));
    m_listView1->setAccessibleName(qs(u"検索結果"));
    m_listView1->hide();
    connect(m_listView1->header(), &QHeaderView::sectionClicked, this,
        [this](int logicalIndex) { ListView1_ColumnClick(logicalIndex + 1); });
    connect(m_listView1, &ResultListView::mouseDown, this, &Form1::ListView1_MouseDown);

    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusLabel = new StatusText(qs(u"0社のプロバイダーが見つかりました"), m_statusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusBar1Text"));
    m_statusBar1->addWidget(m_statusLabel, 1);
    m_statusBar1->setFixedHeight(twips(255));
    setStatusBar(m_statusBar1);
    m_statusBar1->hide();
}

void Form1::createPage0()
{
    QFrame* page = m_fraTab[0];
    QLabel* label1 = label(page, "Label1", u"市外局番(&P):", 480, 200, 975, 180);
    label1->setToolTip(qs(u"空白にすると日本全地域から検索します。"));
    m_place1 = place(new QLineEdit(page), "Place1", 1920, 200, 1215, 270);
    setTopic(m_place1, 15);
    label1->setBuddy(m_place1);
    m_place1->setAccessibleName(qs(u"市外局番"));

    auto* frame1 = place(new QGroupBox(qs(u"全国一律通話料金のアクセスポイント"), page), "Frame1",
        480, 600, 3855, 1040);
    frame1->setToolTip(
        qs(u"0070,0088などを利用した全国一律の通話料金のAPのあるﾌﾟﾛﾊﾞｲﾀﾞｰを検索します。"));
    m_formPlace2[0] = place(
        new QRadioButton(qs(u"気にしない(&N)"), frame1), "FormPlace2(0)", 360, 240, 1455, 195);
    m_formPlace2[1]
        = place(new QRadioButton(qs(u"含める(&W)"), frame1), "FormPlace2(1)", 360, 487, 1215, 180);
    m_formPlace2[2] = place(
        new QRadioButton(qs(u"のみ検索(&O)"), frame1), "FormPlace2(2)", 360, 720, 1335, 255);
    label(frame1, "Label12", u"(市外局番と同時検索)", 1920, 480, 1695, 180);
    label(frame1, "Label11", u"(市外局番は無効)", 1920, 720, 1380, 180);
    m_place2Group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        setTopic(m_formPlace2[static_cast<std::size_t>(i)], 15);
        m_place2Group->addButton(m_formPlace2[static_cast<std::size_t>(i)], i);
    }
    m_formPlace2[0]->setChecked(true);
    connect(m_place2Group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            FormPlace2_Click(id);
    });
}

void Form1::createPage1()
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

    auto* frame4 = place(new QGroupBox(qs(u"料金体系"), page), "Frame4", 3960, 600, 1575, 1060);
    frame4->setToolTip(qs(u"料金体系を指定します。"));
    m_formKotei = place(new QCheckBox(qs(u"固定制"), frame4), "FormKotei", 120, 240, 1095, 180);
    m_formJuko = place(new QCheckBox(qs(u"従量固定制"), frame4), "FormJuko", 120, 480, 1215, 180);
    m_formJuryo = place(new QCheckBox(qs(u"従量制"), frame4), "FormJuryo", 120, 720, 1215, 180);
    m_formShiharai = place(
        new QCheckBox(qs(u"年払いの料金体系は非表示"), page), "FormShiharai", 240, 1400, 2535, 180);
    for (QWidget* widget : std::initializer_list<QWidget*> { m_formMoney1, m_formMoney2,
             m_formFirst, m_formHour, m_formKotei, m_formJuko, m_formJuryo })
        setTopic(widget, 16);
    m_formKotei->setChecked(true);
    m_formJuko->setChecked(true);
    m_formJuryo->setChecked(true);
}

void Form1::createPage2()
{
    QFrame* page = m_fraTab[2];
    auto* frame2 = place(new QGroupBox(qs(u"アナログ"), page), "Frame2", 480, 240, 1695, 1010);
    frame2->setToolTip(qs(u"ﾌﾟﾛﾊﾞｲﾀﾞｰのモデムの最高速度をしています。"));
    auto* frame3 = place(new QGroupBox(qs(u"ISDN"), page), "Frame3", 3000, 240, 2655, 855);
    frame3->setToolTip(qs(u"ﾌﾟﾛﾊｲﾀﾞｰの最高対応速度を指定します。"));
    struct Box
    {
        QGroupBox* frame;
        const char16_t* text;
        int left, top, width, height;
    };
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
        check->setGeometry(twips(box.left), twips(box.top), twips(box.width), twips(box.height));
        check->setChecked(true);
        setTopic(check, 17);
        m_modem[i] = check;
    }
    m_piafs = place(
        new QCheckBox(qs(u"PIAFSのアクセスポイントがある"), page), "Piafs", 3120, 1200, 2775, 255);
    m_piafs->setToolTip(qs(u"PIAFSに対応したAPがある料金体系のみを表示します。"));
    setTopic(m_piafs, 17);
}

void Form1::createPage3()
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
        = place(new QGroupBox(qs(u"自作のCGIプログラム"), page), "Frame5", 480, 600, 2535, 975);
    frame5->setToolTip(qs(u"自作のCGIﾌﾟﾛｸﾞﾗﾑが使用できるかどうかを指定します。"));
    m_formCgi[0]
        = place(new QRadioButton(qs(u"両方(&D)"), frame5), "FormCgi(0)", 240, 240, 1095, 180);
    m_formCgi[1]
        = place(new QRadioButton(qs(u"可能(&O)"), frame5), "FormCgi(1)", 240, 480, 1215, 180);
    m_formCgi[2]
        = place(new QRadioButton(qs(u"不可能(&F)"), frame5), "FormCgi(2)", 240, 720, 1695, 180);
    m_cgiGroup = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        setTopic(m_formCgi[static_cast<std::size_t>(i)], 18);
        m_cgiGroup->addButton(m_formCgi[static_cast<std::size_t>(i)], i);
    }
    m_formCgi[0]->setChecked(true);
}

void Form1::createMenuAndShortcuts()
{
    m_mnuHelp = menuBar()->addMenu(qs(u"ヘルプ(&H)"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuHelpHelp = m_mnuHelp->addAction(qs(u"ヘルプの表示(&H)"));
    m_mnuHelpHelp->setObjectName(QStringLiteral("mnuHelpHelp"));
    m_mnuHelpVer = m_mnuHelp->addAction(qs(u"バージョン情報(&A)..."));
    m_mnuHelpVer->setObjectName(QStringLiteral("mnuHelpVer"));
    connect(m_mnuHelpHelp, &QAction::triggered, this, &Form1::mnuHelpHelp_Click);
    connect(m_mnuHelpVer, &QAction::triggered, this, &Form1::mnuHelpVer_Click);

    // A main window has no default button of its own: Enter in the criteria
    // area presses Command1, and only there, so the list keeps Enter.
    const std::array<QKeySequence, 2> enterKeys { QKeySequence(Qt::Key_Return),
        QKeySequence(Qt::Key_Enter) };
    for (std::size_t i = 0; i < enterKeys.size(); ++i) {
        m_enterShortcuts[i] = new QShortcut(enterKeys[i], m_tabRTF);
        m_enterShortcuts[i]->setContext(Qt::WidgetWithChildrenShortcut);
        connect(m_enterShortcuts[i], &QShortcut::activated, m_command1, &QPushButton::click);
    }
    m_escShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escShortcut->setContext(Qt::WindowShortcut);
    connect(m_escShortcut, &QShortcut::activated, m_command1, &QPushButton::click);
    setDefaultButton(true);
    setCancelButton(false);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WindowShortcut);
    connect(help, &QShortcut::activated, this, &Form1::showHelpForFocus);
}

void Form1::setFocusOrder()
{
    const std::array<QWidget*, 29> order { m_place1, m_formPlace2[0], m_formMoney1, m_formMoney2,
        m_formFirst, m_formHour, m_formKotei, m_formJuko, m_formJuryo, m_modem[0], m_modem[1],
        m_modem[2], m_modem[3], m_modem[4], m_modem[5], m_modem[6], m_formHome, m_formCgi[0],
        m_command1, m_command3, m_command2, m_tabRTF, m_listView1, m_formCgi[1], m_formPlace2[1],
        m_formPlace2[2], m_formCgi[2], m_piafs, m_formShiharai };
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// ---- start-up, resize, close ------------------------------------------------

void Form1::Form_Load()
{
    m_systemFolder = std::make_unique<clsSystemFolder>();
    if (m_workFilePath.empty())
        m_workFilePath = kumoroku::WorkFilePath(m_systemFolder->Temp());
    SearchSession::removeStaleCopy(m_workFilePath);

    m_helpFile = QString::fromStdString(platform::findDataFile("kumoroku.hlp").string());

    setOuterHeight(3000);
    setOuterWidth(8220);

    const std::array<const char16_t*, 4> tabs { u"地域", u"料金", u"速度", u"ホームページ" };
    for (std::size_t i = 0; i < m_fraTab.size(); ++i) {
        m_tabRTF->addTab(m_fraTab[i], qs(tabs[i]));
        m_fraTab[i]->setFrameShape(QFrame::NoFrame);
        m_fraTab[i]->setAccessibleName(qs(tabs[i]));
    }
    m_tabRTF->setCurrentIndex(0);
    connect(m_tabRTF, &QTabWidget::currentChanged, this, &Form1::TabRTF_Click);

    m_listView1->addExStyle(ResultListView::FullRowSelect);
    m_listView1->addExStyle(ResultListView::TrackSelect);
    m_listView1->addExStyle(ResultListView::HeaderDragDrop);
    m_listView1->addExStyle(ResultListView::OneClickActivate);

    // Without an owner (a window of its own); deleted when this one closes.
    m_form3 = new Form3();
    connect(m_form3, &Form3::cancelRequested, this, [this] { m_status.SearchBusy = false; });
    clsProgressBar& bar = m_form3->progressBar();
    bar.setValueShow(false);
    bar.setUnit(QStringLiteral("0%"));
    bar.setMax(kRecordsFor100Percent);
}

int Form1::outerWidth() const
{
    return frameGeometry().width() * 15;
}

int Form1::outerHeight() const
{
    return frameGeometry().height() * 15;
}

void Form1::setOuterWidth(int twipsValue)
{
    const int frame = frameGeometry().width() - width();
    resize(std::max(0, twips(twipsValue) - frame), height());
    Form_Resize();
}

void Form1::setOuterHeight(int twipsValue)
{
    const int frame = frameGeometry().height() - height();
    resize(width(), std::max(0, twips(twipsValue) - frame));
    Form_Resize();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The frame is known only once the window exists: apply the start-up
    // outer size again so that it holds with the frame included.
    if (!m_shown) {
        m_shown = true;
        setOuterHeight(3000);
        setOuterWidth(8220);
    }
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void Form1::Form_Resize()
{
    if (isMinimized() || m_listView1 == nullptr)
        return;
    const int outer = outerHeight();
    int listHeight = m_listView1->height();
    if (!m_statusBar1->isHidden()) {
        if (outer >= 3700)
            listHeight = twips(outer - 3200);
    } else if (outer >= 3000) {
        listHeight = twips(outer - 2850);
    }
    m_listView1->resize(std::max(0, twips(outerWidth() - 100)), listHeight);
}

void Form1::Command2_Click()
{
    close();
}

void Form1::closeEvent(QCloseEvent* event)
{
    Form_Unload();
    event->accept();
}

void Form1::Form_Unload()
{
    if (m_status.SearchBusy)
        m_status.SearchBusy = false;
    m_closed = true;
    if (m_currentSession != nullptr)
        m_currentSession->finish();
    else
        SearchSession::deleteCopy(m_workFilePath);
    delete m_form3.data();
}

// ---- criteria pages ---------------------------------------------------------

void Form1::TabRTF_Click()
{
    const int n = m_tabRTF->currentIndex() + 1;
    if (n == 3)
        m_tabRTF->setFocus(Qt::TabFocusReason);
    m_tabHelpTopic = 14 + n;
    m_tabRTF->setCurrentWidget(m_fraTab[static_cast<std::size_t>(n - 1)]);
}

void Form1::setFieldLook(QLineEdit* field, bool greyed)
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

void Form1::FormPlace2_Click(int index)
{
    const bool greyed = index == 2;
    setFieldLook(m_place1, greyed);
    m_place1->setEnabled(!greyed);
}

void Form1::Command3_Click()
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
    m_formPlace2[0]->setChecked(true);
    FormPlace2_Click(0);
    m_place1->clear();
    m_piafs->setChecked(false);
    m_formShiharai->setChecked(false);
    for (QCheckBox* modem : m_modem)
        modem->setChecked(true);
}

const std::array<QLineEdit*, 6> Form1::textFields() const
{
    return { m_formFirst, m_formHome, m_formHour, m_formMoney1, m_formMoney2, m_place1 };
}

void Form1::LockCriteria()
{
    for (QWidget* widget : std::initializer_list<QWidget*> { m_formFirst, m_formHome, m_formHour,
             m_formJuko, m_formKotei, m_formJuryo, m_formMoney1, m_formMoney2, m_place1, m_command3,
             m_formShiharai })
        widget->setEnabled(false);
    for (std::size_t i = 0; i < 3; ++i) {
        m_formPlace2[i]->setEnabled(false);
        m_formCgi[i]->setEnabled(false);
    }
    for (QCheckBox* modem : m_modem)
        modem->setEnabled(false);
    m_piafs->setEnabled(false);
    for (QLineEdit* field : textFields())
        setFieldLook(field, true);
}

void Form1::UnlockCriteria()
{
    for (QWidget* widget :
        std::initializer_list<QWidget*> { m_formFirst, m_formHome, m_formHour, m_formJuko,
            m_formKotei, m_formJuryo, m_formMoney1, m_formMoney2, m_place1, m_command3 })
        widget->setEnabled(true);
    for (std::size_t i = 0; i < 3; ++i) {
        m_formCgi[i]->setEnabled(true);
        m_formPlace2[i]->setEnabled(true);
    }
    for (QCheckBox* modem : m_modem)
        modem->setEnabled(true);
    m_piafs->setEnabled(true);
    m_formShiharai->setEnabled(true);
    for (QLineEdit* field : textFields())
        setFieldLook(field, false);
}

CriteriaControls Form1::criteriaControls() const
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
    return controls;
}

// ---- buttons' roles, status bar, help ---------------------------------------

void Form1::setDefaultButton(bool on)
{
    m_default = on;
    for (QShortcut* shortcut : m_enterShortcuts)
        shortcut->setEnabled(on);
}

void Form1::setCancelButton(bool on)
{
    m_cancel = on;
    m_escShortcut->setEnabled(on);
}

void Form1::setStatusText(const QString& text)
{
    m_searchingCount.reset();
    m_statusLabel->setText(text);
}

void Form1::setSearchingStatusText(std::int32_t ispCount)
{
    // Most rows leave the count, and so the text, as it was.
    if (m_searchingCount == ispCount)
        return;
    setStatusText(qs(searchingStatusText(ispCount)));
    m_searchingCount = ispCount;
}

QString Form1::statusText() const
{
    return m_statusLabel->text();
}

int Form1::helpTopicFor(const QWidget* widget) const
{
    for (const QWidget* w = widget; w != nullptr && w != this; w = w->parentWidget()) {
        if (w == m_tabRTF || w == m_tabRTF->tabBar())
            return m_tabHelpTopic;
        const int topic = w->property(kHelpTopicProperty).toInt();
        if (topic > 0)
            return topic;
    }
    return 0;
}

void Form1::showHelpForFocus()
{
    startHelpViewer(m_helpFile, helpTopicFor(focusWidget()));
}

void Form1::mnuHelpHelp_Click()
{
    startHelpViewer(m_helpFile, 0);
}

void Form1::mnuHelpVer_Click()
{
    // Dated from the file the search reads, not one in the current directory.
    Form2 dialog(m_dataFile, this);
    dialog.exec();
}

// ---- result list ------------------------------------------------------------

void Form1::ListView1_ColumnClick(int columnHeader)
{
    if (columnHeader == m_lastSortColumn)
        m_sortOrder = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    else
        m_sortOrder = Qt::AscendingOrder;
    m_lastSortColumn = columnHeader;
    m_sortKey = columnHeader - 1;
    // Sorted once here; rows the next search appends stay in their order.
    m_model->sort(m_sortKey, m_sortOrder);
    m_listView1->header()->setSortIndicatorShown(true);
    m_listView1->header()->setSortIndicator(m_sortKey, m_sortOrder);
}

void Form1::ListView1_MouseDown(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    const int row = m_listView1->selectedRow();
    if (row < 0)
        return;
    m_listView1->setCursor(Qt::WaitCursor);
    openWebAddress(m_model->text(row, ResultRow::ColumnCount - 1));
    m_listView1->unsetCursor();
}

void Form1::addResultRow(const ResultRow& row)
{
    // The list is hidden while a search fills it: its rows are announced in
    // one batch before each event point and before it is shown.
    m_model->queueRow(row);
}

// ---- search run --------------------------------------------------------------

void Form1::showMissingDataFileMessage(SearchFailure failure)
{
    // A closed window shows nothing more.
    if (m_closed)
        return;
    QMessageBox box(QMessageBox::NoIcon, qs(kApplicationTitle), qs(kMissingDataFileMessage),
        QMessageBox::Ok, this);
    box.setInformativeText(qs(failureReason(failure)));
    if (messageBoxHook()) {
        messageBoxHook()(box);
        return;
    }
    box.exec();
}

void Form1::showSearchFailedMessage(SearchFailure failure)
{
    if (m_closed)
        return;
    QMessageBox box(QMessageBox::Warning, qs(kApplicationTitle), qs(kSearchFailedMessage),
        QMessageBox::Ok, this);
    box.setInformativeText(qs(failureReason(failure)));
    if (messageBoxHook()) {
        messageBoxHook()(box);
        return;
    }
    box.exec();
}

void Form1::reportProgress()
{
    if (m_form3) {
        clsProgressBar& bar = m_form3->progressBar();
        bar.setValue(bar.Value() + kProgressStep);
        bar.setUnit(QString::number(bar.Value() * 100 / kRecordsFor100Percent) + QLatin1Char('%'));
    }
    if (m_status.SearchBusy)
        setSearchingStatusText(m_status.IspCount);
    // Events are processed at every report; the screen gets a new picture,
    // and the hidden list its new rows, only when a frame is due.
    if (m_pacer.tick())
        m_model->flushQueuedRows();
    QCoreApplication::processEvents();
}

void Form1::pacePaints(bool on)
{
    PaintPacer* const pacer = on ? &m_pacer : nullptr;
    m_statusLabel->setPacer(pacer);
    if (m_form3)
        m_form3->Picture1()->setPacer(pacer);
    if (!on)
        m_pacer.release();
}

bool Form1::expandWhilePainting(SearchSession& session)
{
    // The expansion runs on a worker while this thread keeps the windows
    // painted. Input waits in the window system's queue, and a close of the
    // window or a stop (a timer can press the button) wait as well, until
    // the first event point: nothing reaches the search, and nothing touches
    // the session, while the copy is being written.
    std::future<bool> expanded;
    try {
        expanded = std::async(std::launch::async, [&session] { return session.expand(); });
    } catch (const std::system_error&) {
        return session.expand();
    }
    m_expanding = true;
    const HeldClose heldClose(*this);
    if (expansionHook())
        expansionHook()();
    constexpr QEventLoop::ProcessEventsFlags paintOnly
        = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    while (expanded.wait_for(kExpansionPaintInterval) != std::future_status::ready) {
        m_pacer.tick();
        QCoreApplication::processEvents(paintOnly);
    }
    m_expanding = false;
    if (std::exchange(m_stopHeld, false))
        QMetaObject::invokeMethod(this, &Form1::Command1_Click, Qt::QueuedConnection);
    return expanded.get();
}

void Form1::Command1_Click()
{
    // A press while a search is still on the stack is a stop, also once that
    // search has been told to stop: a search nested inside another would
    // open a second copy of the data file.
    if (m_status.SearchBusy || m_searchActive) {
        if (m_expanding)
            m_stopHeld = true;
        else
            finishSearch();
        return;
    }
    m_searchActive = true;
    const auto searchEnded = qScopeGuard([this] { m_searchActive = false; });
    m_failure = SearchFailure::None;
    if (m_form3) {
        m_form3->progressBar().setValue(0);
        m_form3->progressBar().setUnit(QStringLiteral("0%"));
        m_form3->showProgress();
    }
    if (outerHeight() < kRaisedOuterHeight)
        setOuterHeight(kRaisedOuterHeight);
    m_status.SearchBusy = true;
    setCursor(Qt::BusyCursor);
    m_command1->setText(qs(u"中止(&S)"));
    setCancelButton(true);
    setDefaultButton(false);
    LockCriteria();
    m_listView1->hide();
    m_statusBar1->show();
    QCoreApplication::processEvents();
    pacePaints(true);

    // The run's filter starts from its reset state.
    const SearchCriteria criteria = ReadSearchCriteria(criteriaControls());
    setStatusText(qs(kInitialisingStatusText));
    m_model->clear();
    m_listView1->header()->setSortIndicator(-1, m_sortOrder);
    m_status.IspCount = 0;
    setSearchingStatusText(0);

    SearchSession session(m_dataFile, m_workFilePath);
    // A stop pressed during this search finishes it from a nested call, which
    // must close this session's copy.
    SearchSession* const outerSession = std::exchange(m_currentSession, &session);
    const auto sessionEnded = qScopeGuard([&] { m_currentSession = outerSession; });
    if (!expandWhilePainting(session)) {
        m_failure = session.failure();
        pacePaints(false);
        showMissingDataFileMessage(m_failure);
        finishSearch();
        return;
    }
    session.open(criteria);
    QCoreApplication::processEvents();
    Form1SearchHooks hooks(*this);
    session.runRecordLoop(hooks);
    if (session.failure() != SearchFailure::None) {
        // Said before the list is shown, so a cut-short list never passes
        // for the search's answer.
        m_failure = session.failure();
        if (m_status.SearchBusy)
            setSearchingStatusText(m_status.IspCount);
        pacePaints(false);
        showSearchFailedMessage(m_failure);
    }
    finishSearch();
}

void Form1::finishSearch()
{
    // The last pictures of the search go on the screen as they are.
    pacePaints(false);
    m_model->flushQueuedRows();
    if (m_currentSession != nullptr)
        m_currentSession->finish();
    else
        SearchSession::deleteCopy(m_workFilePath);
    if (m_form3)
        m_form3->progressBar().setUnit(QStringLiteral("100%"));
    if (!m_closed) {
        UnlockCriteria();
        unsetCursor();
        m_command1->setText(qs(u"検索開始(&I)"));
        setCancelButton(false);
        setDefaultButton(true);
        setStatusText(endsWithoutCount(m_failure)
                ? qs(kSearchFailedStatusPrefix) + qs(failureReason(m_failure))
                : qs(finalStatusText(m_status.IspCount)));
        m_listView1->resize(std::max(0, twips(outerWidth() - 100)), m_listView1->height());
        if (outerHeight() >= 3700)
            m_listView1->resize(m_listView1->width(), twips(outerHeight() - 3200));
    }
    m_status.SearchBusy = false;
    if (!m_closed)
        m_listView1->show();
    if (m_form3)
        m_form3->hide();
}

} // namespace kumoroku
