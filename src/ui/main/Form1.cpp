#include "ui/main/Form1.h"

#include "data/WorkingCopy.h"
#include "platform/DataLocations.h"
#include "platform/SystemFolder.h"
#include "platform/qt/HelpLauncher.h"
#include "platform/qt/QtText.h"
#include "platform/qt/ShellOpen.h"
#include "platform/qt/WindowFocus.h"
#include "platform/text/DisplayText.h"
#include "search/SearchRun.h"
#include "search/SearchSession.h"
#include "search/SearchStatus.h"
#include "search/SearchTexts.h"
#include "ui/about/Form2.h"
#include "ui/main/AccessKeys.h"
#include "ui/main/CostPictureWindow.h"
#include "ui/main/ResultListFile.h"
#include "ui/main/ResultListModel.h"
#include "ui/main/ResultListView.h"
#include "ui/main/RowAddress.h"
#include "ui/main/StatusText.h"
#include "ui/main/UiLook.h"
#include "ui/progress/Form3.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <algorithm>
#include <chrono>
#include <future>
#include <numeric>
#include <system_error>
#include <utility>

namespace kumoroku {

namespace {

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

// Shows the box and waits for it to be closed, or hands it to the test hook.
void execMessageBox(QMessageBox& box)
{
    if (messageBoxHook()) {
        messageBoxHook()(box);
        return;
    }
    box.exec();
    if (QWidget* owner = box.parentWidget(); owner != nullptr && owner->isVisible())
        takeKeyboardFocus(*owner->window());
}

// Text from outside (an address from the data, a file name) as a box shows
// it: the controls that would disguise it escaped.
QString forDisplay(const QString& text)
{
    return toQString(text::escapedForDisplay(fromQString(text)));
}

std::function<void()>& expansionHook()
{
    static std::function<void()> hook;
    return hook;
}

std::function<QString(QFileDialog&)>& saveDialogHook()
{
    static std::function<QString(QFileDialog&)> hook;
    return hook;
}

// A missing data file is the designed end with no rows; every other failure
// leaves a list that is not the search's answer, and the status says so.
bool endsWithoutCount(SearchFailure failure)
{
    return failure != SearchFailure::None && failure != SearchFailure::DataFileNotFound
        && failure != SearchFailure::DataFolderNotFound;
}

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
    bool keepGoing() override { return m_window.m_search.keepGoing(); }
    void rowListed(const ListedRow& row, std::int32_t, std::int32_t ispCount) override
    {
        m_window.addResultRow(row.row());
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
    , m_helpViewer(new HelpViewerProcess(this))
    , m_search(status)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(qs(u"クモロク for Windows"));
    setWindowIcon(applicationIcon());
    setFont(japaneseUiFont());
    createControls();
    createMenuAndShortcuts();
    setFocusOrder();
    Form_Load();
    new AccessKeys(this, m_tabRTF, menuBar());
    // The first stop of the focus order has the focus when the window opens.
    Place1()->setFocus(Qt::OtherFocusReason);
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

void Form1::setSaveDialogHookForTesting(std::function<QString(QFileDialog&)> hook)
{
    saveDialogHook() = std::move(hook);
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

    m_tabRTF = place(new CriteriaPages(m_client), "TabRTF", 120, 30, 6135, 2175);
    m_command1
        = place(new QPushButton(qs(u"検索開始(&I)"), m_client), "Command1", 6480, 720, 1455, 375);
    m_command3 = place(
        new QPushButton(qs(u"新しい条件(&W)"), m_client), "Command3", 6480, 1200, 1455, 375);
    m_command2
        = place(new QPushButton(qs(u"終了(&X)"), m_client), "Command2", 6480, 1680, 1455, 375);
    // Enter on the focused reset or exit button presses that button, as
    // the platform's dialogs do; elsewhere it presses Command1 (keyPressEvent).
    m_command1->setAutoDefault(false);
    m_command2->setAutoDefault(true);
    m_command3->setAutoDefault(true);
    m_tabRTF->setResetButton(m_command3);
    connect(m_command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_command2, &QPushButton::clicked, this, &Form1::Command2_Click);
    connect(m_command3, &QPushButton::clicked, this, &Form1::Command3_Click);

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
    connect(m_listView1, &ResultListView::columnClicked, this,
        [this](int logicalIndex) { ListView1_ColumnClick(logicalIndex + 1); });
    connect(m_listView1, &ResultListView::mouseDown, this, &Form1::ListView1_MouseDown);
    connect(m_listView1, &ResultListView::rowHovered, this, &Form1::showRowAddress);

    m_statusBar1 = new QStatusBar(this);
    m_statusBar1->setObjectName(QStringLiteral("StatusBar1"));
    m_statusLabel = new StatusText(qs(u"0社のプロバイダーが見つかりました"), m_statusBar1);
    m_statusLabel->setObjectName(QStringLiteral("StatusBar1Text"));
    m_statusBar1->addWidget(m_statusLabel, 1);
    m_skippedNotice = new QLabel(m_statusBar1);
    m_skippedNotice->setObjectName(QStringLiteral("StatusBar1Skipped"));
    m_statusBar1->addPermanentWidget(m_skippedNotice);
    m_skippedNotice->hide();
    m_statusBar1->setFixedHeight(twips(255));
    setStatusBar(m_statusBar1);
    m_statusBar1->hide();
}

void Form1::createFileMenu()
{
    m_mnuFile = menuBar()->addMenu(qs(u"ファイル(&F)"));
    m_mnuFile->setObjectName(QStringLiteral("mnuFile"));
    m_mnuFileSave = m_mnuFile->addAction(qs(u"結果を保存(&S)..."));
    m_mnuFileSave->setObjectName(QStringLiteral("mnuFileSave"));
    m_listView1->setSaveAction(m_mnuFileSave);
    m_mnuFileChart = m_mnuFile->addAction(qs(u"料金グラフ(&G)..."));
    m_mnuFileChart->setObjectName(QStringLiteral("mnuFileChart"));
    m_mnuFileChart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    m_listView1->setChartAction(m_mnuFileChart);
    connect(m_mnuFileChart, &QAction::triggered, this, &Form1::mnuFileChart_Click);
    connect(m_listView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        &Form1::updateSaveAction);
    m_mnuFile->addSeparator();
    m_mnuFileExit = m_mnuFile->addAction(qs(u"終了(&X)"));
    m_mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    connect(m_mnuFileSave, &QAction::triggered, this, &Form1::mnuFileSave_Click);
    connect(m_mnuFileExit, &QAction::triggered, this, &Form1::Command2_Click);
    connect(m_mnuFile, &QMenu::aboutToShow, this, &Form1::updateSaveAction);
    connect(m_model, &QAbstractItemModel::modelReset, this, &Form1::updateSaveAction);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &Form1::updateSaveAction);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &Form1::updateSaveAction);
    updateSaveAction();
}

void Form1::createMenuAndShortcuts()
{
    createFileMenu();
    m_mnuHelp = menuBar()->addMenu(qs(u"ヘルプ(&H)"));
    m_mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    m_mnuHelpHelp = m_mnuHelp->addAction(qs(u"ヘルプの表示(&H)"));
    m_mnuHelpHelp->setObjectName(QStringLiteral("mnuHelpHelp"));
    m_mnuHelpVer = m_mnuHelp->addAction(qs(u"バージョン情報(&A)..."));
    m_mnuHelpVer->setObjectName(QStringLiteral("mnuHelpVer"));
    connect(m_mnuHelpHelp, &QAction::triggered, this, &Form1::mnuHelpHelp_Click);
    connect(m_mnuHelpVer, &QAction::triggered, this, &Form1::mnuHelpVer_Click);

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
    const CriteriaPages& c = *m_tabRTF;
    // The tab strip's stop is its row of tabs: the strip itself holds the
    // pages, whose controls have places of their own in the order.
    const std::array<QWidget*, 29> order { c.Place1(), c.FormPlace2(0), c.FormMoney1(),
        c.FormMoney2(), c.FormFirst(), c.FormHour(), c.FormKotei(), c.FormJuko(), c.FormJuryo(),
        c.Modem(0), c.Modem(1), c.Modem(2), c.Modem(3), c.Modem(4), c.Modem(5), c.Modem(6),
        c.FormHome(), c.FormCgi(0), m_command1, m_command3, m_command2, m_tabRTF->tabBar(),
        m_listView1, c.FormCgi(1), c.FormPlace2(1), c.FormPlace2(2), c.FormCgi(2), c.Piafs(),
        c.FormShiharai() };
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
    // The hours page, an addition, comes after the design's whole order.
    const std::array<QWidget*, 9> added { c.FormShiharai(), c.FormEstimate(), c.FormNightHours(),
        c.FormCallYen(), c.FormCallMinutes(), c.FormNationwideYen(), c.FormNationwideMinutes(),
        c.FormNightService(), c.FormNightFee() };
    for (std::size_t i = 0; i + 1 < added.size(); ++i)
        setTabOrder(added[i], added[i + 1]);
}

bool Form1::isFocusStop(const QWidget* widget) const
{
    if (widget->window() != this || !widget->isEnabled() || widget->focusProxy() != nullptr)
        return false;
    // Of an option group only the selected button is a stop. (Qt takes the
    // Tab stop off the other buttons of a group only once one had the focus.)
    if (const auto* option = qobject_cast<const QRadioButton*>(widget);
        option != nullptr && option->group() != nullptr) {
        if (!option->isChecked())
            return false;
    } else if ((widget->focusPolicy() & Qt::TabFocus) == 0) {
        return false;
    }
    // A control on a page behind the one in front is a stop as well: going
    // there brings its page to the front.
    return m_tabRTF->isShownOrBehind(widget);
}

bool Form1::focusNextPrevChild(bool next)
{
    // Qt's own chain skips the hidden pages and stops on every option. A
    // focus that leaves a control being hidden with its page, or disabled by
    // the lock, moves on as Qt moves it, without turning the pages.
    QWidget* from = focusWidget() != nullptr ? focusWidget() : this;
    if (!from->isVisible() || !from->isEnabled())
        return QMainWindow::focusNextPrevChild(next);
    QWidget* to = from;
    do {
        to = next ? to->nextInFocusChain() : to->previousInFocusChain();
    } while (to != from && !isFocusStop(to));
    if (to == from)
        return QMainWindow::focusNextPrevChild(next);
    m_tabRTF->bringToFront(to);
    to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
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

    m_tabRTF->layOutPages();
    connect(m_tabRTF, &QTabWidget::currentChanged, this, &Form1::TabRTF_Click);

    m_listView1->addExStyle(ResultListView::FullRowSelect);
    m_listView1->addExStyle(ResultListView::TrackSelect);
    m_listView1->addExStyle(ResultListView::HeaderDragDrop);
    m_listView1->addExStyle(ResultListView::OneClickActivate);

    // Without an owner (a window of its own); deleted when this one closes.
    m_form3 = new Form3();
    connect(m_form3, &Form3::cancelRequested, this, [this] { m_search.cancel(); });
    connect(
        m_form3, &Form3::activatedWhileHidden, this, [this] { takeFocusBack(focusWidget()); },
        Qt::QueuedConnection);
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
    m_wantedOuterSize.setWidth(twipsValue);
    const int frame = frameGeometry().width() - width();
    if (frameGeometry().size() == size())
        m_outerSizeUnframed = true;
    const int outer
        = std::min(twips(twipsValue), std::max(roomOnScreen().width(), frameGeometry().width()));
    resize(std::max(0, outer - frame), height());
    Form_Resize();
}

void Form1::setOuterHeight(int twipsValue)
{
    m_wantedOuterSize.setHeight(twipsValue);
    const int frame = frameGeometry().height() - height();
    if (frameGeometry().size() == size())
        m_outerSizeUnframed = true;
    const int outer
        = std::min(twips(twipsValue), std::max(roomOnScreen().height(), frameGeometry().height()));
    resize(width(), std::max(0, outer - frame));
    Form_Resize();
}

QSize Form1::roomOnScreen() const
{
    // A window grown past the screen's usable area (a compositor that places
    // windows itself put it there) grows less: never past its right and
    // bottom edges, from where the window's frame begins.
    const QScreen* on = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    if (on == nullptr)
        return { QWIDGETSIZE_MAX, QWIDGETSIZE_MAX };
    const QRect area = on->availableGeometry();
    const QRect outer = frameGeometry();
    return { area.right() + 1 - std::clamp(outer.left(), area.left(), area.right()),
        area.bottom() + 1 - std::clamp(outer.top(), area.top(), area.bottom()) };
}

void Form1::applyOuterSizeOnceFramed()
{
    // The frame is known only once the window manager has framed the
    // window, after it is shown: an outer size asked for before then was
    // applied to the client area and must be applied again.
    if (!m_outerSizeUnframed || frameGeometry().size() == size()
        || (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    m_outerSizeUnframed = false;
    if (m_wantedOuterSize.height() > 0)
        setOuterHeight(m_wantedOuterSize.height());
    if (m_wantedOuterSize.width() > 0)
        setOuterWidth(m_wantedOuterSize.width());
}

void Form1::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    applyOuterSizeOnceFramed();
}

void Form1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    Form_Resize();
    applyOuterSizeOnceFramed();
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
    // A running search stops at its next check; while the copy is being
    // written the close waits for it.
    if (!m_search.close()) {
        event->ignore();
        return;
    }
    Form_Unload();
    event->accept();
}

void Form1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // With no window manager nothing else gives the new window the keys.
    if (!event->spontaneous())
        takeKeyboardFocus(*this);
}

