/*
 * Builds a fixed-size dialog from hand-placed widgets, then fills in the data file's date and
 * stretches the sentence around it to fit. The constructor does all the set-up, ending with
 * Form_Load, which needs the date field, its frame and the label after it to exist. The links hand
 * their addresses to the desktop. Every way of closing other than OK is refused: reject does
 * nothing, closeEvent asks m_closingByOk, and keyPressEvent swallows the keys that QDialog would
 * act on.
 */
#include "ui/about/Form2.h"

#include "Version.h"
#include "platform/qt/FileDate.h"
#include "platform/qt/QtText.h"
#include "ui/FrameCentring.h"
#include "ui/TitleOnlyFrame.h"
#include "ui/about/AboutInfo.h"
#include "ui/about/LinkLabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

namespace kumoroku {

namespace {

// Places and sizes are laid out in twips.
void place(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(twips(left), twips(top), twips(width), twips(height));
}

// A label keeps its place but fits its text, whatever the font.
QLabel* label(const QString& name, const QString& text, QWidget* parent, int left, int top,
    int width, int height)
{
    auto* result = new QLabel(text, parent);
    result->setObjectName(name);
    result->setTextFormat(Qt::PlainText);
    place(result, left, top, width, height);
    // An empty label has no text to fit and keeps the size laid out for it, as Label7 and Label8
    // do.
    if (!text.isEmpty())
        result->adjustSize();
    return result;
}

// Like label(), but for a LinkLabel. Fitting the size to the text also bounds the clickable area,
// since LinkLabel tests a release against its own rectangle.
LinkLabel* link(const QString& name, const QString& text, QWidget* parent, int left, int top,
    int width, int height)
{
    auto* result = new LinkLabel(text, parent);
    result->setObjectName(name);
    place(result, left, top, width, height);
    result->adjustSize();
    return result;
}

} // namespace

Form2::Form2(const std::filesystem::path& dataFile, QWidget* parent)
    : QDialog(parent, Qt::Dialog)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("クモロクのバージョン情報"));
    // Equal minimum and maximum sizes also tell FrameCentring that the window has no resize
    // handle, so this has to come before the centring below.
    setFixedSize(twips(6480), twips(3210));
    TitleOnlyFrame::keep(this);

    auto* image1 = new QLabel(this);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    place(image1, 360, 240, 480, 480);

    label(QStringLiteral("Label1"), QStringLiteral("クモロク"), this, 1320, 240, 2115, 180);
    label(QStringLiteral("Label9"), QStringLiteral(" for Windows Ver.") + QLatin1String(kVersion),
        this, 3480, 240, 1650, 180);
    label(QStringLiteral("Label4"), about::noticeLine, this, 1320, 600, 3540, 180);

    m_command1 = new QPushButton(QStringLiteral("OK"), this);
    m_command1->setObjectName(QStringLiteral("Command1"));
    place(m_command1, 5160, 720, 1095, 375);
    // Enter presses OK only while OK has the focus: no default button.
    m_command1->setDefault(false);
    m_command1->setAutoDefault(true);
    connect(m_command1, &QPushButton::clicked, this, &Form2::Command1_Click);

    m_url1 = link(QStringLiteral("Url1"), about::homePageUrl, this, 840, 960, 2955, 180);
    connect(m_url1, &LinkLabel::clicked, this, &Form2::Url1_Click);

    label(QStringLiteral("Label3"), about::authorName, this, 840, 1320, 780, 180);
    m_mail = link(QStringLiteral("Mail"), about::mailAddress, this, 1800, 1320, 1920, 180);
    connect(m_mail, &LinkLabel::clicked, this, &Form2::Mail_Click);

    auto* frame1 = new QFrame(this);
    // Kept because fitDataDate widens the frame along with the date field.
    m_frame1 = frame1;
    frame1->setObjectName(QStringLiteral("Frame1"));
    frame1->setFrameShape(QFrame::NoFrame);
    // The frame holds one sentence in three parts, and their places count from the frame's corner:
    // the date field at 2400 stands at 840 + 2400 = 3240 in the dialog.
    place(frame1, 840, 1680, 4455, 255);
    label(QStringLiteral("Label6"), QStringLiteral("お使いのプロバイダーデータは"), frame1, 0, 45,
        2355, 180);
    m_dataDate = new QLineEdit(frame1);
    m_dataDate->setObjectName(QStringLiteral("DataDate"));
    m_dataDate->setReadOnly(true);
    m_dataDate->setAccessibleName(QStringLiteral("プロバイダーデータの日付"));
    place(m_dataDate, 2400, 0, 1095, 270);
    m_label5
        = label(QStringLiteral("Label5"), QStringLiteral("日版です。"), frame1, 3600, 45, 825, 180);

    label(QStringLiteral("Label2"), QStringLiteral("最新データを"), this, 840, 2160, 1005, 180);
    m_url2
        = link(QStringLiteral("Url2"), QStringLiteral("ダウンロード"), this, 1920, 2160, 930, 180);
    m_url2->setToolTip(QStringLiteral("ここをｸﾘｯｸするとﾌﾟﾛﾊﾞｲﾞﾀｰの最新ﾃﾞｰﾀをﾀﾞｳﾝﾛｰﾄﾞできます。"));
    connect(m_url2, &LinkLabel::clicked, this, &Form2::Url2_Click);

    label(QStringLiteral("Label7"), QString(), this, 840, 2520, 4635, 180);
    label(QStringLiteral("Label8"), QString(), this, 840, 2760, 2970, 180);

    // Tab moves between OK and the date field alone.
    setTabOrder(m_command1, m_dataDate);
    m_command1->setFocus();

    // Comes after the size and window flags are set, as the position is worked out from them at
    // once. Form_Load may still widen the frame inside, but not the dialog itself.
    FrameCentring::centre(this);

    Form_Load(dataFile);
}

