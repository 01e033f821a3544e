#pragma once

#include <QString>
#include <cstdint>

namespace kumoroku::help {

// The largest help file the viewer reads: far above our own (a few KiB) and
// small enough that laying it out stays within a few hundred MB.
inline constexpr std::int64_t kMaxHelpFileBytes = std::int64_t { 1024 } * 1024;

// What reading a help file gave: its text (UTF-8 decoded), or a message for
// the user saying why it cannot be shown.
struct HelpText
{
    QString html;
    QString error;
};

// Reads the help file at path when it is a regular file (a link to one will
// do) of at most kMaxHelpFileBytes. Never blocks on a FIFO or device and never
// reads more than the bound.
HelpText readHelpFile(const QString& path);

} // namespace kumoroku::help