void Form1::takeFocusBack(QWidget* control)
{
    if (m_search.closing() || !isVisible())
        return;
    takeKeyboardFocus(*this);
    if (control != nullptr && control->window() == this && control->isVisible()
        && control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        m_focusOnActivation = control;
    }
}

void Form1::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The window manager's activation may come after the dialog has gone,
    // and Qt then gives the focus to the control the lock had moved it to.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_focusOnActivation) {
        if (m_focusOnActivation->isVisible() && m_focusOnActivation->isEnabled())
            m_focusOnActivation->setFocus(Qt::OtherFocusReason);
        m_focusOnActivation = nullptr;
    }
}

void Form1::Form_Unload()
{
    if (m_currentSession != nullptr)
        m_currentSession->finish();
    else
        SearchSession::deleteCopy(m_workFilePath);
    delete m_form3.data();
    m_helpViewer->close();
}

// ---- criteria pages ---------------------------------------------------------

void Form1::TabRTF_Click()
{
    const int n = m_tabRTF->currentIndex() + 1;
    if (n == 3)
        m_tabRTF->setFocus(Qt::TabFocusReason);
    m_tabHelpTopic = 14 + n;
    m_tabRTF->setCurrentWidget(FraTab(n - 1));
}

void Form1::FormPlace2_Click(int index)
{
    m_tabRTF->FormPlace2_Click(index);
}

