#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace kumoroku {

// Why a saved list could not be written: a sentence for the user, and the
// system's own words for the details.
struct SaveFailure
{
    QString reason;
    QString detail;
};

// Writes bytes to a new file beside path and renames it into place, so a
// failed save leaves no half-written file and an existing file untouched.
std::optional<SaveFailure> writeResultFile(const QString& path, std::string_view bytes);

} // namespace kumoroku
