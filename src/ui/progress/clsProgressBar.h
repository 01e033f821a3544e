#pragma once

#include "ui/progress/PictureBox.h"

#include <QPointer>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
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
    ~clsProgressBar();
    clsProgressBar(const clsProgressBar&) = delete;
    clsProgressBar& operator=(const clsProgressBar&) = delete;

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

    // How far the bar is filled, 0 to 100, and the line drawn on it.
    int percent() const;
    QString text() const;

private:
    void Redraw();
    // The attached area; throws ProgressBarError while there is none, also
    // once the area's window has destroyed it.
    PictureBox& target() const;

    // What the last drawing drew from, and the area's revision right after
    // it. A drawing from the same inputs onto an area that has not changed
    // since would give the same pixels, so it is left out.
    struct Drawn
    {
        const PictureBox* area = nullptr;
        std::uint64_t revision = 0;
        QSize size;
        std::int32_t value = 0;
        std::int32_t max = 0;
        std::int32_t style = 0;
        std::uint32_t barColor = 0;
        std::uint32_t backColor = 0;
        QString text;
        double textX = 0.0;
        double textY = 0.0;
    };
    bool isDrawn(const PictureBox& area, const QString& text) const;

    QPointer<PictureBox> m_target;
    std::optional<Drawn> m_drawn;
    std::int32_t m_value = 0;
    std::uint32_t m_barColor = 0x800000;
    std::uint32_t m_backColor = 0xFFFFFF;
    std::int32_t m_max = 100;
    QString m_unit = QStringLiteral("%");
    bool m_valueShow = true;
    std::int32_t m_style = 0;
};

} // namespace kumoroku
