#pragma once

#include <QDialog>
#include <filesystem>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kumoroku {

class LinkLabel;

// The about dialog: program and version, the data file's edition date and
// links to the author. Only its OK button closes it; create a new one for
// every showing so the date is read again.
class Form2 final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Form2)

public:
    explicit Form2(const std::filesystem::path& dataFile, QWidget* parent = nullptr);

    // Esc and the window manager's close must not close the dialog.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load(const std::filesystem::path& dataFile);
    void fitDataDate();
    void Command1_Click();
    void Url1_Click();
    void Mail_Click();
    void Url2_Click();

    QPushButton* m_command1 = nullptr;
    QLineEdit* m_dataDate = nullptr;
    LinkLabel* m_url1 = nullptr;
    LinkLabel* m_mail = nullptr;
    LinkLabel* m_url2 = nullptr;
    QFrame* m_frame1 = nullptr;
    QLabel* m_label5 = nullptr;
    bool m_closingByOk = false;
};

} // namespace kumoroku
