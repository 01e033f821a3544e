/*
 * Moves one search through its states, with enter() setting the busy flag at each change. A run
 * goes from press() through expansionStarts() and expansionEnded() to finished() and
 * searchReturned(). Stops and closes that come during the expansion are only noted, for
 * expansionEnded() to settle.
 */
#include "ui/main/SearchController.h"

#include "search/SearchStatus.h"

namespace kumoroku {

SearchController::SearchController(SearchStatus& status)
    : m_status(status)
{
}

void SearchController::enter(State state)
{
    m_state = state;
    m_status.SearchBusy = state == State::Expanding || state == State::Reading;
}

SearchController::Press SearchController::press()
{
    switch (m_state) {
    case State::Idle:
        enter(State::Reading);
        return Press::Start;
    case State::Expanding:
        m_stopHeld = true;
        return Press::Nothing;
    case State::Reading:
        // The stop finishes the search from inside its event point; a second
        // search nested in the first would open a second copy.
        enter(State::Stopping);
        return Press::FinishNow;
    case State::Stopping:
    case State::Closing:
        break;
    }
    return Press::Nothing;
}

void SearchController::cancel()
{
    if (m_state == State::Expanding)
        m_stopHeld = true;
    else if (m_state == State::Reading)
        enter(State::Stopping);
}

bool SearchController::close()
{
    if (m_state == State::Expanding) {
        // The copy is being written: the close that deletes it waits.
        m_closeHeld = true;
        return false;
    }
    enter(State::Closing);
    return true;
}

bool SearchController::expansionStarts()
{
    // A stop or close that came first has already left Reading, and must not be overwritten.
    if (m_state != State::Reading)
        return false;
    enter(State::Expanding);
    return true;
}

bool SearchController::expansionEnded(bool copyMade)
{
    if (m_state != State::Expanding)
        return false;
    const bool stop = m_stopHeld && copyMade;
    const bool close = m_closeHeld;
    m_stopHeld = false;
    m_closeHeld = false;
    // Closing is not entered here even for a held close: on true the caller has to call close()
    // again, which now succeeds.
    enter(stop ? State::Stopping : State::Reading);
    return close;
}

void SearchController::finished()
{
    if (m_state == State::Expanding || m_state == State::Reading)
        enter(State::Stopping);
}

void SearchController::searchReturned()
{
    m_stopHeld = false;
    m_closeHeld = false;
    // Closing outlasts the search's return; back in Idle, press() would start another search.
    if (m_state != State::Closing)
        enter(State::Idle);
}

} // namespace kumoroku
