#pragma once

#include <QImage>
#include <QRect>

// The smallest rectangle holding every pixel that differs from `ground`.
inline QRect inkRect(const QImage& image, QRgb ground)
{
    QRect ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != ground)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}
