#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kumoroku::platform {

// The folders searched for the data file and the help file, first one first:
//   1. the program's own folder (the build folder, a copy unpacked anywhere);
//   2. $XDG_DATA_HOME/kumoroku (default ~/.local/share/kumoroku), where a user
//      can put a newer data file without being root;
//   3. each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share)
//      followed by kumoroku;
//   4. the data folder of the installation, fixed when the program is built.
// Relative XDG entries are ignored, as the XDG base directory rules ask, and a
// folder that comes twice is kept only where it comes first.
std::vector<std::filesystem::path> dataFolders(const std::filesystem::path& programFolder);

// dataFolders() for the running program.
std::vector<std::filesystem::path> dataFolders();

// The first of dataFolders(programFolder) that holds a file (not a folder)
// named fileName, joined with it. When none does, the program folder's path
// for it, so an error names the first place looked in.
std::filesystem::path findDataFile(
    std::string_view fileName, const std::filesystem::path& programFolder);

// findDataFile() for the running program.
std::filesystem::path findDataFile(std::string_view fileName);

// The paragraph of the programs' --help texts (and so of their manual pages)
// that says where the data file is looked for; ends in a line end.
std::string dataFoldersHelpText();

// The data folder of the installation (4 above), e.g. /usr/share/kumoroku.
std::filesystem::path installedDataFolder();

// A helper program of ours: beside the program when it lies there (the build
// folder), else in the libexec folder of the tree the program lies in (from
// bin/ to libexec/kumoroku/), else in the installation's libexec folder (e.g.
// /usr/libexec/kumoroku), which is returned even when the program is missing.
std::filesystem::path findHelperProgram(
    std::string_view programName, const std::filesystem::path& programFolder);

} // namespace kumoroku::platform
