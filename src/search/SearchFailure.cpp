/*
 * Keeps what is known about each failure in one constant table and searches it from two sides: by
 * failure for the texts to show, and by expansion result for the failure it means. Both are linear
 * scans in which the first matching row wins.
 */
#include "search/SearchFailure.h"

#include "data/WorkingCopy.h"

#include <algorithm>
#include <array>

namespace kumoroku {

namespace {

// The None row must stay first, because failureReason() falls back to the front row. Rows with
// code 0 are out of reach of expandFailure(), which looks up negative codes only.
constexpr std::array<FailureReason, 13> kReasons { {
    { SearchFailure::None, 0, u"", "" },
    { SearchFailure::DataFileNotFound, kExpandFileNotFound, u"データファイルがありません。",
        "not found" },
    { SearchFailure::DataFolderNotFound, kExpandFolderNotFound,
        u"データファイルのフォルダがありません。", "folder not found" },
    { SearchFailure::DataFileUnreadable, kExpandCannotRead, u"データファイルを読み込めません。",
        "unreadable" },
    { SearchFailure::CopyNotCreated, kExpandCannotCreate,
        u"一時フォルダに作業用ファイルを作成できません。", "temporary folder not writable" },
    { SearchFailure::DataFileDamaged, kExpandDamaged,
        u"データファイルが壊れているか、読み込み中に変更されました。", "damaged" },
    { SearchFailure::CopyNotWritten, kExpandWriteFailed,
        u"作業用ファイルを書き込めません(ディスクの空き不足?)。",
        "working copy could not be written (disk full?)" },
    { SearchFailure::OutOfMemory, kExpandOutOfMemory, u"メモリが足りません。", "out of memory" },
    { SearchFailure::UnknownCompression, kExpandUnknownAlgorithm,
        u"データファイルの圧縮形式に対応していません。", "unknown compression" },
    { SearchFailure::CopyNotOpened, 0, u"作業用ファイルを開けません。",
        "working copy could not be opened" },
    { SearchFailure::CopyNotRead, 0, u"作業用ファイルを読み込めません。",
        "working copy could not be read" },
    { SearchFailure::NoSearchThread, 0, u"検索用のスレッドを開始できません。",
        "no search thread could be started" },
    { SearchFailure::DataFileTooLarge, kExpandTooLarge,
        u"データファイルが大きすぎます(2 GiB 以上は検索できません)。",
        "too large (2 GiB or more)" },
} };

} // namespace

// The reference points into the constant table, so callers may keep it.
const FailureReason& failureReason(SearchFailure failure)
{
    const auto it = std::find_if(kReasons.begin(), kReasons.end(),
        [failure](const FailureReason& reason) { return reason.failure == failure; });
    return it != kReasons.end() ? *it : kReasons.front();
}

SearchFailure expandFailure(std::int32_t expandResult)
{
    // A size must leave here: 5000, say, would match no row below and come back as
    // DataFileDamaged.
    if (expandResult >= 0)
        return SearchFailure::None;
    const auto it = std::find_if(
        kReasons.begin(), kReasons.end(), [expandResult](const FailureReason& reason) {
            return reason.expandResult == expandResult;
        });
    // An unlisted negative code must still give a failure: with None, SearchSession::expand()
    // would return false while failure() named no reason.
    return it != kReasons.end() ? it->failure : SearchFailure::DataFileDamaged;
}

} // namespace kumoroku
