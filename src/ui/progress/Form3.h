#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kumoroku {

class PictureBox;
struct SearchStatus;

// The modeless progress dialog shown while a search runs.
class Form3 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form3)

public:
    explicit Form3(SearchStatus& status, QWidget* parent = nullptr);
    ~Form3() override;

    PictureBox* Picture1() const { return m_picture1; }
    QPushButton* cmdCancel() const { return m_cmdCancel; }
    QLabel* Label1() const { return m_label1; }
    QLabel* Label2() const { return m_label2; }

    // Shows the dialog without blocking; centred the first time only.
    void showProgress();

    void cmdCancel_Click();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    SearchStatus& m_status;
    QLabel* m_label1 = nullptr;
    QLabel* m_label2 = nullptr;
    PictureBox* m_picture1 = nullptr;
    QPushButton* m_cmdCancel = nullptr;
    bool m_placed = false;
};

} // namespace kumoroku
