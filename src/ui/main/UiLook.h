#pragma once

#include <QFont>
#include <QIcon>

namespace kumoroku {

// The family the windows ask for. It is mapped to an installed proportional
// Japanese Gothic by registerJapaneseUiFont().
inline constexpr char16_t kUiFontFamily[] = u"ＭＳ Ｐゴシック";

// Maps "ＭＳ Ｐゴシック" and "MS PGothic" to the Japanese Gothic families that
// the machine may have. Once per program, before the first window.
void registerJapaneseUiFont();

// "ＭＳ Ｐゴシック", 9 points, normal weight.
QFont japaneseUiFont();

// The program's icon, drawn rather than loaded so it needs no image plugin.
QIcon applicationIcon();

} // namespace kumoroku
