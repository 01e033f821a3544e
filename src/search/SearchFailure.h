#pragma once

#include <cstdint>
#include <string_view>

namespace kumoroku {

// Why a search ended other than at the end of its data or on a stop.
enum class SearchFailure
{
    None,
    DataFileNotFound,
    DataFolderNotFound,
    DataFileUnreadable,
    CopyNotCreated, // the temporary folder cannot be written
    DataFileDamaged, // damaged, cut short, or changed while it was copied
    CopyNotWritten, // disk full, file size limit
    OutOfMemory,
    UnknownCompression,
    CopyNotOpened,
    CopyNotRead,
    NoSearchThread, // not one thread could be started
    DataFileTooLarge, // more than a search takes (kMaxDataSize)
};

// The one table of what a failure is called: the ExpandDataFile code that
// stands for it, and the reason each front end shows.
struct FailureReason
{
    SearchFailure failure;
    std::int32_t expandResult; // 0: none, the failure comes after the expansion
    std::u16string_view window; // the message box's informative text, the status bar
    std::string_view commandLine; // after "kumoroku-search: FILE: "
};

// The failure's row; for None, one with empty texts.
const FailureReason& failureReason(SearchFailure failure);

// The failure that an ExpandDataFile result stands for; None for a size, and
// DataFileDamaged for a code of no failure of its own.
SearchFailure expandFailure(std::int32_t expandResult);

} // namespace kumoroku
