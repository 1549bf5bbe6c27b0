// Numbers in the tools' readable sources: a whole word in C form (0x1B, -3, 1.5e2), nothing after it.
#pragma once

#include <cstdlib>
#include <string>

namespace Tools {

inline bool ToDouble(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return *end == 0;
}

inline bool ToInt(const std::string& text, long long* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    *out = std::strtoll(text.c_str(), &end, 0);
    return *end == 0;
}

}  // namespace Tools
