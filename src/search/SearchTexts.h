#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kumoroku {

// Texts of a search that both front ends show.
inline constexpr std::u16string_view kInitialisingStatusText
    = u"リストの初期化中 . . . しばらくお待ちください。";
inline constexpr std::u16string_view kMissingDataFileMessage
    = u"実行フォルダに｢kumoroku.dat｣ ファイルが見つかりません。";
inline constexpr std::u16string_view kDataFileName = u"kumoroku.dat";

// "検索中 . . . しばらくお待ちください。　N 社のプロバイダーが見つかりました。"
inline std::u16string searchingStatusText(std::int32_t ispCount)
{
    std::u16string text = u"検索中 . . . しばらくお待ちください。　";
    for (char c : std::to_string(ispCount))
        text += static_cast<char16_t>(c);
    text += u" 社のプロバイダーが見つかりました。";
    return text;
}

// "N 社のプロバイダーが見つかりました", shown when a search ends.
inline std::u16string finalStatusText(std::int32_t ispCount)
{
    std::u16string text;
    for (char c : std::to_string(ispCount))
        text += static_cast<char16_t>(c);
    text += u" 社のプロバイダーが見つかりました";
    return text;
}

} // namespace kumoroku
