/*
 * Draws a line chart of plan totals in yen over monthly hours and saves it as PNG or SVG.
 * paintPicture does the drawing for the plot widget on screen, the image and the vector file
 * alike; it takes the sizes from its arguments and the values from m_picture and m_names, so the
 * three outputs share one layout. The plot is a plain child widget, and the window paints it by
 * catching its paint events in eventFilter. The constructor escapes the names first, because the
 * label, the legend and the SVG description read them from the member afterwards.
 */
#include "ui/main/CostPictureWindow.h"

#include "platform/qt/QtText.h"
#include "platform/text/DisplayText.h"
#include "ui/main/UiLook.h"

#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <utility>

namespace kumoroku {

namespace {

// The smallest size of the plot on screen and the exact size of a saved picture, however large the
// window has been made.
constexpr QSize kPictureSize { 640, 400 };

// Colours apart for the common colour blindnesses, and dashes apart in grey.
constexpr std::array<QRgb, CostPicture::kMaxPlans> kColours { 0xFF0072B2, 0xFFD55E00, 0xFF009E73,
    0xFFCC79A7, 0xFF000000, 0xFFE69F00, 0xFF56B4E9, 0xFF7F7F7F };
// Lengths count in pen widths, so with the 2 wide pen of planPen { 6, 3 } gives 12 drawn and 6
// left out. Each pattern needs an even number of entries, as drawn and blank stretches alternate.
// The empty first one stands for a solid line.
const std::array<QList<qreal>, CostPicture::kMaxPlans>& dashes()
{
    static const std::array<QList<qreal>, CostPicture::kMaxPlans> patterns { {
        {},
        { 6, 3 },
        { 1, 3 },
        { 8, 3, 1, 3 },
        { 8, 3, 1, 3, 1, 3 },
        { 12, 4 },
        { 3, 3 },
        { 12, 3, 3, 3 },
    } };
    return patterns;
}

// The curves and the legend both get their pens here, which keeps a plan's key equal to its line.
// The plan must be below CostPicture::kMaxPlans: at() throws beyond the tables.
QPen planPen(std::size_t plan)
{
    QPen pen(QColor::fromRgb(kColours.at(plan)), 2);
    if (!dashes().at(plan).isEmpty())
        pen.setDashPattern(dashes().at(plan));
    return pen;
}

// A step of 1, 2 or 5 times a power of ten that reaches top in at most five.
std::int64_t niceStep(std::int64_t top)
{
    // At each turn step is power, twice power or five times power; after five, power itself grows
    // tenfold. For a top of 1000 it runs 1, 2, 5, 10 and on to 200, where 200 * 5 is no longer
    // below 1000. A top of 0 gives 1, so a loop that adds the step moves on.
    std::int64_t step = 1;
    std::int64_t power = 1;
    while (step * 5 < top) {
        if (step == power)
            step = 2 * power;
        else if (step == 2 * power)
            step = 5 * power;
        else
            step = power *= 10;
    }
    return step;
}

// The hours, with a fraction where they have one.
QString hoursText(std::int32_t minutes)
{
    // 120 minutes give "2" and 90 give "1.5"; other fractions are rounded to one digit, so 100
    // minutes give "1.7".
    return minutes % 60 == 0 ? QString::number(minutes / 60)
                             : QString::number(minutes / 60.0, 'f', 1);
}

} // namespace

CostPictureWindow::CostPictureWindow(CostPicture picture, QStringList names, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_picture(std::move(picture))
    , m_names(std::move(names))
{
    // The names are the data's: shown in the legend and the text, and
    // written into the SVG, where a raw control would not even be XML.
    for (QString& name : m_names)
        name = toQString(text::escapedForDisplay(fromQString(name)));
    setObjectName(QStringLiteral("CostPicture"));
    setWindowTitle(qs(u"料金グラフ"));
    auto* layout = new QVBoxLayout(this);
    auto* plot = new QWidget(this);
    plot->setObjectName(QStringLiteral("CostPicturePlot"));
    plot->setMinimumSize(kPictureSize);
    plot->setAccessibleName(qs(u"料金グラフ"));
    plot->installEventFilter(this);
    layout->addWidget(plot, 1);
    // The text is made once, from the names escaped above; the picture and the names do not change
    // after construction.
    m_cheapest = new QLabel(cheapestText(), this);
    m_cheapest->setObjectName(QStringLiteral("CostPictureCheapest"));
    m_cheapest->setWordWrap(true);
    m_cheapest->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_cheapest->setFocusPolicy(Qt::StrongFocus);
    m_cheapest->setAccessibleName(qs(u"いちばん安い料金体系"));
    layout->addWidget(m_cheapest);
    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton(qs(u"保存(&S)..."), this);
    saveButton->setObjectName(QStringLiteral("CostPictureSave"));
    connect(saveButton, &QPushButton::clicked, this, &CostPictureWindow::save);
    auto* closeButton = new QPushButton(qs(u"閉じる(&C)"), this);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::close);
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);
    // Closing destroys the window, so it has to be created with new, and a pointer kept to it is
    // invalid once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
}

