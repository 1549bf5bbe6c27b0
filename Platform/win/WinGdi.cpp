/*
 * Represents brushes as plain numbers dressed as handles: a created brush is a key into one
 * mutex-guarded table of colours, while a stock brush is a fixed number that needs no entry.
 * GetObjectW turns either kind back into a LOGBRUSH. DeleteObject offers the handle to the fonts
 * first, then refuses stock brushes, then drops the key from the table.
 */
#include "Platform/win/WinGdi.h"

#include "Platform/font/WinFont.h"

#include <mutex>
#include <unordered_map>

namespace {

constexpr std::uintptr_t STOCK_BRUSH_BASE = 0x00900000;
// Indexed by stock brush number. NULL_BRUSH needs an entry too, since GetObjectW looks up a colour
// for each stock index from 0 to 5.
constexpr COLORREF kStockColours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                      RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(0, 0, 0)};

struct SBrushTable {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, COLORREF> brushes;
    // Keys are never handed out twice, so a deleted brush finds nothing.
    std::uintptr_t next = 0x00A00000;
};

SBrushTable& Table() {
    // Never destroyed, so the table still answers calls made while statics are torn down at exit.
    static auto* table = new SBrushTable;
    return *table;
}

std::uintptr_t Key(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

bool IsStock(const void* handle) {
    const std::uintptr_t key = Key(handle);
    return key >= STOCK_BRUSH_BASE && key <= STOCK_BRUSH_BASE + NULL_BRUSH;
}

}  // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    SBrushTable& table = Table();
    std::lock_guard lock(table.mutex);
    const std::uintptr_t key = table.next;
    table.next += 4;
    table.brushes.emplace(key, color);
    return reinterpret_cast<HBRUSH>(key);
}

BOOL DeleteObject(HGDIOBJ object) {
    if (Platform::DeleteFontObject(object)) return TRUE;
    if (IsStock(object)) return FALSE;
    SBrushTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Deleting the same brush twice erases nothing the second time and answers FALSE.
    return table.brushes.erase(Key(object)) ? TRUE : FALSE;
}

HGDIOBJ GetStockObject(int object) {
    if (object < WHITE_BRUSH || object > NULL_BRUSH) return nullptr;
    return reinterpret_cast<HGDIOBJ>(STOCK_BRUSH_BASE + static_cast<std::uintptr_t>(object));
}

int GetObjectW(HGDIOBJ object, int size, void* out) {
    if (!out || size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
    LOGBRUSH brush{};
    if (IsStock(object)) {
        // GRAY_BRUSH is handle 0x00900002, so the index is 2 and the colour RGB(128, 128, 128).
        const auto index = Key(object) - STOCK_BRUSH_BASE;
        brush = LOGBRUSH{index == NULL_BRUSH ? BS_NULL : BS_SOLID, kStockColours[index], 0};
    } else {
        SBrushTable& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.brushes.find(Key(object));
        if (it == table.brushes.end()) return 0;
        brush = LOGBRUSH{BS_SOLID, it->second, 0};
    }
    *static_cast<LOGBRUSH*>(out) = brush;
    return static_cast<int>(sizeof(LOGBRUSH));
}
