#pragma once

#include <QFont>
#include <QIcon>

class QPainter;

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

// The icon's drawing on a size × size square from the painter's origin; the
// window's icon and the desktop's exported icons are both made from it.
void paintApplicationIcon(QPainter& painter, int size);

} // namespace kumoroku