void Form1::Command3_Click()
{
    m_tabRTF->reset();
}

void Form1::LockCriteria()
{
    m_tabRTF->setCriteriaEnabled(false);
}

void Form1::UnlockCriteria()
{
    m_tabRTF->setCriteriaEnabled(true);
}

CriteriaControls Form1::criteriaControls() const
{
    return m_tabRTF->criteriaControls();
}

// ---- buttons' roles, status bar, help ---------------------------------------

void Form1::setDefaultButton(bool on)
{
    m_default = on;
}

void Form1::keyPressEvent(QKeyEvent* event)
{
    // A main window has no default button of its own. Enter comes here when
    // the focused control leaves it (text fields, check boxes, options, the
    // tab strip); the list keeps it for its rows, also without a selection.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const QWidget* focus = focusWidget();
    const bool inList
        = focus != nullptr && (focus == m_listView1 || m_listView1->isAncestorOf(focus));
    if (enter && !inList) {
        if (m_default && m_command1->isEnabled())
            m_command1->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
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
        const int topic = topicOf(w);
        if (topic > 0)
            return topic;
    }
    return 0;
}

void Form1::showHelpForFocus()
{
    m_helpViewer->show(m_helpFile, helpTopicFor(focusWidget()));
}

void Form1::mnuHelpHelp_Click()
{
    m_helpViewer->show(m_helpFile, 0);
}

