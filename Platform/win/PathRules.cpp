/*
 * Checks a relative name component by component, so that joining it to a folder cannot climb out
 * of that folder; an empty name passes.
 */
#include "Platform/win/PathRules.h"

namespace Platform {

bool IsContainedName(std::u16string_view name) {
    if (name.empty()) return true;
    if (name[0] == u'\\' || name[0] == u'/') return false;
    if (name.find(u':') != std::u16string_view::npos) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of(u"\\/", start);
        if (end == std::u16string_view::npos) end = name.size();
        // Whole components are compared: "a/../b" is refused, "a..b" passes.
        if (name.substr(start, end - start) == u"..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace Platform
