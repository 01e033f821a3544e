/*
 * Probes with an anonymous PROT_NONE, MAP_NORESERVE mapping, which claims address range without
 * setting memory or swap aside.
 */
#include "platform/AddressSpace.h"

#include <sys/mman.h>

namespace kumoroku::platform {

bool addressSpaceLeft(std::size_t bytes) noexcept
{
    void* const room
        = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        return false;
    ::munmap(room, bytes);
    return true;
}

} // namespace kumoroku::platform