void Form1::mnuHelpVer_Click()
{
    // Dated from the file the search reads, not one in the current directory.
    Form2 dialog(m_dataFile, this);
    dialog.exec();
    takeFocusBack();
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
    const QString address = m_model->text(row, ResultRow::ColumnCount - 1);
    // A refused address says so instead of doing nothing.
    if (!isOpenableWebAddress(address)) {
        m_statusBar1->showMessage(rowAddressStatusText(address));
        m_listView1->unsetCursor();
        return;
    }
    const bool opened = openWebAddress(address);
    m_listView1->unsetCursor();
    // No browser opener installed (xdg-utils is only recommended): Qt says
    // so on standard error alone.
    if (!opened) {
        QMessageBox box(QMessageBox::Warning, qs(kApplicationTitle),
            qs(u"ホームページを開けませんでした。"), QMessageBox::Ok, this);
        box.setInformativeText(
            qs(u"ブラウザーを開くプログラム(xdg-open など)が見つからないか、起動できません。\n")
            + forDisplay(address));
        execMessageBox(box);
    }
}

void Form1::showRowAddress(int row)
{
    // Over the count text, which comes back when the pointer leaves the rows.
    if (row < 0 || row >= m_model->rowCount()) {
        m_statusBar1->clearMessage();
        return;
    }
    m_statusBar1->showMessage(rowAddressStatusText(m_model->text(row, ResultRow::ColumnCount - 1)));
}

