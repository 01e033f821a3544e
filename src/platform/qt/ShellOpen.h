#pragma once

#include <QString>

namespace kumoroku {

// True when text is a plain web address that is safe to hand to the desktop:
// it parses strictly as http or https, names a host, carries no user
// information (not even an empty one before an '@'), and does not begin with
// a dash. The data file supplies these
// texts, so anything else (a path, file:, smb:, javascript:, an address
// without a scheme) is refused.
bool isOpenableWebAddress(const QString& text);

// Opens text in the desktop's default browser when isOpenableWebAddress()
// accepts it; never through a shell. False when it was refused or the desktop
// could not open it.
bool openWebAddress(const QString& text);

} // namespace kumoroku
