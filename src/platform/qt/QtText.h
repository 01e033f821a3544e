#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kumoroku {

inline QString toQString(std::u16string_view text)
{
    return QString(
        reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string fromQString(const QString& text)
{
    return text.toStdU16String();
}

// Twips (1/1440 inch) to logical pixels: 15 twips a pixel.
constexpr int twips(int value)
{
    return value / 15;
}

} // namespace kumoroku
