#pragma once

#include <cstddef>

namespace kumoroku::platform {

// True when bytes more of address space could be had now: a mapping of that
// size is made and given back at once, nothing touched. Under an
// address-space limit (ulimit -v) this tells whether the limit is near.
bool addressSpaceLeft(std::size_t bytes) noexcept;

} // namespace kumoroku::platform
