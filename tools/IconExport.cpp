// kumoroku-icon-export: writes the window's icon for the desktop, as an SVG and
// as PNGs, from the drawing the window itself uses, so the launcher and the
// window never show two different icons.
//   kumoroku-icon-export OUTPUT_FOLDER NAME
// writes OUTPUT_FOLDER/scalable/apps/NAME.svg and
// OUTPUT_FOLDER/<n>x<n>/apps/NAME.png for the hicolor sizes.

#include "ui/main/UiLook.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <cstdio>

namespace {

constexpr int kSvgSize = 32;

bool writeSvg(const QString& file)
{
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(QSize(kSvgSize, kSvgSize));
    svg.setViewBox(QRect(0, 0, kSvgSize, kSvgSize));
    svg.setTitle(QStringLiteral("kumoroku"));
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    kumoroku::paintApplicationIcon(painter, kSvgSize);
    return painter.end();
}

bool writePng(const QString& file, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        kumoroku::paintApplicationIcon(painter, size);
    }
    return image.save(file, "PNG");
}

} // namespace

int main(int argc, char* argv[])
{
    // Offscreen: the export runs in builds without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: kumoroku-icon-export OUTPUT_FOLDER NAME\n", stderr);
        return 2;
    }
    const QDir out(arguments[1]);
    const QString& name = arguments[2];

    bool written = out.mkpath(QStringLiteral("scalable/apps"))
        && writeSvg(out.filePath(QStringLiteral("scalable/apps/%1.svg").arg(name)));
    for (const int size : { 16, 22, 24, 32, 48, 64, 128, 256 }) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        written = written && out.mkpath(folder)
            && writePng(out.filePath(folder + QStringLiteral("/%1.png").arg(name)), size);
    }
    if (!written) {
        std::fputs("kumoroku-icon-export: the icons could not be written\n", stderr);
        return 1;
    }
    return 0;
}
