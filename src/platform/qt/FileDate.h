#pragma once

#include <QString>
#include <filesystem>

namespace kumoroku {

// The file's last-modified day (local time) in the locale's short date
// format, whole. Empty when the file is missing, not a plain file, or
// cannot be read.
QString fileDateText(const std::filesystem::path& file);

} // namespace kumoroku
