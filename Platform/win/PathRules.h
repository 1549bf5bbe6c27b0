// Names that come from data (entry names, volume names, relative paths) must stay inside the
// folder they are joined to.
#pragma once

#include <string_view>

namespace Platform {
// False for a name that is rooted ('\' or '/' first), carries a drive or UNC prefix, holds a
// ':' anywhere, or has a ".." component; '\' and '/' both separate components.
bool IsContainedName(std::u16string_view name);
}  // namespace Platform
