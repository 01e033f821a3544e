#pragma once

#include <cstddef>
#include <cstdint>

namespace kumoroku::platform {

// Where a read() lands matters: on some processors the kernel's copy into a
// destination off a 64-byte boundary runs at a fifth of its speed (seen on
// AMD EPYC, 1.1 against 5.2 GB/s from the page cache). So a buffer that takes
// reads keeps what it holds ending on such a boundary, and the next read
// starts there.
inline constexpr std::size_t kReadAlignment = 64;

// How far past storage to put kept bytes so that they end on a boundary.
inline std::size_t readLead(const void* storage, std::size_t kept)
{
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(storage) + kept;
    return static_cast<std::size_t>((kReadAlignment - end % kReadAlignment) % kReadAlignment);
}

} // namespace kumoroku::platform
