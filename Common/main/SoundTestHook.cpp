#include "Common/main/SoundTestHook.h"

#include <cstdlib>

#include "Common/Initial/StartupChain.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Lib/app/Log.h"

namespace {

// The BGM number asked for, 0 for none.
LONG InrBgm() {
    static const LONG number = [] {
        const char* text = std::getenv("TALVONEX_TEST_BGM");
        return text ? static_cast<LONG>(std::strtol(text, nullptr, 10)) : 0;
    }();
    return number;
}

bool g_played = false;

}  // namespace

void StepSoundTestHook() {
    const LONG number = InrBgm();
    // The start-up job attaches the manager before it registers the banks on the worker.
    if (number <= 0 || g_played || !IsStartupJobDone() || !g_SndManager.IsAttached()) return;
    g_played = true;
    const HRESULT hr = ControlBgm(SOUND_OP_PLAY, number, true, 0, AdvSound::SND_VOLUME_FULL);
    Log(SRC_LOC, LOG_REPORT, u"test hook : BGM %d : hr=0x%08x", number, static_cast<DWORD>(hr));
}

void LogSoundTestHook() {
    const LONG number = InrBgm();
    if (number > 0)
        Log(SRC_LOC, LOG_REPORT, u"test hook : BGM %d state %d", number, GetSoundState(number, 0));
}
