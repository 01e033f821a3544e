#pragma once

#include <string>

namespace kumoroku {

// The temporary folder the working copy is made in.
class clsSystemFolder final
{
public:
    // A folder private to the user, as a full path ending in '/', or the
    // empty text when there is none that is safe to use.
    std::string Temp() const;
};

} // namespace kumoroku
