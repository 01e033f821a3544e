// The window's search state, without a window: each row drives a controller
// through a few events and checks what the last one meant and where it left
// the state and the program's busy flag.
#include "ui/main/SearchController.h"

#include "search/SearchStatus.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kumoroku {
namespace {

using State = SearchController::State;
using PressAnswer = SearchController::Press;

// The calls a window can make on the controller, as plain values, so that a table row can list
// them in order. Expanded and ExpansionFailed are the same call with a different argument.
enum class Event
{
    Press,
    Cancel,
    Close,
    ExpansionStarts,
    Expanded, // the copy was made
    ExpansionFailed,
    Finished,
    // The search function has come back to its caller. Finished alone leaves the state at
    // Stopping; this is what takes it from there to Idle, while Closing stays as it is.
    Returned,
};

// What an event answered, in one comparable form.
enum class Answer
{
    None, // the event answers nothing (cancel, finished, returned)
    // Start, FinishNow and Nothing are the answers to a press; Yes and No stand for the calls that
    // return a bool.
    Start,
    FinishNow,
    Nothing,
    Yes,
    No,
};

// Makes the one call that belongs to the event and turns its result into an Answer. What Yes means
// depends on the event: the window may close, the expansion may go ahead, or a close held during
// the expansion is handed back.
Answer apply(SearchController& c, Event event)
{
    switch (event) {
    case Event::Press:
        switch (c.press()) {
        case PressAnswer::Start:
            return Answer::Start;
        case PressAnswer::FinishNow:
            return Answer::FinishNow;
        case PressAnswer::Nothing:
            return Answer::Nothing;
        }
        // Reached only if press() gives a value other than the three above; the answer is then
        // None.
        break;
    case Event::Cancel:
        c.cancel();
        break;
    case Event::Close:
        return c.close() ? Answer::Yes : Answer::No;
    case Event::ExpansionStarts:
        return c.expansionStarts() ? Answer::Yes : Answer::No;
    case Event::Expanded:
        // No covers two outcomes, an ordinary start of reading and a held stop taking effect, so
        // the rows tell them apart by the state.
        return c.expansionEnded(true) ? Answer::Yes : Answer::No;
    case Event::ExpansionFailed:
        return c.expansionEnded(false) ? Answer::Yes : Answer::No;
    case Event::Finished:
        c.finished();
        break;
    case Event::Returned:
        c.searchReturned();
        break;
    }
    return Answer::None;
}

// One row of the table: the events to send to a fresh controller and what must hold after the last
// of them.
struct Transition
{
    // Also becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores only.
    std::string name;
    std::vector<Event> events;
    Answer last; // what the last event answered
    State state;
    bool busy;
};

// GoogleTest finds this through the namespace of Transition, so it must stay beside the type.
// Without it a failing row would be printed as raw bytes.
void PrintTo(const Transition& t, std::ostream* os)
{
    *os << t.name;
}

class SearchControllerTransitions : public ::testing::TestWithParam<Transition>
{
};

// Each row begins with a new status and controller, so no row depends on another.
TEST_P(SearchControllerTransitions, LeadWhereTheWindowExpects)
{
    const Transition& t = GetParam();
    // Declared before the controller that is given it, so it is destroyed after it.
    SearchStatus status;
    SearchController controller(status);
    Answer last = Answer::None;
    // Each answer overwrites the one before, so only the last is checked. To check an answer in
    // the middle of a sequence, add a row that ends there.
    for (const Event event : t.events)
        last = apply(controller, event);
    EXPECT_EQ(last, t.last);
    EXPECT_EQ(controller.state(), t.state);
    EXPECT_EQ(status.SearchBusy, t.busy);
    // The record loop may go on only while Reading. This is checked for every row, so a new state
    // that also let it continue would fail here.
    EXPECT_EQ(controller.keepGoing(), t.state == State::Reading);
}

using E = Event;
// The events of a search up to its record loop.
const std::vector<Event> kToReading { E::Press, E::ExpansionStarts, E::Expanded };

// Puts the given events after the three that lead to Reading, so reading({ E::Press }) is Press,
// ExpansionStarts, Expanded, Press.
std::vector<Event> reading(std::vector<Event> then)
{
    std::vector<Event> events = kToReading;
    events.insert(events.end(), then.begin(), then.end());
    return events;
}

// A stop or close during the expansion is held, not obeyed. Take Press, ExpansionStarts, Press,
// Expanded: the second press answers Nothing and the state stays Expanding; Expanded then answers
// No and leaves Stopping, not busy. If the expansion fails instead, the held stop is dropped and
// the state is Reading. A held close is handed back as Yes with the state at Reading, and the
// window has to call close() again to reach Closing. In every row busy is true for Expanding and
// Reading and false for the other states.
INSTANTIATE_TEST_SUITE_P(Table, SearchControllerTransitions,
    ::testing::Values(
        // Idle
        Transition { "idle_press_starts", { E::Press }, Answer::Start, State::Reading, true },
        Transition { "idle_cancel_does_nothing", { E::Cancel }, Answer::None, State::Idle, false },
        Transition { "idle_close_closes", { E::Close }, Answer::Yes, State::Closing, false },
        // The first event point, before the expansion
        Transition { "stop_at_first_event_point_skips_the_expansion",
            { E::Press, E::Press, E::ExpansionStarts }, Answer::No, State::Stopping, false },
        Transition { "close_at_first_event_point_skips_the_expansion",
            { E::Press, E::Close, E::ExpansionStarts }, Answer::No, State::Closing, false },
        // Expanding
        Transition { "expanding_is_busy", { E::Press, E::ExpansionStarts }, Answer::Yes,
            State::Expanding, true },
        Transition { "press_while_expanding_is_held", { E::Press, E::ExpansionStarts, E::Press },
            Answer::Nothing, State::Expanding, true },
        Transition { "held_press_stops_once_the_copy_is_made",
            { E::Press, E::ExpansionStarts, E::Press, E::Expanded }, Answer::No, State::Stopping,
            false },
        Transition { "held_cancel_stops_once_the_copy_is_made",
            { E::Press, E::ExpansionStarts, E::Cancel, E::Expanded }, Answer::No, State::Stopping,
            false },
        Transition { "held_stop_is_dropped_when_the_expansion_fails",
            { E::Press, E::ExpansionStarts, E::Press, E::ExpansionFailed }, Answer::No,
            State::Reading, true },
        Transition { "held_stop_never_starts_a_search_after_the_failure",
            { E::Press, E::ExpansionStarts, E::Press, E::ExpansionFailed, E::Finished,
                E::Returned },
            Answer::None, State::Idle, false },
        Transition { "close_while_expanding_is_held", { E::Press, E::ExpansionStarts, E::Close },
            Answer::No, State::Expanding, true },
        Transition { "held_close_is_handed_back",
            { E::Press, E::ExpansionStarts, E::Close, E::Expanded }, Answer::Yes, State::Reading,
            true },
        Transition { "held_close_is_handed_back_after_a_failure",
            { E::Press, E::ExpansionStarts, E::Close, E::ExpansionFailed }, Answer::Yes,
            State::Reading, true },
        Transition { "held_close_then_made_again",
            { E::Press, E::ExpansionStarts, E::Close, E::Expanded, E::Close }, Answer::Yes,
            State::Closing, false },
        // Reading
        Transition { "reading", kToReading, Answer::No, State::Reading, true },
        Transition { "press_while_reading_is_a_stop", reading({ E::Press }), Answer::FinishNow,
            State::Stopping, false },
        Transition { "cancel_while_reading_stops_at_the_next_check", reading({ E::Cancel }),
            Answer::None, State::Stopping, false },
        Transition { "close_while_reading_stops_and_closes", reading({ E::Close }), Answer::Yes,
            State::Closing, false },
        Transition {
            "end_of_the_copy", reading({ E::Finished }), Answer::None, State::Stopping, false },
        // Stopping: the stopped search is still unwinding
        Transition { "second_press_while_stopping_does_nothing", reading({ E::Press, E::Press }),
            Answer::Nothing, State::Stopping, false },
        Transition { "cancel_after_a_stop_does_nothing", reading({ E::Press, E::Cancel }),
            Answer::None, State::Stopping, false },
        Transition { "close_while_stopping_closes", reading({ E::Press, E::Close }), Answer::Yes,
            State::Closing, false },
        Transition { "stop_ends_idle", reading({ E::Press, E::Finished, E::Returned }),
            Answer::None, State::Idle, false },
        // After the end
        Transition { "stop_after_the_end_does_nothing",
            reading({ E::Finished, E::Returned, E::Cancel }), Answer::None, State::Idle, false },
        Transition { "press_after_the_end_starts_again",
            reading({ E::Finished, E::Returned, E::Press }), Answer::Start, State::Reading, true },
        // Closing is the last state
        Transition { "closed_window_stays_closed", reading({ E::Close, E::Finished, E::Returned }),
            Answer::None, State::Closing, false },
        Transition { "press_after_the_close_does_nothing",
            reading({ E::Close, E::Finished, E::Returned, E::Press }), Answer::Nothing,
            State::Closing, false }),
    [](const ::testing::TestParamInfo<Transition>& testCase) { return testCase.param.name; });

} // namespace
} // namespace kumoroku
