/*
 * Follows the /proc/self/exe link, so the current directory matters only when that link gives no
 * folder.
 */
#include "platform/ProgramFolder.h"

#include <system_error>

namespace kumoroku::platform {

std::filesystem::path programFolder()
{
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !exe.has_parent_path())
        return std::filesystem::current_path(error);
    return exe.parent_path();
}

} // namespace kumoroku::platform