void Form2::Form_Load(const std::filesystem::path& dataFile)
{
    // The text goes in first, because fitDataDate measures what the field holds.
    m_dataDate->setText(fileDateText(dataFile));
    fitDataDate();
}

void Form2::fitDataDate()
{
    // A four-digit year is wider than the field was drawn for: widen it and
    // move the rest of the sentence along, so the whole date is seen.
    constexpr int innerMargins = 2 * 2 + 1; // the line edit's own margins and the cursor
    const int frame
        = m_dataDate->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_dataDate);
    const QMargins text = m_dataDate->textMargins();
    // The full width the text needs: with an advance of 70, a style frame of 2 and no text
    // margins, 70 + 4 + 5 = 79 pixels.
    const int needed = m_dataDate->fontMetrics().horizontalAdvance(m_dataDate->text()) + 2 * frame
        + innerMargins + text.left() + text.right();
    // For a field 73 wide and 79 needed, extra is 6: the field and the frame grow by 6 and the
    // label moves right by 6. The frame has to grow too, or it would clip the label at its edge.
    // At zero or below, the layout stays as drawn.
    const int extra = needed - m_dataDate->width();
    if (extra > 0) {
        m_dataDate->resize(needed, m_dataDate->height());
        m_label5->move(m_label5->x() + extra, m_label5->y());
        m_frame1->resize(m_frame1->width() + extra, m_frame1->height());
    }
    // setText leaves the cursor at the end; moving it to the start keeps the beginning of the text
    // in view.
    m_dataDate->setCursorPosition(0);
}

void Form2::Command1_Click()
{
    // Set before accept(), so that a close event arriving while the dialog finishes is let
    // through. It is not set back afterwards.
    m_closingByOk = true;
    accept();
}

void Form2::Url1_Click()
{
    // Whatever the label shows at the moment of the click.
    QDesktopServices::openUrl(QUrl(m_url1->text()));
}

void Form2::Mail_Click()
{
    // The mailto: scheme makes the desktop open a mail program rather than a browser.
    QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + about::mailAddress));
}

void Form2::Url2_Click()
{
    // This label shows a word, not an address, so the target comes from the constant instead of
    // the label's text.
    QDesktopServices::openUrl(QUrl(about::downloadUrl));
}

// QDialog calls this for Esc and from its own closeEvent; doing nothing keeps the dialog open.
void Form2::reject() { }

void Form2::closeEvent(QCloseEvent* event)
{
    if (m_closingByOk)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void Form2::keyPressEvent(QKeyEvent* event)
{
    // QDialog would click a default button on Return or Enter, and an auto-default button can
    // become that default. Stopping the keys here keeps OK from being pressed while the focus is
    // in the date field.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Reaches the dialog only when OK does not have the focus.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace kumoroku
