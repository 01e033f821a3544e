#pragma once

#include "ui/progress/PictureBox.h"

#include <QPointer>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace kumoroku {

// Raised by a set operation while no target is attached; the value has been
// stored all the same.
class ProgressBarError : public std::logic_error
{
public:
    using std::logic_error::logic_error;
};

// A progress bar with one line of centred text, drawn into a picture area.
// Every set operation redraws the whole area at once.
class clsProgressBar final
{
public:
    clsProgressBar() = default; // Class_Initialize: initial values, nothing drawn

    void setTarget(PictureBox* picNewTarget);

    std::int32_t Value() const { return m_value; }
    void setValue(std::int32_t lngNewValue);

    std::uint32_t BarColor() const { return m_barColor; } // 0x00BBGGRR
    void setBarColor(std::uint32_t lngNewBarColor);

    std::int32_t Max() const { return m_max; }
    void setMax(std::int32_t lngNewMax);

    QString Unit() const { return m_unit; }
    void setUnit(const QString& strNewUnit);

    bool ValueShow() const { return m_valueShow; }
    void setValueShow(bool bolNewValue);

    std::uint32_t BackColor() const { return m_backColor; } // 0x00BBGGRR
    void setBackColor(std::uint32_t lngNewBackColor);

    std::int32_t Style() const { return m_style; }
    void setStyle(std::int32_t lngNewStyle);

private:
    void Redraw();
    // The attached area; throws ProgressBarError while there is none, also
    // once the area's window has destroyed it.
    PictureBox& target() const;

    QPointer<PictureBox> m_target;
    std::int32_t m_value = 0;
    std::uint32_t m_barColor = 0x800000;
    std::uint32_t m_backColor = 0xFFFFFF;
    std::int32_t m_max = 100;
    QString m_unit = QStringLiteral("%");
    bool m_valueShow = true;
    std::int32_t m_style = 0;
};

} // namespace kumoroku
