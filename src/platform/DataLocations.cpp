/*
 * Builds the ordered list of data folders and probes it for files. dataFolders passes each
 * candidate through addFolder, which filters and normalizes it, and findDataFile walks the result
 * up to the first hit. The list is made anew from the environment on each call, so nothing is
 * cached between searches. findHelperProgram has a shorter list of its own that does not depend on
 * the environment.
 */
#include "platform/DataLocations.h"

#include "platform/ProgramFolder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

#ifndef KUMOROKU_DATA_DIR
#error "KUMOROKU_DATA_DIR: the installed data folder, set by the build"
#endif
#if !defined(KUMOROKU_LIBEXEC_DIR) || !defined(KUMOROKU_LIBEXEC_FROM_BIN)
#error "KUMOROKU_LIBEXEC_DIR: the installed helper programs' folder, set by the build"
#endif

namespace kumoroku::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSubfolder = "kumoroku";

std::string environment(const char* name)
{
    // Unset and empty come out alike, and the callers use the default for both.
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

void addFolder(std::vector<fs::path>& folders, const fs::path& folder)
{
    // Relative XDG entries would depend on the current directory.
    if (folder.empty() || !folder.is_absolute())
        return;
    // Normalizing makes /usr/local/../share/kumoroku and /usr/share/kumoroku one entry. Only the
    // text is compared; symbolic links are not resolved.
    const fs::path normal = folder.lexically_normal();
    if (std::find(folders.begin(), folders.end(), normal) == folders.end())
        folders.push_back(normal);
}

} // namespace

std::vector<fs::path> dataFolders(const fs::path& programFolder)
{
    std::vector<fs::path> folders;
    addFolder(folders, programFolder);

    std::string home = environment("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME counts as unset, so the default replaces it. With no HOME either,
    // the user's folder is left out.
    if (home.empty() || !fs::path(home).is_absolute()) {
        const std::string user = environment("HOME");
        home = user.empty() ? std::string() : user + "/.local/share";
    }
    if (!home.empty())
        addFolder(folders, fs::path(home) / kSubfolder);

    std::string dirs = environment("XDG_DATA_DIRS");
    if (dirs.empty())
        dirs = "/usr/local/share:/usr/share";
    // For "/a:/b" the entries are cut at 0 to 2 and 3 to 5, then start becomes 6 and the loop
    // ends. Without a further colon find gives npos, which min turns into the end of the text.
    for (std::size_t start = 0; start <= dirs.size();) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string entry = dirs.substr(start, end - start);
        if (!entry.empty())
            addFolder(folders, fs::path(entry) / kSubfolder);
        start = end + 1;
    }

    addFolder(folders, installedDataFolder());
    return folders;
}

std::vector<fs::path> dataFolders()
{
    return dataFolders(programFolder());
}

fs::path findDataFile(std::string_view fileName, const fs::path& programFolder)
{
    for (const fs::path& folder : dataFolders(programFolder)) {
        fs::path candidate = folder / fileName;
        // With an error code, a folder that is missing or may not be searched is passed over
        // instead of throwing.
        std::error_code error;
        const fs::file_status status = fs::status(candidate, error);
        if (!error && fs::exists(status) && !fs::is_directory(status))
            return candidate;
    }
    return programFolder / fileName;
}

fs::path findDataFile(std::string_view fileName)
{
    return findDataFile(fileName, programFolder());
}

std::string dataFoldersHelpText()
{
    return "The data file kumoroku.dat is looked for first in the program's own\n"
           "folder, then in $XDG_DATA_HOME/kumoroku (default ~/.local/share/kumoroku,\n"
           "where a newer data file can be put without being root), then in kumoroku\n"
           "under each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share),\n"
           "and last in the installed data folder, "
        + installedDataFolder().string()
        + ".\n"
          "The help file kumoroku.hlp is looked for in the same folders.\n";
}

fs::path installedDataFolder()
{
    return fs::path(KUMOROKU_DATA_DIR);
}

fs::path findHelperProgram(std::string_view programName, const fs::path& programFolder)
{
    // The regular file test is needed because X_OK also holds for a folder that may be searched.
    const auto runnable = [](const fs::path& path) {
        std::error_code error;
        return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
    };
    // Beside the program in the build folder; then the libexec folder of the
    // tree the program lies in, so an installed tree that was moved (a DESTDIR
    // or a prefix chosen at install time) still finds its own helper.
    for (const fs::path& candidate : { programFolder / programName,
             (programFolder / KUMOROKU_LIBEXEC_FROM_BIN / programName).lexically_normal() })
        if (runnable(candidate))
            return candidate;
    return fs::path(KUMOROKU_LIBEXEC_DIR) / programName;
}

} // namespace kumoroku::platform
