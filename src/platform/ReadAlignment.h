#pragma once

#include <cstddef>
#include <cstdint>

namespace kumoroku::platform {

// Where a read() lands matters on some processors: into a destination off a
// 64-byte boundary the kernel's copy from the page cache ran at a fifth of
// its speed here (AMD EPYC, one buffer read into again and again), and the
// parallel search spent 3 % less time with its chunks read on a boundary.
// So a buffer that takes reads keeps what it holds ending on one, and the
// next read starts there.
inline constexpr std::size_t kReadAlignment = 64;

// How far past storage to put kept bytes so that they end on a boundary.
inline std::size_t readLead(const void* storage, std::size_t kept)
{
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(storage) + kept;
    return static_cast<std::size_t>((kReadAlignment - end % kReadAlignment) % kReadAlignment);
}

} // namespace kumoroku::platform
