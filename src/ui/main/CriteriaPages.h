#pragma once

#include "search/SearchCriteria.h"

#include <QTabWidget>
#include <array>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QFrame;
class QLineEdit;
class QRadioButton;

namespace kumoroku {

// The tab strip with the four criteria pages (area, fees, speed, home page)
// and a fifth for the hours of the monthly estimate, and their controls: what
// a search reads, greying the area-code field for nationwide-only searches,
// the reset to the start values, and the lock that holds the conditions still
// while a search runs.
class CriteriaPages final : public QTabWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CriteriaPages)

public:
    static constexpr int PageCount = 5;

    explicit CriteriaPages(QWidget* parent = nullptr);
    ~CriteriaPages() override;

    // Lays the pages onto the tab strip, borderless, the first in front.
    void layOutPages();

    // The button that resets the criteria: it is locked with them.
    void setResetButton(QAbstractButton* button) { m_resetButton = button; }

    CriteriaControls criteriaControls() const;

    // Locks (false) or unlocks (true) every criteria control; the six text
    // fields take the greyed or the normal colours. Values never change.
    void setCriteriaEnabled(bool enabled);

    // Restores every criteria control to its start value; the page in front
    // stays as it is.
    void reset();

    // An option of the area group was selected: only nationwide access
    // points (2) greys and disables the area-code field, the others restore it.
    void FormPlace2_Click(int index);

    // Why the hours text asks for no estimate although it is not empty, in
    // the window's words; empty when the text is empty or reads as hours.
    QString estimateHoursProblem() const;

    // Brings the hours field's page to the front and the focus to the field.
    void focusEstimateHours();

    // The page a widget lies on, or -1.
    int pageOf(const QWidget* widget) const;

    // Whether a widget is shown, or lies on a page behind the one in front
    // where bringing its page to the front shows it.
    bool isShownOrBehind(const QWidget* widget) const;

    // Brings the page of a control to the front; the focus is held on the
    // tab strip while the pages turn, so that hiding the old page does not
    // send it on a way of its own.
    void bringToFront(const QWidget* control);

    QFrame* FraTab(int index) const { return m_fraTab.at(static_cast<std::size_t>(index)); }
    QLineEdit* Place1() const { return m_place1; }
    QLineEdit* FormMoney1() const { return m_formMoney1; }
    QLineEdit* FormMoney2() const { return m_formMoney2; }
    QLineEdit* FormFirst() const { return m_formFirst; }
    QLineEdit* FormHour() const { return m_formHour; }
    QLineEdit* FormHome() const { return m_formHome; }
    // The hours a month for the estimate column, a fraction allowed, or
    // empty; any other text is marked as not acceptable.
    QLineEdit* FormEstimate() const { return m_formEstimate; }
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

private:
    void createPage0();
    void createPage1();
    void createPage2();
    void createPage3();
    void createPage4();
    static void setFieldLook(QLineEdit* field, bool greyed);
    void markEstimateHours();
    std::array<QLineEdit*, 6> textFields() const;

    QAbstractButton* m_resetButton = nullptr;
    std::array<QFrame*, PageCount> m_fraTab {};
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
    QLineEdit* m_formEstimate = nullptr;
    QString m_estimateTip;
};

} // namespace kumoroku