void Form1::prepareListForSearch(bool withEstimate)
{
    // The list is hidden from here on: a hovered row's address would stay.
    m_statusBar1->clearMessage();
    if (withEstimate == m_model->estimateShown())
        return;
    QHeaderView* const header = m_listView1->header();
    if (!withEstimate) {
        // Remembered so that the column comes back where the user had it.
        const int visual = header->visualIndex(kEstimateColumn);
        m_estimateAfter = visual > 0 ? header->logicalIndex(visual - 1) : -1;
        m_estimateWidth = header->sectionSize(kEstimateColumn);
        m_model->setEstimateShown(false);
        return;
    }
    m_model->setEstimateShown(true);
    header->resizeSection(kEstimateColumn,
        m_estimateWidth > 0 ? m_estimateWidth
                            : twips(ResultListModel::columnWidthTwips(kEstimateColumn)));
    const int to = m_estimateAfter < 0 ? 0 : header->visualIndex(m_estimateAfter) + 1;
    header->moveSection(header->visualIndex(kEstimateColumn), to);
    // The total belongs beside the estimate it adds the calls to.
    header->resizeSection(kTotalColumn, twips(ResultListModel::columnWidthTwips(kTotalColumn)));
    const int from = header->visualIndex(kTotalColumn);
    const int beside = header->visualIndex(kEstimateColumn);
    header->moveSection(from, from < beside ? beside : beside + 1);
}

void Form1::updateSaveAction()
{
    m_mnuFileSave->setEnabled(!m_status.SearchBusy && m_model->rowCount() > 0);
    // The picture needs the totals, which come with the hours.
    const qsizetype selected = m_listView1->selectedRows().size();
    m_mnuFileChart->setEnabled(!m_status.SearchBusy && m_model->estimateShown()
        && m_pictureCalls.has_value() && selected >= 1
        && selected <= static_cast<qsizetype>(CostPicture::kMaxPlans));
}

CostPictureWindow* Form1::costPicture() const
{
    return qobject_cast<CostPictureWindow*>(m_costPicture.data());
}

void Form1::mnuFileChart_Click()
{
    updateSaveAction();
    if (!m_mnuFileChart->isEnabled())
        return;
    std::vector<PlanBill> bills;
    QStringList names;
    for (const int row : m_listView1->selectedRows()) {
        bills.push_back(m_model->bill(row));
        names.append(m_model->text(row, 0));
    }
    auto* window = new CostPictureWindow(
        CostPicture(std::move(bills), *m_pictureCalls, m_pictureMinutes), names, this);
    m_costPicture = window;
    window->show();
}

