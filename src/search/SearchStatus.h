#pragma once

#include <cstdint>

namespace kumoroku {

// The state that the program as a whole shares between the search run and its
// stop requests. One instance lives as long as the program; windows get it in
// their constructors.
struct SearchStatus
{
    // True while a search runs; clearing it asks the running search to stop.
    bool SearchBusy = false;
    // ISPs listed by the current or the last search.
    std::int32_t IspCount = 0;
};

} // namespace kumoroku
