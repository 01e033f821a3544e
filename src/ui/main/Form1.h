#pragma once

#include "search/ResultRow.h"
#include "search/SearchCriteria.h"
#include "search/SearchSession.h"
#include "ui/main/CriteriaPages.h"
#include "ui/main/SearchController.h"
#include "ui/progress/Form3.h"
#include "ui/progress/PaintPacer.h"
#include "ui/progress/clsProgressBar.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;
class QMenu;
class QMessageBox;
class QPushButton;
class QShortcut;
class QStatusBar;

namespace kumoroku {

class HelpViewerProcess;
class ResultListModel;
class ResultListView;
class SearchSession;
class StatusText;
class clsSystemFolder;
struct SearchStatus;

// The main window: four criteria pages on a tab strip, the search, reset and
// exit buttons, the result list and the status bar. Places and sizes are
// given in twips and set absolutely.
class Form1 final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form1)

public:
    // dataFile defaults to the kumoroku.dat that platform::findDataFile finds,
    // workFilePath to kensaku.tmp in the temporary folder (composed at
    // start-up).
    explicit Form1(SearchStatus& status, std::filesystem::path dataFile = {},
        std::filesystem::path workFilePath = {}, QWidget* parent = nullptr);
    ~Form1() override;

    // The working copy's path, fixed for the window's lifetime.
    const std::filesystem::path& WorkFilePath() const { return m_workFilePath; }
    const std::filesystem::path& dataFile() const { return m_dataFile; }
    void setDataFile(const std::filesystem::path& path) { m_dataFile = path; }
    const QString& helpFile() const { return m_helpFile; }
    // The window's one help viewer; it ends when the window closes.
    const HelpViewerProcess& helpViewer() const { return *m_helpViewer; }

    // Outer size (frame included) in twips.
    int outerWidth() const;
    int outerHeight() const;
    void setOuterWidth(int twipsValue);
    void setOuterHeight(int twipsValue);

    // Button roles: Enter presses Command1 while it is the default button
    // (wherever the focus is but on the list or another push button), Esc
    // while it is the cancel button.
    bool isDefaultButton() const { return m_default; }
    bool isCancelButton() const { return m_cancel; }

    // The help topic F1 opens for a widget: its own, else its page's, the
    // tab strip's once a tab was selected; 0 (contents) otherwise.
    int helpTopicFor(const QWidget* widget) const;
    int tabHelpTopic() const { return m_tabHelpTopic; }

    std::int32_t LastSortColumn() const { return m_lastSortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    int sortKey() const { return m_sortKey; }

    CriteriaControls criteriaControls() const;
    QString statusText() const;

    // The progress dialog's bar; the dialog lives until the window closes.
    clsProgressBar& progressBar() { return m_form3->progressBar(); }
    Form3* form3() const { return m_form3.data(); }

    // Replaces the modal message box in tests: the hook gets the box as it
    // would be shown, and the box is not run.
    static void setMessageBoxHookForTesting(std::function<void(QMessageBox&)> hook);
    // Replaces the save dialog in tests: the hook gets the dialog as it would
    // be shown, may pick a filter on it, and returns the chosen path (empty:
    // cancelled).
    static void setSaveDialogHookForTesting(std::function<QString(QFileDialog&)> hook);
    // Runs on the window's thread while the data file is being expanded.
    static void setExpansionHookForTesting(std::function<void()> hook);

    CriteriaPages* TabRTF() const { return m_tabRTF; }
    QFrame* FraTab(int index) const { return m_tabRTF->FraTab(index); }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    ResultListView* ListView1() const { return m_listView1; }
    ResultListModel* listModel() const { return m_model; }
    QStatusBar* StatusBar1() const { return m_statusBar1; }
    // Beside the status text: how many lines the last search passed over as
    // far too long to be records; hidden when none.
    QLabel* skippedLinesNotice() const { return m_skippedNotice; }
    QMenu* mnuFile() const { return m_mnuFile; }
    QAction* mnuFileSave() const { return m_mnuFileSave; }
    QAction* mnuFileExit() const { return m_mnuFileExit; }
    QMenu* mnuHelp() const { return m_mnuHelp; }
    QAction* mnuHelpHelp() const { return m_mnuHelpHelp; }
    QAction* mnuHelpVer() const { return m_mnuHelpVer; }

    // The criteria controls, which live on the pages.
    QLineEdit* Place1() const { return m_tabRTF->Place1(); }
    QLineEdit* FormMoney1() const { return m_tabRTF->FormMoney1(); }
    QLineEdit* FormMoney2() const { return m_tabRTF->FormMoney2(); }
    QLineEdit* FormFirst() const { return m_tabRTF->FormFirst(); }
    QLineEdit* FormHour() const { return m_tabRTF->FormHour(); }
    QLineEdit* FormHome() const { return m_tabRTF->FormHome(); }
    QLineEdit* FormEstimate() const { return m_tabRTF->FormEstimate(); }
    QCheckBox* FormKotei() const { return m_tabRTF->FormKotei(); }
    QCheckBox* FormJuko() const { return m_tabRTF->FormJuko(); }
    QCheckBox* FormJuryo() const { return m_tabRTF->FormJuryo(); }
    QCheckBox* FormShiharai() const { return m_tabRTF->FormShiharai(); }
    QCheckBox* Piafs() const { return m_tabRTF->Piafs(); }
    QCheckBox* Modem(int index) const { return m_tabRTF->Modem(index); }
    QRadioButton* FormPlace2(int index) const { return m_tabRTF->FormPlace2(index); }
    QRadioButton* FormCgi(int index) const { return m_tabRTF->FormCgi(index); }

    // Handlers of the window's events, named after their controls.
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void TabRTF_Click();
    void FormPlace2_Click(int index);
    void LockCriteria();
    void UnlockCriteria();
    void ListView1_ColumnClick(int columnHeader);
    void ListView1_MouseDown(Qt::MouseButton button);
    void mnuFileSave_Click();
    void mnuHelpHelp_Click();
    void mnuHelpVer_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    friend class Form1SearchHooks;

    void createControls();
    void createMenuAndShortcuts();
    void createFileMenu();
    void setFocusOrder();
    void Form_Load();
    void Form_Unload();

    void setDefaultButton(bool on);
    void setCancelButton(bool on);
    void setStatusText(const QString& text);
    void setSearchingStatusText(std::int32_t ispCount);
    // The box for a search that could not start (missingData) or not finish.
    void showFailureMessage(bool missingData, SearchFailure failure);
    void reportProgress();
    bool expandWhilePainting(SearchSession& session);
    void pacePaints(bool on);
    // Before a save replaces a file: true when it may.
    bool confirmReplace(const QString& path);
    void addResultRow(const ResultRow& row);
    void prepareListForSearch(bool withEstimate);
    void showRowAddress(int row);
    void updateSaveAction();
    void finishSearch();
    void showHelpForFocus();
    // Once a dialog of ours has gone: the keyboard back to this window, and
    // to control when it can take it.
    void takeFocusBack(QWidget* control = nullptr);
    void applyOuterSizeOnceFramed();
    // The outer size, in pixels, that keeps the window within its screen's
    // usable area where it stands.
    QSize roomOnScreen() const;
    bool isFocusStop(const QWidget* widget) const;

    SearchStatus& m_status;
    std::filesystem::path m_dataFile;
    std::filesystem::path m_workFilePath;
    std::unique_ptr<clsSystemFolder> m_systemFolder;
    QString m_helpFile;
    HelpViewerProcess* m_helpViewer;
    QPointer<Form3> m_form3;
    SearchSession* m_currentSession = nullptr;
    // Paints of the bar and the status text during a search, at most one a frame.
    PaintPacer m_pacer;
    // Why the current or last search ended early, when it failed.
    SearchFailure m_failure = SearchFailure::None;
    std::int64_t m_skippedLines = 0;
    SearchController m_search;
    // Where the focus was when the search started; the lock moves it on.
    QPointer<QWidget> m_focusBeforeSearch;
    // Given the focus again when the window is next activated.
    QPointer<QWidget> m_focusOnActivation;
    // The outer size last asked for, in twips, and whether it still has to
    // be applied again because the window manager had not framed the window.
    QSize m_wantedOuterSize;
    bool m_outerSizeUnframed = false;
    // The count in the status text while it is the searching text.
    std::optional<std::int32_t> m_searchingCount;

    bool m_default = true;
    bool m_cancel = false;
    int m_tabHelpTopic = 0;
    std::int32_t m_lastSortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortKey = 0;
    // Where the estimate column goes when it comes back: after this logical
    // column (-1: first), at this width in pixels; first after the monthly fee.
    int m_estimateAfter = 3;
    int m_estimateWidth = 0;
    QString m_saveFolder;

    QWidget* m_client = nullptr;
    CriteriaPages* m_tabRTF = nullptr;
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    ResultListView* m_listView1 = nullptr;
    ResultListModel* m_model = nullptr;
    QStatusBar* m_statusBar1 = nullptr;
    StatusText* m_statusLabel = nullptr;
    QLabel* m_skippedNotice = nullptr;
    QMenu* m_mnuFile = nullptr;
    QAction* m_mnuFileSave = nullptr;
    QAction* m_mnuFileExit = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QAction* m_mnuHelpHelp = nullptr;
    QAction* m_mnuHelpVer = nullptr;
    QShortcut* m_escShortcut = nullptr;
};

} // namespace kumoroku