void Form1::mnuFileSave_Click()
{
    if (m_status.SearchBusy || m_model->rowCount() == 0)
        return;
    const QString csvFilter = qs(u"表計算ソフト用 CSV (コンマ区切り) (*.csv)");
    const QString tsvFilter = qs(u"表計算ソフト用 タブ区切りテキスト (*.tsv *.txt)");
    QFileDialog dialog(this, qs(u"結果を保存"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({ csvFilter, tsvFilter });
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    // Asked here once the name is final (confirmReplace), about the file
    // that will really be replaced.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        dialog.setDefaultSuffix(
            filter == tsvFilter ? QStringLiteral("tsv") : QStringLiteral("csv"));
    });
    if (m_saveFolder.isEmpty())
        m_saveFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    dialog.setDirectory(m_saveFolder);
    dialog.selectFile(qs(u"検索結果"));
    QString path;
    if (saveDialogHook()) {
        path = saveDialogHook()(dialog);
    } else {
        const bool accepted = dialog.exec() == QDialog::Accepted;
        takeFocusBack();
        if (accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().constFirst();
    }
    if (path.isEmpty())
        return;
    // The filter picks the format; a native dialog may leave the suffix off.
    const bool tsv = dialog.selectedNameFilter() == tsvFilter;
    if (QFileInfo(path).suffix().isEmpty())
        path += tsv ? QStringLiteral(".tsv") : QStringLiteral(".csv");
    m_saveFolder = QFileInfo(path).absolutePath();
    if (!confirmReplace(path))
        return;

    QList<int> rows(m_model->rowCount());
    std::iota(rows.begin(), rows.end(), 0);
    const std::string table = m_listView1->tableText(
        tsv ? RowDialect::SpreadsheetTsv : RowDialect::SpreadsheetCsv, rows);
    const std::optional<SaveFailure> failure = writeResultFile(path, table);
    if (!failure)
        return;
    QMessageBox box(QMessageBox::Warning, qs(kApplicationTitle),
        qs(u"結果を保存できませんでした。"), QMessageBox::Ok, this);
    box.setInformativeText(
        failure->reason + QLatin1Char('\n') + forDisplay(QDir::toNativeSeparators(path)));
    box.setDetailedText(forDisplay(failure->detail));
    execMessageBox(box);
}

bool Form1::confirmReplace(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString shownPath = forDisplay(QDir::toNativeSeparators(path));
    // A save writes through a symbolic link: what is replaced is its target.
    const QString question = info.isSymLink()
        ? qs(u"「%1」はリンクです。保存するとリンク先の「%2」を置き換えます。よろしいですか?")
              .arg(shownPath,
                  forDisplay(QDir::toNativeSeparators(
                      info.exists() ? info.canonicalFilePath() : info.symLinkTarget())))
        : qs(u"「%1」は既にあります。置き換えますか?").arg(shownPath);
    QMessageBox box(QMessageBox::Question, qs(kApplicationTitle), question,
        QMessageBox::Yes | QMessageBox::No, this);
    box.setDefaultButton(QMessageBox::No);
    execMessageBox(box);
    return box.clickedButton() == box.button(QMessageBox::Yes);
}

void Form1::addResultRow(const ResultRow& row)
{
    // The list is hidden while a search fills it: its rows are announced in
    // one batch before each event point and before it is shown.
    m_model->queueRow(row);
}

// ---- search run --------------------------------------------------------------

void Form1::showFailureMessage(bool missingData, SearchFailure failure)
{
    // A closed window shows nothing more.
    if (m_search.closing())
        return;
    QMessageBox box(missingData ? QMessageBox::NoIcon : QMessageBox::Warning, qs(kApplicationTitle),
        qs(missingData ? kMissingDataFileMessage : kSearchFailedMessage), QMessageBox::Ok, this);
    box.setInformativeText(qs(failureReason(failure).window));
    execMessageBox(box);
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
    // window or a stop (a timer can press the button) are held by the
    // controller until the expansion has ended: nothing reaches the search,
    // and nothing touches the session, while the copy is being written.
    std::future<bool> expanded;
    try {
        expanded = std::async(std::launch::async, [&session] { return session.expand(); });
    } catch (const std::system_error&) {
        return session.expand();
    }
    if (expansionHook())
        expansionHook()();
    constexpr QEventLoop::ProcessEventsFlags paintOnly
        = QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers;
    while (expanded.wait_for(kExpansionPaintInterval) != std::future_status::ready) {
        m_pacer.tick();
        QCoreApplication::processEvents(paintOnly);
    }
    return expanded.get();
}

