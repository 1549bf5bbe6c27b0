#include "Platform/win/WinWindow.h"

#include <mutex>
#include <unordered_map>

#include "Platform/win/WinError.h"

namespace {

struct SWindowRecord {
    LONG style = 0;
    LONG exStyle = 0;
    RECT rect{};
    bool visible = false;
    HBRUSH background = nullptr;
};

struct SWindowTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, SWindowRecord> windows;
    std::unordered_map<std::uintptr_t, COLORREF> brushes;
    // Keys are never handed out twice, so a stale handle finds nothing.
    std::uintptr_t nextWindow = 0x50000;
    std::uintptr_t nextBrush = 0x90000;
};

SWindowTable& Table() {
    static auto* table = new SWindowTable;
    return *table;
}

std::uintptr_t Key(const void* handle) {
    return reinterpret_cast<std::uintptr_t>(handle);
}

// The record of the window, or null with ERROR_INVALID_WINDOW_HANDLE. The table lock is held.
SWindowRecord* InrFind(SWindowTable& table, HWND window) {
    auto it = table.windows.find(Key(window));
    if (it == table.windows.end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return &it->second;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t key = table.nextBrush;
    table.nextBrush += 4;
    table.brushes.emplace(key, color);
    return reinterpret_cast<HBRUSH>(key);
}

BOOL DeleteObject(HGDIOBJ object) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.brushes.erase(Key(object)) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.brushes.find(Key(object));
    if (it == table.brushes.end() || !out || size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    *static_cast<LOGBRUSH*>(out) = LOGBRUSH{BS_SOLID, it->second, 0};
    return static_cast<int>(sizeof(LOGBRUSH));
}

LONG SetWindowLongW(HWND window, int index, LONG value) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    SWindowRecord* record = InrFind(table, window);
    if (!record) return 0;
    LONG* field = index == GWL_STYLE ? &record->style : index == GWL_EXSTYLE ? &record->exStyle : nullptr;
    if (!field) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const LONG previous = *field;
    *field = value;
    if (index == GWL_STYLE) record->visible = (static_cast<DWORD>(value) & WS_VISIBLE) != 0;
    return previous;
}

LONG GetWindowLongW(HWND window, int index) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const SWindowRecord* record = InrFind(table, window);
    if (!record) return 0;
    if (index == GWL_STYLE) {
        const DWORD style = static_cast<DWORD>(record->style) & ~WS_VISIBLE;
        return static_cast<LONG>(record->visible ? style | WS_VISIBLE : style);
    }
    if (index == GWL_EXSTYLE) return record->exStyle;
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

UINT_PTR GetClassLongW(HWND window, int index) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const SWindowRecord* record = InrFind(table, window);
    if (!record) return 0;
    if (index != GCL_HBRBACKGROUND) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Key(record->background);
}

BOOL SetWindowPos(HWND window, HWND /*insertAfter*/, int x, int y, int width, int height, UINT flags) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    SWindowRecord* record = InrFind(table, window);
    if (!record) return FALSE;
    record->rect = RECT{x, y, x + width, y + height};
    if (flags & SWP_SHOWWINDOW) record->visible = true;
    if (flags & SWP_HIDEWINDOW) record->visible = false;
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const SWindowRecord* record = InrFind(table, window);
    if (!record || !rect) return FALSE;
    *rect = record->rect;
    return TRUE;
}

BOOL IsWindowVisible(HWND window) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const SWindowRecord* record = InrFind(table, window);
    return record && record->visible ? TRUE : FALSE;
}

namespace Platform {

HWND CreateWindowRecord(HBRUSH classBackground) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t key = table.nextWindow;
    table.nextWindow += 4;
    SWindowRecord record;
    record.background = classBackground;
    table.windows.emplace(key, record);
    return reinterpret_cast<HWND>(key);
}

BOOL DestroyWindowRecord(HWND window) {
    SWindowTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.windows.erase(Key(window)) ? TRUE : FALSE;
}

}  // namespace Platform
