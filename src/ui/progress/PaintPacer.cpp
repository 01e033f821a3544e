/*
 * Collects repaint requests until tick() finds a frame due, then passes them to Qt as update()
 * calls. No timer runs here: held requests wait until someone calls tick() or release(). Time
 * comes from the injected clock, or from the steady clock without one.
 */
#include "ui/progress/PaintPacer.h"

#include <algorithm>
#include <utility>

namespace kumoroku {

PaintPacer::PaintPacer(std::chrono::nanoseconds interval, Clock clock)
    : m_interval(interval)
    , m_clock(std::move(clock))
{
}

std::chrono::steady_clock::time_point PaintPacer::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void PaintPacer::request(QWidget* widget)
{
    // A widget that asks repeatedly is held once, so a frame costs it one update.
    if (widget != nullptr && !holds(widget))
        m_held.push_back(widget);
}

bool PaintPacer::holds(const QWidget* widget) const
{
    return std::any_of(m_held.cbegin(), m_held.cend(),
        [widget](const QPointer<QWidget>& held) { return held.data() == widget; });
}

void PaintPacer::schedule(PaintPacer* pacer, QWidget* widget)
{
    if (pacer != nullptr)
        pacer->request(widget);
    else
        widget->update();
}

void PaintPacer::leave(const PaintPacer* pacer, QWidget* widget)
{
    if (pacer != nullptr && pacer->holds(widget))
        widget->update();
}

bool PaintPacer::tick()
{
    const auto time = now();
    // The first tick is always due. With 16 ms, frames at 0 and 20 make the next one due at 36,
    // not 32.
    if (m_framed && time - m_lastFrame < m_interval)
        return false;
    m_framed = true;
    m_lastFrame = time;
    release();
    return true;
}

void PaintPacer::release()
{
    // Taken first: a repaint may ask to be held again.
    const QList<QPointer<QWidget>> held = std::exchange(m_held, {});
    // A widget destroyed while held reads as null here.
    for (const QPointer<QWidget>& widget : held) {
        if (widget != nullptr)
            widget->update();
    }
}

} // namespace kumoroku
