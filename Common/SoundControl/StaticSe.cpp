// The system sounds and the effects played from the SE packs into a caller's buffer.
#include <atomic>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundDevice.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/Utilitys/AppFolders.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"
#include "Lib/user/LumaviAudio.h"

namespace {

constexpr DWORD kPathChars = MAX_PATH + 1;
constexpr DWORD kSystemSeVolumeChannel = 4;

// Exists only while the sound device runs.
std::unique_ptr<CLumaviAudioPlayer[]> g_staticSe;
// A play failed: the system sounds are off for the rest of the run.
bool g_staticSeMuted = false;
// The job that loads the players in the background, 0 when none runs: until the main thread has
// seen it finish, the players are the job's, and the plays asked for wait in g_pendingPlays (a
// bit per index). g_loadWaiting: the players are made and the job is posted at the next step, so
// that the decoding starts once the first frame is on screen.
DWORD g_loadJob = 0;
bool g_loadWaiting = false;
DWORD g_pendingPlays = 0;
static_assert(STATIC_SE_COUNT <= 32);

LONG InrSystemSeVolume(LONG volume) {
    return static_cast<LONG>(static_cast<LONGLONG>(volume) * g_SystemInf.GetVolume(kSystemSeVolumeChannel) /
                             255);
}

void InrClose(CDsBaseBuffer* buffer) {
    if (auto* player = dynamic_cast<CLumaviAudioPlayer*>(buffer)) {
        player->Close();
    } else {
        buffer->Close();
    }
}

HRESULT InrPlaySeFromArchive(CDsBaseBuffer* buffer, DWORD index, bool loop, LONG volume, DWORD copies) {
    if (!buffer) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (buffer->IsPlaying()) buffer->Stop(true);
    WCHAR path[kPathChars] = {};
    HRESULT hr = FormatString(path, kPathChars, u"%sse%04d.bin", GetDataFolder(), index / 256);
    if (SUCCEEDED(hr)) hr = LoadLumaviFromPack(buffer, path, index % 256, copies);
    if (SUCCEEDED(hr)) {
        buffer->SetVolume(VolumeToDecibels(InrSystemSeVolume(volume)));
        hr = buffer->Play(loop);
    }
    if (FAILED(hr)) {
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : se %u", index);
        InrClose(buffer);
        return S_FALSE;
    }
    return S_OK;
}

// Loads every entry into the players, stopping early when asked to.
void InrLoadEntries(CLumaviAudioPlayer* players, const std::function<bool()>& cancelled) {
    WCHAR path[kPathChars] = {};
    const HRESULT pathResult = FormatString(path, kPathChars, u"%sse0000.bin", GetDataFolder());
    for (DWORD i = 0; i < STATIC_SE_COUNT; ++i) {
        if (cancelled()) {
            Log(SRC_LOC, LOG_CANCEL, u"cancel : static se %u", i);
            return;
        }
        const HRESULT hr =
            SUCCEEDED(pathResult) ? LoadLumaviFromPack(&players[i], path, i, STATIC_SE_COPIES) : pathResult;
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
            Log(SRC_LOC, LOG_REPORT, u"load failed : static se %u", i);
            players[i].Close();
        }
    }
}

class CThreadJob_StaticSe : public IThreadJob {
public:
    explicit CThreadJob_StaticSe(CLumaviAudioPlayer* players) : m_players(players) {}
    DWORD Run(IThreadJobHandlerInterface* handler) override {
        if (!handler) return TJR_FAILED;
        InrLoadEntries(m_players, [&] { return m_cancel || handler->IsCancelRequested(); });
        return TJR_SUCCESS;
    }
    void Cancel() override { m_cancel = true; }

private:
    CLumaviAudioPlayer* const m_players;
    std::atomic<bool> m_cancel{false};
};

// Makes the players; false (logged) when out of memory.
bool InrMakePlayers() {
    ReleaseStaticSe();
    g_staticSe.reset(new (std::nothrow) CLumaviAudioPlayer[STATIC_SE_COUNT]);
    if (!g_staticSe) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return false;
    }
    g_staticSeMuted = false;
    return true;
}

}  // namespace

bool LoadStaticSe() {
    if (!IsSoundOn()) return true;
    if (!InrMakePlayers()) return false;
    InrLoadEntries(g_staticSe.get(), [] { return false; });
    return true;
}

bool StartStaticSeLoad() {
    if (!IsSoundOn()) return true;
    if (!InrMakePlayers()) return false;
    g_loadWaiting = true;
    return true;
}

