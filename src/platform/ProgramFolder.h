#pragma once

#include <filesystem>

namespace kumoroku::platform {

// The folder that holds the running program, where its data file and help
// file lie. Falls back to the current directory when the system cannot tell.
std::filesystem::path programFolder();

} // namespace kumoroku::platform
