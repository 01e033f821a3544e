#pragma once

#include "ui/progress/clsProgressBar.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace kumoroku {

class PictureBox;

// The modeless progress dialog shown while a search runs: a window of its
// own, without an owner, so that minimising it leaves the main window be.
// Whoever creates it deletes it.
class Form3 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form3)

public:
    Form3();
    ~Form3() override;

    PictureBox* Picture1() const { return m_picture1; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }
    // The bar drawn into Picture1.
    clsProgressBar& progressBar() { return m_progressBar; }

    // Shows the dialog without blocking; centred the first time only.
    void showProgress();

    void cmdCancel_Click();

signals:
    // The cancel button asks the running search to stop.
    void cancelRequested();
    // A window manager gave the focus to the dialog after it was hidden (its
    // showing and hiding were quicker than the window manager): the keys
    // belong to whoever had them before.
    void activatedWhileHidden();

protected:
    bool event(QEvent* event) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    PictureBox* m_picture1 = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    clsProgressBar m_progressBar;
    bool m_placed = false;
};

} // namespace kumoroku
