#include "ui/progress/Form3.h"

#include "platform/qt/QtText.h"
#include "ui/FrameCentring.h"
#include "ui/TitleOnlyFrame.h"
#include "ui/progress/PictureBox.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace kumoroku {

Form3::Form3()
    // Qt::Window, not Qt::Dialog: a dialog is made transient (for the
    // program's leader window when it has no parent) and goes with it.
    : QDialog(nullptr, Qt::Window)
{
    TitleOnlyFrame::keep(this);
    setWindowTitle(QStringLiteral(u"プロバイダーを検索しています"));
    setModal(false);
    setCursor(Qt::BusyCursor);
    setFixedSize(twips(4755), twips(1890));

    // Both labels size themselves to their text in the dialog's font.
    m_label1 = new QLabel(QStringLiteral(u"プロバイダーを検索しています。"), this);
    m_label1->move(twips(240), twips(120));
    m_label1->adjustSize();

    m_label2 = new QLabel(QStringLiteral(u"しばらくお待ちください . . ."), this);
    m_label2->move(twips(240), twips(360));
    m_label2->adjustSize();

    m_picture1 = new PictureBox(this);
    m_picture1->setGeometry(twips(240), twips(720), twips(4335), twips(375));

    m_cmdCancel = new QPushButton(QStringLiteral(u"キャンセル(&C)"), this);
    m_cmdCancel->setGeometry(twips(1440), twips(1320), twips(1815), twips(375));
    // No default button: Enter must not stop a search.
    m_cmdCancel->setAutoDefault(false);
    m_cmdCancel->setDefault(false);
    connect(m_cmdCancel, &QPushButton::clicked, this, &Form3::cmdCancel_Click);
    m_progressBar.setTarget(m_picture1);
    // Named once it is the bar: naming it asks for its accessible interface.
    m_picture1->setAccessibleName(m_label1->text());
}

Form3::~Form3() = default;

bool Form3::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && !isVisible())
        emit activatedWhileHidden();
    return QDialog::event(event);
}

void Form3::showProgress()
{
    if (!m_placed) {
        // Only the first showing is centred; after that the dialog stays
        // where it is, also where the user has dragged it.
        FrameCentring::centre(this);
        m_placed = true;
    }
    // Normal whatever state a window system left it in.
    showNormal();
    activateWindow();
}

void Form3::cmdCancel_Click()
{
    emit cancelRequested();
}

void Form3::reject()
{
    // Esc presses the cancel button; the search itself hides the dialog.
    m_cmdCancel->click();
}

void Form3::closeEvent(QCloseEvent* event)
{
    // The title bar offers no close; a close from the window system (Alt+F4,
    // a window manager's menu) is refused as well.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace kumoroku
