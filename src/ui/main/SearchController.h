#pragma once

#include <cstdint>

namespace kumoroku {

struct SearchStatus;

// The state of the window's one search, and what a press of the search
// button, the progress dialog's cancel and a close of the window mean in it.
// The search itself runs in the window's handler, which lets events through
// only at its event points; this class answers "what does this event mean
// now" and keeps the program's busy flag (true while expanding or reading).
//
//   Idle       no search on the stack
//   Expanding  the data file is being expanded on a worker: a stop or a
//              close is held until the expansion has ended
//   Reading    the search runs and takes stops at its event points
//   Stopping   a stop was asked; the search is unwinding to its end
//   Closing    the window has closed: nothing starts again
class SearchController final
{
public:
    enum class State : std::uint8_t
    {
        Idle,
        Expanding,
        Reading,
        Stopping,
        Closing,
    };

    // What a press of the search button (or Esc) asks the window to do.
    enum class Press : std::uint8_t
    {
        Start, // run a search
        FinishNow, // a stop: run the finishing steps at once
        Nothing, // held, already stopping, or closed
    };

    explicit SearchController(SearchStatus& status);

    State state() const { return m_state; }
    // The record loop goes on only while this holds.
    bool keepGoing() const { return m_state == State::Reading; }
    bool closing() const { return m_state == State::Closing; }

    Press press();
    // The progress dialog's cancel: a stop that the search finds at its next
    // check; after the end it does nothing.
    void cancel();
    // The window closes: true to let it close now, false to refuse it for
    // the moment (it is held, and expansionEnded() hands it back).
    bool close();

    // Before the expansion: false when the search was stopped or closed at
    // its first event point, and so has nothing to expand for.
    bool expansionStarts();
    // After it: true when a close was held and the window must close now. A
    // held stop becomes a stop when the copy was made; a failed expansion
    // ends the search by itself, and the stop has nothing left to stop.
    bool expansionEnded(bool copyMade);
    // The finishing steps have run: the busy flag goes, and the search
    // unwinds to its handler's return.
    void finished();
    // The search's handler returns.
    void searchReturned();

private:
    void enter(State state);

    SearchStatus& m_status;
    State m_state = State::Idle;
    bool m_stopHeld = false;
    bool m_closeHeld = false;
};

} // namespace kumoroku
