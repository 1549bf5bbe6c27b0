// The theater's stage scene: the input is a scene file, then after a "#PACK#" separator its
// texture pack, as "btf/stage.vgs" and "btf/stage.vyk" of the data folder. The stage loads the
// scene, its textures as jobs, is polled until they are in, then shows and moves the scene, draws
// a frame, loses and restores the device, and unloads. Scene and pack readers themselves are the
// VgsScene and VykLoader targets'.
#include <cstdint>
#include <string_view>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/Utilitys/MainThread.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/eso/EsoObject.h"
#include "Common/eso/EsoTexture.h"
#include "Game/AdvPart/AdvTheater/AdvTheaterPlayer.h"
#include "fuzz/ImageFuzzInput.h"
#include "fuzz/support/FuzzFile.h"
#include "fuzz/support/FuzzGraphics.h"
#include "fuzz/support/FuzzInput.h"

namespace {

constexpr DWORD kMaxImages = 16;
// Polls of a load whose jobs are all done; one is enough.
constexpr int kMaxPolls = 4;

bool Prepare() {
    g_MainThreadId = GetCurrentThreadId();
    FuzzSupport::Graphics();
    if (g_ThreadWorker.Start(nullptr, 0) != TJ_OK) __builtin_trap();
    if (FAILED(EsoCreateTextures()) || FAILED(EsoCreateObjects())) __builtin_trap();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0x100000) return 0;
    FuzzSupport::Quiet();
    static const bool ready = Prepare();
    (void)ready;
    const auto parts = FuzzSupport::SplitInput(data, size, "#PACK#");
    const std::string_view pack = parts.size() > 1 ? parts[1] : std::string_view();
    {
        const CFuzzFile file(pack);
        // Keyed by its file name, as the stage opens it.
        if (!FuzzImage::VykWorthDecoding(file.Handle(), 0, kMaxImages, "stage.vyk")) return 0;
    }
    FuzzSupport::WriteData("btf/stage.vgs", parts[0]);
    FuzzSupport::WriteData("btf/stage.vyk", pack);

    AdvPart::CAdvTheaterPlayer player;
    if (FAILED(player.Reset())) __builtin_trap();
    if (FAILED(player.LoadScene(u"stage", false))) {
        if (player.IsSceneRequested()) __builtin_trap();  // a refused scene is not asked for
        return 0;
    }
    HRESULT hr = 1;
    for (int poll = 0; poll < kMaxPolls && hr == 1; ++poll) {
        g_ThreadWorker.Wait(THREAD_JOB_ALL);
        hr = player.FinishSceneLoad();
    }
    if (hr == 1) __builtin_trap();  // every job is done: the load must be too
    if (FAILED(hr)) {
        player.UnloadScene();
        return 0;
    }
    player.ShowScene(true);
    if (!player.IsSceneShown() || !player.IsScenePrepared()) __builtin_trap();
    for (INT ms : {0, 16, 1000, 60000})
        player.GetScene().UpdateMotion(ms);
    if (SUCCEEDED(g_Graphics.BeginScene())) {
        player.Draw();
        g_Graphics.EndScene();
    }
    player.OnLostDevice();
    player.OnResetDevice();
    player.UnloadScene();
    if (player.IsSceneShown()) __builtin_trap();
    return 0;
}
