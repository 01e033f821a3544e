#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>

namespace kumoroku {

// Holds the repaints of widgets that change far more often than a screen
// can show them, and passes them on at most once a frame. On a display
// server every repaint is flushed to the server with a round trip, so a
// search that painted at each of its event points (one per 30 records) spent
// most of its time waiting for the server.
//
// Nothing is dropped: a held widget is repainted with the next frame, and
// release() lets every held repaint through at once.
class PaintPacer final
{
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // About one frame of a 60 Hz screen.
    static constexpr std::chrono::milliseconds kFrameInterval { 16 };

    explicit PaintPacer(std::chrono::nanoseconds interval = kFrameInterval, Clock clock = {});

    // Asks for a repaint of widget with the next frame.
    void request(QWidget* widget);
    // At an event point: when a frame is due, schedules the held repaints
    // (the event processing that follows paints them), starts the next
    // frame's interval and returns true.
    bool tick();
    // Schedules every held repaint now.
    void release();

    bool holds(const QWidget* widget) const;

    // A repaint of widget: with pacer's next frame, or at once without one.
    static void schedule(PaintPacer* pacer, QWidget* widget);
    // Widget stops being paced by pacer (null: none): a repaint held for it
    // goes out now.
    static void leave(const PaintPacer* pacer, QWidget* widget);

private:
    std::chrono::steady_clock::time_point now() const;

    std::chrono::nanoseconds m_interval;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_lastFrame {};
    bool m_framed = false;
    QList<QPointer<QWidget>> m_held;
};

} // namespace kumoroku
