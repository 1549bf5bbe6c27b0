// Keeps every debugger-output line written while it lives (UTF-8, in order) instead of
// letting it reach stderr.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/win/CodePage.h"
#include "Platform/win/DebugOutput.h"

namespace TestSupport {

class CDebugCapture {
public:
    CDebugCapture() {
        Platform::SetDebugOutputSink([this](std::u16string_view text) {
            std::lock_guard lock(m_mutex);
            m_text += Platform::Utf16ToUtf8(text);
        });
    }
    ~CDebugCapture() { Platform::SetDebugOutputSink(nullptr); }
    CDebugCapture(const CDebugCapture&) = delete;
    CDebugCapture& operator=(const CDebugCapture&) = delete;

    // Everything written so far, pieces joined as they came.
    std::string Text() const {
        std::lock_guard lock(m_mutex);
        return m_text;
    }
    bool Contains(std::string_view fragment) const { return Text().find(fragment) != std::string::npos; }

private:
    mutable std::mutex m_mutex;
    std::string m_text;
};

}  // namespace TestSupport