void Form1::Command1_Click()
{
    // Hours that ask for no estimate although typed are said, not ignored;
    // a press that would start a search starts none then.
    if (m_search.state() == SearchController::State::Idle) {
        if (const QString problem = m_tabRTF->estimateHoursProblem(); !problem.isEmpty()) {
            QMessageBox box(
                QMessageBox::Warning, qs(kApplicationTitle), problem, QMessageBox::Ok, this);
            execMessageBox(box);
            m_tabRTF->focusEstimateHours();
            return;
        }
    }
    switch (m_search.press()) {
    case SearchController::Press::Start:
        break;
    case SearchController::Press::FinishNow:
        finishSearch();
        return;
    case SearchController::Press::Nothing:
        return;
    }
    const auto searchEnded = qScopeGuard([this] { m_search.searchReturned(); });
    m_focusBeforeSearch = focusWidget();
    m_focusOnActivation = nullptr;
    m_failure = SearchFailure::None;
    m_skippedLines = 0;
    if (m_form3) {
        m_form3->progressBar().setValue(0);
        m_form3->progressBar().setUnit(QStringLiteral("0%"));
        m_form3->showProgress();
    }
    if (outerHeight() < kRaisedOuterHeight)
        setOuterHeight(kRaisedOuterHeight);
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
    prepareListForSearch(criteria.EstimateMinutes.has_value());
    // What the list's totals are worked out with, for the cost picture.
    m_pictureCalls.reset();
    if (criteria.EstimateMinutes && criteria.Calls) {
        m_pictureCalls.emplace(criteria.AreaKey, *criteria.Calls);
        m_pictureMinutes = *criteria.EstimateMinutes;
    }
    m_listView1->header()->setSortIndicator(-1, m_sortOrder);
    m_status.IspCount = 0;
    setSearchingStatusText(0);

    SearchSession session(m_dataFile, m_workFilePath);
    // A stop or a close during this search finishes it from a nested call,
    // which must close this session's copy.
    m_currentSession = &session;
    const auto sessionEnded = qScopeGuard([this] { m_currentSession = nullptr; });
    // Stopped at the first event point: there is nothing to expand for.
    if (!m_search.expansionStarts()) {
        finishSearch();
        return;
    }
    const bool expanded = expandWhilePainting(session);
    if (m_search.expansionEnded(expanded))
        close();
    if (!expanded) {
        m_failure = session.failure();
        pacePaints(false);
        showFailureMessage(true, m_failure);
        finishSearch();
        return;
    }
    session.open(criteria);
    QCoreApplication::processEvents();
    Form1SearchHooks hooks(*this);
    session.runRecordLoop(hooks);
    m_skippedLines = session.skippedLineCount();
    if (session.failure() != SearchFailure::None) {
        // Said before the list is shown, so a cut-short list never passes
        // for the search's answer.
        m_failure = session.failure();
        // The rows that filled the memory go first: the box and the status
        // need some of it.
        if (m_failure == SearchFailure::OutOfMemory)
            m_model->clear(ResultListModel::Freeing::AtOnce);
        if (m_status.SearchBusy)
            setSearchingStatusText(m_status.IspCount);
        pacePaints(false);
        showFailureMessage(false, m_failure);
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
    const bool shown = !m_search.closing();
    if (shown) {
        UnlockCriteria();
        unsetCursor();
        m_command1->setText(qs(u"検索開始(&I)"));
        setCancelButton(false);
        setDefaultButton(true);
        setStatusText(endsWithoutCount(m_failure)
                ? qs(kSearchFailedStatusPrefix) + qs(failureReason(m_failure).window)
                : qs(finalStatusText(m_status.IspCount)));
        // The design's count text stays as it is; the notice stands beside it.
        m_skippedNotice->setText(
            QStringLiteral("長すぎて読めない行を %1 行読み飛ばしました").arg(m_skippedLines));
        m_skippedNotice->setVisible(m_skippedLines > 0);
        m_listView1->resize(std::max(0, twips(outerWidth() - 100)), m_listView1->height());
        if (outerHeight() >= 3700)
            m_listView1->resize(m_listView1->width(), twips(outerHeight() - 3200));
    }
    m_search.finished();
    updateSaveAction();
    if (shown)
        m_listView1->show();
    if (m_form3)
        m_form3->hide();
    takeFocusBack(m_focusBeforeSearch);
}

} // namespace kumoroku