CostPictureWindow::~CostPictureWindow() = default;

QString CostPictureWindow::cheapestText() const
{
    std::vector<std::u16string> names;
    for (const QString& name : m_names)
        names.push_back(fromQString(name));
    return toQString(cheapestRunsText(m_picture.cheapestRuns(), names));
}

bool CostPictureWindow::eventFilter(QObject* watched, QEvent* event)
{
    // A widget may be painted only while its paint event is being delivered, which is the case
    // here. The cast relies on the filter being installed on the plot alone. Returning true ends
    // the event, so the plot's own handler does not paint as well.
    if (event->type() == QEvent::Paint) {
        auto* plot = static_cast<QWidget*>(watched);
        QPainter painter(plot);
        painter.fillRect(plot->rect(), Qt::white);
        paintPicture(painter, plot->size());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void CostPictureWindow::paintPicture(QPainter& painter, const QSize& size) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(japaneseUiFont());
    // Taken after setFont, since every margin and row below is measured in the font that is drawn.
    const QFontMetrics metrics(painter.font());
    const int line = metrics.height();
    // The left margin holds a seven-digit amount with its yen sign plus 8, and 16 stay free on the
    // right. One text line is left above the area; two lines and 8 more below it take the hour
    // numbers and the axis title.
    const QRect area(metrics.horizontalAdvance(QStringLiteral("0000000円")) + 8, line,
        size.width() - metrics.horizontalAdvance(QStringLiteral("0000000円")) - 24,
        size.height() - 3 * line - 8);
    // The floor of 1000 keeps yTop above zero, by which y divides; a picture of nothing but zero
    // totals gets a scale from 0 to 1000.
    const std::int64_t top = std::max<std::int64_t>(m_picture.highestTotal(), 1000);
    const std::int64_t yStep = niceStep(top);
    // Rounded up to a whole step, so the highest grid line lies at or above the highest total:
    // 7300 has a step of 2000 and gives 9299 / 2000 * 2000 = 8000.
    const std::int64_t yTop = (top + yStep - 1) / yStep * yStep;
    const std::int32_t end = m_picture.endMinutes();
    const auto x = [&](std::int32_t minutes) {
        return area.left() + area.width() * static_cast<double>(minutes) / end;
    };
    // Painter coordinates grow downwards, so amounts are subtracted from the bottom edge: 0 yen
    // lies on it.
    const auto y = [&](std::int64_t yen) {
        return area.bottom() - area.height() * static_cast<double>(yen) / yTop;
    };

    painter.setPen(QPen(Qt::lightGray, 1));
    // The pen alternates between grey for the line and black for its amount, and is grey again for
    // the next turn.
    for (std::int64_t yen = 0; yen <= yTop; yen += yStep) {
        painter.drawLine(QPointF(area.left(), y(yen)), QPointF(area.right(), y(yen)));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y(yen) - line / 2.0, area.left() - 4, line),
            Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1円").arg(yen));
        painter.setPen(QPen(Qt::lightGray, 1));
    }
    // With an end of 44640 minutes the 744 hours give a step of 200, and the numbers 0, 200, 400
    // and 600 are drawn. An end below one hour still gives a step of 1.
    const std::int64_t hourStep = niceStep(end / 60);
    painter.setPen(Qt::black);
    for (std::int64_t hour = 0; hour * 60 <= end; hour += hourStep)
        painter.drawText(
            QRectF(x(static_cast<std::int32_t>(hour * 60)) - 30, area.bottom() + 2, 60, line),
            Qt::AlignHCenter | Qt::AlignTop, QString::number(hour));
    painter.drawText(QRectF(area.left(), area.bottom() + line + 2, area.width(), line),
        Qt::AlignHCenter, qs(u"月の利用時間 (時間)"));
    painter.drawRect(area);

    // The search's hours.
    const double marked = x(m_picture.markedMinutes());
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.drawLine(QPointF(marked, area.top()), QPointF(marked, area.bottom()));
    painter.drawText(QPointF(marked + 3, area.top() + line),
        qs(u"%1 時間").arg(hoursText(m_picture.markedMinutes())));

    for (std::size_t p = 0; p < m_picture.planCount(); ++p) {
        QPainterPath path;
        bool drawing = false;
        for (const CostPicture::Point& point : m_picture.curve(p)) {
            // A point without a total breaks the curve: the next one that has a total starts a new
            // piece with moveTo, so no line bridges the gap.
            if (!point.total) {
                drawing = false;
                continue;
            }
            const QPointF at(x(point.minutes), y(*point.total));
            if (drawing)
                path.lineTo(at);
            else
                path.moveTo(at);
            drawing = true;
        }
        painter.setPen(planPen(p));
        // The clip holds the curves inside the axes; it is lifted again at once, because the
        // legend and the next strokes are drawn without it.
        painter.setClipRect(area);
        painter.drawPath(path);
        painter.setClipping(false);
    }

    // The legend, top left inside the plot.
    const int legendWidth = [&] {
        int widest = 0;
        for (const QString& name : m_names)
            widest = std::max(widest, metrics.horizontalAdvance(name));
        return widest + 48;
    }();
    const QRect legend(area.left() + 8, area.top() + 8, legendWidth,
        static_cast<int>(m_picture.planCount()) * line + 8);
    painter.setPen(Qt::black);
    // Slightly transparent, so curves under the legend still show through faintly. The legend has
    // to come after the curves, or they would run across its text.
    painter.setBrush(QColor(255, 255, 255, 230));
    painter.drawRect(legend);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t p = 0; p < m_picture.planCount(); ++p) {
        // Rows start 4 below the frame: with a line height of 16 three plans lie at 4, 20 and 36
        // in a box 56 high.
        const int rowY = legend.top() + 4 + static_cast<int>(p) * line;
        painter.setPen(planPen(p));
        painter.drawLine(legend.left() + 6, rowY + line / 2, legend.left() + 38, rowY + line / 2);
        painter.setPen(Qt::black);
        painter.drawText(QRect(legend.left() + 44, rowY, legendWidth - 44, line),
            Qt::AlignLeft | Qt::AlignVCenter,
            p < static_cast<std::size_t>(m_names.size()) ? m_names.at(static_cast<qsizetype>(p))
                                                         : QString());
    }
}

bool CostPictureWindow::savePng(const QString& path) const
{
    QImage image(kPictureSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and paintPicture draws no background of its own.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPicture(painter, kPictureSize);
    // The painter has to let go of the image before it is written.
    painter.end();
    return image.save(path, "PNG");
}

bool CostPictureWindow::saveSvg(const QString& path) const
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(kPictureSize);
    svg.setViewBox(QRect(QPoint(0, 0), kPictureSize));
    svg.setTitle(qs(u"料金グラフ"));
    svg.setDescription(cheapestText());
    QPainter painter;
    // Fails when the file cannot be opened for writing.
    if (!painter.begin(&svg))
        return false;
    paintPicture(painter, kPictureSize);
    // Ending the painter is what completes the SVG document, so its result is the one to return.
    return painter.end();
}

void CostPictureWindow::save()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(this, qs(u"料金グラフの保存"), QString(),
        qs(u"PNG 画像 (*.png);;SVG 画像 (*.svg)"), &filter);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The suffix picks the format, in upper or lower case: a path ending in .SVG goes to saveSvg,
    // and any other, even without a suffix, to savePng.
    if (path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive))
        saveSvg(path);
    else
        savePng(path);
}

} // namespace kumoroku
