#pragma once

#include <QString>

namespace kumoroku {

// What the status bar says of a row's home-page address while the pointer
// rests on the row: the address as it will be opened, its host in ASCII
// (punycode) form when a label mixes scripts, so that a look-alike address
// shows before the press; "このアドレスは開けません" for one that will not be
// opened.
QString rowAddressStatusText(const QString& address);

// True when a label of the host mixes writing systems in a way no honest
// name needs (Latin with Cyrillic, say); Japanese mixes of Latin, Han,
// Hiragana and Katakana are ordinary.
bool hostMixesScripts(const QString& host);

} // namespace kumoroku
