// Counting the hook lines of a log capture.
#pragma once

#include <string_view>

#include "tests/support/LogCapture.h"

namespace TestSupport {

// Hook lines that contain the fragment (UTF-8).
inline size_t CountLines(const LogCapture& log, std::string_view fragment) {
    size_t n = 0;
    for (const auto& line : log.Lines()) {
        if (line.text.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

}  // namespace TestSupport
