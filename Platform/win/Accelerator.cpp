/*
 * Keeps copies of accelerator tables in one mutex-guarded map and matches key messages against
 * them. A handle is a number from a rising counter, not a pointer, so the handle of a destroyed
 * table simply finds nothing. Translation looks the table up, reads the modifier state and sends
 * the command to the window itself.
 */
#include "Platform/win/Accelerator.h"

#include <map>
#include <mutex>
#include <vector>

#include "Platform/input/KeyboardInternal.h"
#include "Platform/win/VirtualKey.h"
#include "Platform/win/WindowInternal.h"

namespace {

constexpr std::uintptr_t FIRST_TABLE_HANDLE = 0x00C00010;

struct STables {
    std::mutex mutex;
    std::map<std::uintptr_t, std::vector<ACCEL>> byHandle;
    std::uintptr_t next = FIRST_TABLE_HANDLE;
};

STables& Tables() {
    static auto* tables = new STables;
    return *tables;
}

}  // namespace

HACCEL CreateAcceleratorTableW(const ACCEL* rows, int count) {
    if (!rows || count <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard lock(Tables().mutex);
    const std::uintptr_t key = Tables().next;
    Tables().next += 4;
    Tables().byHandle[key] = std::vector<ACCEL>(rows, rows + count);
    return reinterpret_cast<HACCEL>(key);
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard lock(Tables().mutex);
    return Tables().byHandle.erase(reinterpret_cast<std::uintptr_t>(table)) ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND window, HACCEL table, const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    // The rows are copied out so that the mutex is free while the command runs. It is not
    // recursive, so a command handler that creates or destroys a table on this thread would
    // otherwise lock it twice.
    std::vector<ACCEL> rows;
    {
        std::lock_guard lock(Tables().mutex);
        const auto found = Tables().byHandle.find(reinterpret_cast<std::uintptr_t>(table));
        if (found == Tables().byHandle.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        rows = found->second;
    }
    if (!IsWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The modifier state as of this message, not of later input already taken from SDL.
    const bool shift = Platform::Inr::IsKeyDownAtMessage(VK_SHIFT);
    const bool ctrl = Platform::Inr::IsKeyDownAtMessage(VK_CONTROL);
    const bool alt = Platform::Inr::IsKeyDownAtMessage(VK_MENU);
    for (const ACCEL& row : rows) {
        if (!(row.fVirt & FVIRTKEY) || row.key != msg->wParam) continue;
        // Each modifier must agree, held or not: a row with only FCONTROL is passed over while
        // Ctrl and Shift are both down. The first matching row ends the search.
        if (((row.fVirt & FSHIFT) != 0) != shift || ((row.fVirt & FCONTROL) != 0) != ctrl ||
            ((row.fVirt & FALT) != 0) != alt) {
            continue;
        }
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(row.cmd, 1), 0);
        return 1;
    }
    return 0;
}
