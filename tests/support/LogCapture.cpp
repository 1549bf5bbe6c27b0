#include "tests/support/LogCapture.h"

namespace {

std::vector<CLogCapture::SLine> g_lines;

int Collect(DWORD level, const WCHAR* line) {
    g_lines.push_back({level, line});
    return 0;
}

}  // namespace

CLogCapture::CLogCapture() {
    g_lines.clear();
    LogSetOutputHook(Collect);
}

CLogCapture::~CLogCapture() {
    LogSetOutputHook(nullptr);
    g_lines.clear();
}

const std::vector<CLogCapture::SLine>& CLogCapture::Lines() const {
    return g_lines;
}

size_t CLogCapture::Count(std::u16string_view fragment) const {
    size_t n = 0;
    for (const auto& line : g_lines) {
        if (line.text.find(fragment) != std::u16string::npos) ++n;
    }
    return n;
}

void CLogCapture::Clear() {
    g_lines.clear();
}