void StepStaticSeLoad() {
    if (g_loadWaiting) {
        g_loadWaiting = false;
        auto* job = new (std::nothrow) CThreadJob_StaticSe(g_staticSe.get());
        if (job && SUCCEEDED(PostThreadJob(&g_loadJob, job, 0))) return;
        // Without the worker the sounds load here; the kept plays follow below.
        g_loadJob = 0;
        Log(SRC_LOC, LOG_ERROR, u"error : the system sounds load on the main thread");
        InrLoadEntries(g_staticSe.get(), [] { return false; });
    } else if (g_loadJob == 0 || QueryThreadJob(g_loadJob) == S_FALSE) {
        return;
    }
    g_loadJob = 0;
    const DWORD pending = std::exchange(g_pendingPlays, 0);
    for (DWORD i = 0; i < STATIC_SE_COUNT; ++i) {
        if (pending & (1u << i)) PlayStaticSe(i, 0);
    }
}

void ReleaseStaticSe() {
    if (g_loadJob != 0) {
        // Cancels the load and waits for it, so that no job writes into the players released here.
        if (g_ThreadWorker.IsQueued(g_loadJob)) RemoveThreadJob(g_loadJob);
        g_loadJob = 0;
    }
    g_loadWaiting = false;
    g_pendingPlays = 0;
    if (!g_staticSe) return;
    for (DWORD i = 0; i < STATIC_SE_COUNT; ++i) {
        if (IsSoundOn()) g_staticSe[i].Stop(false);
        g_staticSe[i].Close();
    }
    g_staticSe.reset();
}

bool IsStaticSeLoaded() {
    return g_staticSe != nullptr && g_loadJob == 0 && !g_loadWaiting;
}

bool PlayStaticSe(DWORD index, DWORD flags) {
    if (index >= STATIC_SE_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"error : static se %u", index);
        return false;
    }
    if (!IsSoundOn() || !g_SystemInf.IsSystemSePlay() || g_staticSeMuted || !g_staticSe) return true;
    if (g_loadJob != 0 || g_loadWaiting) {
        if (flags & STATIC_SE_STOP_OTHERS) g_pendingPlays = 0;
        g_pendingPlays |= 1u << index;
        return true;
    }
    CLumaviAudioPlayer& player = g_staticSe[index];
    if (!player.IsOpen()) return true;  // an entry that did not load stays silent
    if (flags & STATIC_SE_STOP_OTHERS) {
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i) {
            if (i != index && g_staticSe[i].IsPlaying()) g_staticSe[i].Stop(false);
        }
    }
    player.SetVolume(VolumeToDecibels(static_cast<LONG>(g_SystemInf.GetVolume(kSystemSeVolumeChannel))));
    const HRESULT hr = player.Play(false);
    if (FAILED(hr)) {
        g_staticSeMuted = true;
        ShowSoundError(2, u"Static SE (system)", static_cast<LONG>(index), u"システム音", true);
        LogHr(hr, SRC_LOC, LOG_ERROR, u"error : static se %u", index);
        return false;
    }
    return true;
}

bool PlaySystemSe(ESystemSe se) {
    if (se >= STATIC_SE_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"error : system se %u", static_cast<DWORD>(se));
        return false;
    }
    PlayStaticSe(se, 0);
    return true;
}

bool IsStaticSePlaying(DWORD index) {
    return IsStaticSeLoaded() && index < STATIC_SE_COUNT && g_staticSe[index].IsPlaying();
}

void StopStaticSe(LONG index) {
    if (!IsSoundOn() || !g_staticSe) return;
    if (g_loadJob != 0 || g_loadWaiting) {
        // Nothing plays yet and the players are the job's: only the kept plays are dropped.
        if (index == STATIC_SE_ALL)
            g_pendingPlays = 0;
        else if (index >= 0 && static_cast<DWORD>(index) < STATIC_SE_COUNT)
            g_pendingPlays &= ~(1u << index);
        else
            Log(SRC_LOC, LOG_ERROR, u"error : static se %d", index);
        return;
    }
    if (index == STATIC_SE_ALL) {
        for (DWORD i = 0; i < STATIC_SE_COUNT; ++i)
            g_staticSe[i].Stop(false);
        return;
    }
    if (index < 0 || static_cast<DWORD>(index) >= STATIC_SE_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"error : static se %d", index);
        return;
    }
    g_staticSe[index].Stop(false);
}

HRESULT PlaySeFromArchiveStatic(CDsBaseBuffer* buffer, DWORD index, bool loop, LONG volume) {
    return InrPlaySeFromArchive(buffer, index, loop, volume, 1);
}

HRESULT PlaySeFromArchiveStream(CDsBaseBuffer* buffer, DWORD index, bool loop, LONG volume) {
    return InrPlaySeFromArchive(buffer, index, loop, volume, 0);
}
