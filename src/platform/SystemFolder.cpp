#include "platform/SystemFolder.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace kumoroku {

namespace {

// The old fixed path buffer held 255 characters and its NUL.
constexpr std::size_t kMaxPath = 255;

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

std::string withSlash(const std::string& folder)
{
    return folder == "/" ? folder : folder + '/';
}

// Only a real folder of our own, closed to everyone else, may hold the
// working copy: another user must not read it or plant files in it.
bool isPrivateFolder(const std::string& folder)
{
    struct stat info
    {
    };
    // lstat, and no trailing slash, so that a symbolic link is seen as one.
    if (::lstat(folder.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::string fitting(const std::string& path)
{
    return path.size() <= kMaxPath ? path : "";
}

} // namespace

std::string clsSystemFolder::Temp() const
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        const std::string folder = withoutTrailingSlashes(runtime);
        if (isPrivateFolder(folder))
            return fitting(withSlash(folder));
    }
    const char* system = std::getenv("TMPDIR");
    const std::string base
        = withoutTrailingSlashes(system && system[0] == '/' ? std::string(system) : "/tmp");
    const std::string folder = withSlash(base) + "kumoroku-" + std::to_string(::geteuid());
    if (withSlash(folder).size() > kMaxPath)
        return "";
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return "";
    return isPrivateFolder(folder) ? withSlash(folder) : "";
}

} // namespace kumoroku
