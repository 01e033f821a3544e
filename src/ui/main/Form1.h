#pragma once

#include "search/ResultRow.h"
#include "search/SearchCriteria.h"
#include "search/SearchSession.h"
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
class QButtonGroup;
class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QRadioButton;
class QShortcut;
class QStatusBar;
class QTabWidget;

namespace kumoroku {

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

    // Outer size (frame included) in twips.
    int outerWidth() const;
    int outerHeight() const;
    void setOuterWidth(int twipsValue);
    void setOuterHeight(int twipsValue);

    // Button roles: Enter presses Command1 while it is the default button,
    // Esc while it is the cancel button.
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
    // Runs on the window's thread while the data file is being expanded.
    static void setExpansionHookForTesting(std::function<void()> hook);

    QTabWidget* TabRTF() const { return m_tabRTF; }
    QFrame* FraTab(int index) const { return m_fraTab.at(static_cast<std::size_t>(index)); }
    QPushButton* Command1() const { return m_command1; }
    QPushButton* Command2() const { return m_command2; }
    QPushButton* Command3() const { return m_command3; }
    ResultListView* ListView1() const { return m_listView1; }
    ResultListModel* listModel() const { return m_model; }
    QStatusBar* StatusBar1() const { return m_statusBar1; }
    QMenu* mnuHelp() const { return m_mnuHelp; }
    QAction* mnuHelpHelp() const { return m_mnuHelpHelp; }
    QAction* mnuHelpVer() const { return m_mnuHelpVer; }

    QLineEdit* Place1() const { return m_place1; }
    QLineEdit* FormMoney1() const { return m_formMoney1; }
    QLineEdit* FormMoney2() const { return m_formMoney2; }
    QLineEdit* FormFirst() const { return m_formFirst; }
    QLineEdit* FormHour() const { return m_formHour; }
    QLineEdit* FormHome() const { return m_formHome; }
    QCheckBox* FormKotei() const { return m_formKotei; }
    QCheckBox* FormJuko() const { return m_formJuko; }
    QCheckBox* FormJuryo() const { return m_formJuryo; }
    QCheckBox* FormShiharai() const { return m_formShiharai; }
    QCheckBox* Piafs() const { return m_piafs; }
    QCheckBox* Modem(int index) const { return m_modem.at(static_cast<std::size_t>(index)); }
    QRadioButton* FormPlace2(int index) const
    {
        return m_formPlace2.at(static_cast<std::size_t>(index));
    }
    QRadioButton* FormCgi(int index) const { return m_formCgi.at(static_cast<std::size_t>(index)); }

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
    void mnuHelpHelp_Click();
    void mnuHelpVer_Click();
    void Form_Resize();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class Form1SearchHooks;

    void createControls();
    void createPage0();
    void createPage1();
    void createPage2();
    void createPage3();
    void createMenuAndShortcuts();
    void setFocusOrder();
    void Form_Load();
    void Form_Unload();

    void setDefaultButton(bool on);
    void setCancelButton(bool on);
    void setStatusText(const QString& text);
    void setSearchingStatusText(std::int32_t ispCount);
    void setFieldLook(QLineEdit* field, bool greyed);
    void showMissingDataFileMessage(SearchFailure failure);
    void showSearchFailedMessage(SearchFailure failure);
    void reportProgress();
    bool expandWhilePainting(SearchSession& session);
    void pacePaints(bool on);
    void addResultRow(const ResultRow& row);
    void finishSearch();
    void showHelpForFocus();
    const std::array<QLineEdit*, 6> textFields() const;

    SearchStatus& m_status;
    std::filesystem::path m_dataFile;
    std::filesystem::path m_workFilePath;
    std::unique_ptr<clsSystemFolder> m_systemFolder;
    QString m_helpFile;
    QPointer<Form3> m_form3;
    SearchSession* m_currentSession = nullptr;
    // Paints of the bar and the status text during a search, at most one a frame.
    PaintPacer m_pacer;
    // Why the current or last search ended early, when it failed.
    SearchFailure m_failure = SearchFailure::None;
    bool m_closed = false;
    bool m_shown = false;
    bool m_searchActive = false;
    // While the data file is expanded on a worker; a stop pressed meanwhile
    // is held for the first event point.
    bool m_expanding = false;
    bool m_stopHeld = false;
    // The count in the status text while it is the searching text.
    std::optional<std::int32_t> m_searchingCount;

    bool m_default = true;
    bool m_cancel = false;
    int m_tabHelpTopic = 0;
    std::int32_t m_lastSortColumn = 0;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    int m_sortKey = 0;

    QWidget* m_client = nullptr;
    QTabWidget* m_tabRTF = nullptr;
    std::array<QFrame*, 4> m_fraTab {};
    QPushButton* m_command1 = nullptr;
    QPushButton* m_command2 = nullptr;
    QPushButton* m_command3 = nullptr;
    ResultListView* m_listView1 = nullptr;
    ResultListModel* m_model = nullptr;
    QStatusBar* m_statusBar1 = nullptr;
    StatusText* m_statusLabel = nullptr;
    QMenu* m_mnuHelp = nullptr;
    QAction* m_mnuHelpHelp = nullptr;
    QAction* m_mnuHelpVer = nullptr;
    std::array<QShortcut*, 2> m_enterShortcuts {};
    QShortcut* m_escShortcut = nullptr;

    QLineEdit* m_place1 = nullptr;
    std::array<QRadioButton*, 3> m_formPlace2 {};
    QButtonGroup* m_place2Group = nullptr;
    QLineEdit* m_formMoney1 = nullptr;
    QLineEdit* m_formMoney2 = nullptr;
    QLineEdit* m_formFirst = nullptr;
    QLineEdit* m_formHour = nullptr;
    QCheckBox* m_formKotei = nullptr;
    QCheckBox* m_formJuko = nullptr;
    QCheckBox* m_formJuryo = nullptr;
    QCheckBox* m_formShiharai = nullptr;
    std::array<QCheckBox*, 7> m_modem {};
    QCheckBox* m_piafs = nullptr;
    QLineEdit* m_formHome = nullptr;
    std::array<QRadioButton*, 3> m_formCgi {};
    QButtonGroup* m_cgiGroup = nullptr;
};

} // namespace kumoroku
