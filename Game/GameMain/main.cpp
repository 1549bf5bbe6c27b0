// Process entry: the arguments go to the platform, the program's own cursor is registered as the
// executable's resource, and the Windows-shaped entry point runs.
#include "Common/Initial/AppCursorTable.h"
#include "Game/GameMain/ThisGame.h"
#include "Platform/win/CommandLine.h"
#include "Platform/win/WinInput.h"

namespace {

// The program's cursor: a 32 x 32 arrow, white with a black edge, hot spot at its tip.
void RegisterAppCursor(HINSTANCE instance) {
    constexpr int size = 32;
    DWORD pixels[size * size] = {};
    for (int y = 0; y < 21; ++y) {
        const int width = y < 15 ? y * 2 / 3 + 1 : (21 - y) * 2 / 3 + 1;
        for (int x = 0; x < width; ++x) {
            const bool edge = x == 0 || x == width - 1 || y == 0 || y == 20;
            pixels[y * size + x] = edge ? 0xFF000000 : 0xFFFFFFFF;
        }
    }
    Platform::AddCursorResource(APP_CURSOR_RESOURCE, size, size, pixels, 0, 0);
    (void)instance;
}

}  // namespace

int main(int argc, char** argv) {
    Platform::SetCommandLineArgs(argc, argv);
    HINSTANCE instance = reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000));
    RegisterAppCursor(instance);
    return wWinMain(instance, nullptr, u"", 1);
}
