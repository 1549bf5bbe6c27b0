/*
 * Matches each line the log writes against the texts that watches wait for. Watch puts an object
 * on a shared list, the log's hook marks it when its text turns up, and Seen reads that mark; one
 * lock guards all three.
 */
#include "Common/main/LogLineWatch.h"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <vector>

#include "Lib/app/Log.h"

namespace {

std::mutex g_WatchLock;
std::vector<CLogLineWatch*> g_Watches;
bool g_Installed = false;

}  // namespace

int CLogLineWatch::Hook(DWORD, const WCHAR* line) {
    if (!line) return 0;
    std::lock_guard<std::mutex> lock(g_WatchLock);
    for (CLogLineWatch* watch : g_Watches)
        if (!watch->m_seen && std::u16string_view(line).find(watch->m_text) != std::u16string_view::npos)
            watch->m_seen = true;
    return 0;
}

CLogLineWatch::~CLogLineWatch() {
    std::lock_guard<std::mutex> lock(g_WatchLock);
    std::erase(g_Watches, this);
}

void CLogLineWatch::Watch(const std::u16string& text) {
    std::lock_guard<std::mutex> lock(g_WatchLock);
    // Taken off first, so that watching anew doesn't list the object twice.
    std::erase(g_Watches, this);
    m_text = text;
    m_seen = false;
    if (text.empty()) return;
    g_Watches.push_back(this);
    if (!g_Installed) {
        g_Installed = true;
        LogSetOutputHook(Hook);
    }
}

bool CLogLineWatch::Seen() const {
    std::lock_guard<std::mutex> lock(g_WatchLock);
    return m_seen;
}
