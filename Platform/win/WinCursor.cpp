#include "Platform/win/WinCursor.h"

#include <atomic>

#include "Platform/win/WinError.h"

namespace {

// One handle per system cursor: its resource number, which no pointer of ours can take.
constexpr std::uintptr_t kCursorIds[] = {32512, 32514};

std::atomic<HCURSOR>& Current() {
    static std::atomic<HCURSOR> current{reinterpret_cast<HCURSOR>(kCursorIds[0])};
    return current;
}

}  // namespace

HCURSOR LoadCursorW(HINSTANCE instance, LPCWSTR name) {
    const auto id = reinterpret_cast<std::uintptr_t>(name);
    if (!instance) {
        for (std::uintptr_t known : kCursorIds) {
            if (id == known) return reinterpret_cast<HCURSOR>(known);
        }
    }
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    return Current().exchange(cursor);
}

HCURSOR GetCursor() {
    return Current().load();
}
