#pragma once

#include <cstdint>

namespace kumoroku {

// The state that the program as a whole shares between the search run and its
// stop requests. One instance lives as long as the program; the main window
// gets it in its constructor and is the only one to write it (the progress
// dialog signals its cancel, the run gives its count through a getter).
struct SearchStatus
{
    // True while a search runs; clearing it asks the running search to stop.
    bool SearchBusy = false;
    // ISPs listed by the current or the last search.
    std::int32_t IspCount = 0;
};

} // namespace kumoroku
