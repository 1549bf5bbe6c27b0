/*
 * Turns requests by bank and number into work on the sound manager's objects. ControlSound is the
 * common entry: the BGM, SE and voice wrappers and the stop loops pass through it, so an installed
 * sink sees them all and the manager is left alone. Without a sink it builds the object id and
 * calls the object-level functions, which never consult the sink. A fade is a module held on the
 * object under one key, so starting one replaces the last, and GetSoundState finds a running fade
 * by that key.
 */
#include "Common/SoundControl/SoundRequest.h"

#include <algorithm>
#include <vector>

#include "Common/SaveRecord/SaveSync.h"
#include "Lib/app/Log.h"
#include "Lib/user/FormatString.h"

using AdvSound::CSndManager;
using AdvSound::CSndObject;

namespace {

// StopOtherBgm leaves BGM numbers above this playing.
constexpr LONG kLastStoppableBgm = 39;

// Borrowed, never deleted here; whoever installs it must set null again before destroying it.
ISoundRequestSink* g_sink = nullptr;

// The object's number (1-based) within its bank.
LONG InrNumber(const CSndObject* object) {
    // The top byte of an id is the bank and the low 24 bits are the number less one: low bits of 4
    // mean sound number 5.
    return static_cast<LONG>(object->GetId() & 0xFFFFFF) + 1;
}

}  // namespace

void SetSoundRequestSink(ISoundRequestSink* sink) {
    g_sink = sink;
}

HRESULT ControlSound(LONG op, LONG number, DWORD category, bool loop, LONG fade, LONG volume, DWORD bank) {
    // The sink gets the request before the checks below, so it also receives unknown operations
    // and a play with number 0.
    if (g_sink) return g_sink->Request({op, number, bank, category, loop, fade, volume});
    CSndManager* manager = &g_SndManager;
    const DWORD id = AdvSound::MakeSoundId(bank, number);
    HRESULT hr = S_OK;
    switch (op) {
        case SOUND_OP_STOP:
            // Zero and negative numbers both mean the whole bank here, while the other two
            // operations refuse them.
            hr = number > 0 ? StopSoundObject(manager, id, static_cast<DWORD>(fade))
                            : StopBankSounds(manager, bank, static_cast<DWORD>(fade));
            break;
        case SOUND_OP_PLAY:
            if (number <= 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : number=%d", number);
            // The id doubles as the source id, and restart is false, so asking again for a sound
            // that plays with the same loop flag lets it run on.
            hr = PlaySoundObject(manager, id, static_cast<LONG>(id), category, static_cast<DWORD>(fade),
                                 volume, loop, false);
            break;
        case SOUND_OP_VOLUME: {
            if (number <= 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : number=%d", number);
            CSndObject* object = manager->FindObject(id);
            if (!object) return S_FALSE;
            if (fade > 0) {
                hr = StartSoundFade(manager, object, static_cast<DWORD>(fade), volume, false);
            } else if (!object->SetVolume(volume)) {
                hr = E_FAIL;
            }
            // Folds other success codes into S_OK, so that S_FALSE from a volume change means only
            // that the sound has no object.
            if (SUCCEEDED(hr)) hr = S_OK;
            break;
        }
        default:
            return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : op=%d", op);
    }
    if (FAILED(hr)) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : op=%d, bank=%u, number=%d", op, bank, number);
    return hr;
}

HRESULT ControlBgm(LONG op, LONG number, bool loop, LONG fade, LONG volume) {
    return ControlSound(op, number, 0, loop, fade, volume, AdvSound::SND_BANK_BGM);
}

HRESULT ControlSe(LONG op, LONG number, bool loop, LONG fade, LONG volume) {
    return ControlSound(op, number, 0, loop, fade, volume, AdvSound::SND_BANK_SE);
}

HRESULT ControlVoice(LONG op, LONG number, DWORD category, bool loop, LONG fade) {
    return ControlSound(op, number, category, loop, fade, AdvSound::SND_VOLUME_FULL,
                        AdvSound::SND_BANK_VOICE);
}

LONG GetSoundState(LONG number, DWORD bank) {
    if (number < 0) return SOUND_STATE_NONE;
    if (g_sink) return g_sink->State(number, bank);
    CSndManager* manager = &g_SndManager;
    // The bank-wide query looks at playing flags alone and never answers SOUND_STATE_FADING.
    if (number == 0) {
        bool playing = false;
        for (const auto* n = manager->FirstObject(); n; n = manager->NextObject())
            playing |= n->GetBank() == bank && n->IsPlaying();
        return playing ? SOUND_STATE_PLAYING : SOUND_STATE_IDLE;
    }
    CSndObject* object = manager->FindObject(AdvSound::MakeSoundId(bank, number));
    if (!object) return SOUND_STATE_NONE;
    // Tested before the playing flag, so a sound that plays while its volume ramps answers 3, not
    // 2. Callers that want either must accept both, as InrIsPlaying does.
    if (HasFadeModule(manager, object)) return SOUND_STATE_FADING;
    return object->IsPlaying() ? SOUND_STATE_PLAYING : SOUND_STATE_IDLE;
}

namespace {

bool InrIsPlaying(LONG number, DWORD bank) {
    const LONG state = GetSoundState(number, bank);
    return state == SOUND_STATE_PLAYING || state == SOUND_STATE_FADING;
}

}  // namespace

bool IsBgmPlaying(LONG number) {
    return InrIsPlaying(number, AdvSound::SND_BANK_BGM);
}

bool IsSePlaying(LONG number) {
    return InrIsPlaying(number, AdvSound::SND_BANK_SE);
}

bool IsVoicePlaying(LONG number) {
    return InrIsPlaying(number, AdvSound::SND_BANK_VOICE);
}

bool StopOtherBgm(LONG keep, LONG fade) {
    for (LONG number = 1; number <= kLastStoppableBgm; ++number) {
        if (number == keep) continue;
        // A number without an object answers S_FALSE, which is no failure, so the loop runs on
        // through numbers that were never played. The volume has no effect on a stop.
        const HRESULT hr = ControlBgm(SOUND_OP_STOP, number, false, fade, AdvSound::SND_VOLUME_FULL);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error : number=%d", number);
            return false;
        }
    }
    return true;
}

bool StopAllVoices(LONG keep, LONG fade) {
    // The numbers first: a stop must not disturb the walk over the objects.
    std::vector<LONG> numbers;
    CSndManager* manager = &g_SndManager;
    for (const auto* object = manager->FirstObject(); object; object = manager->NextObject()) {
        // Numbers start at 1, so a keep of 0 matches no voice and all of them are collected.
        if (object->GetBank() == AdvSound::SND_BANK_VOICE && InrNumber(object) != keep)
            numbers.push_back(InrNumber(object));
    }
    for (LONG number : numbers) {
        const HRESULT hr = ControlVoice(SOUND_OP_STOP, number, 0, false, fade);
        if (FAILED(hr)) {
            LogHr(hr, SRC_LOC, LOG_ERROR, u"error : number=%d", number);
            return false;
        }
    }
    return true;
}

// Finds or creates the object, brings its source and category up to date, sets or ramps the volume
// and then calls Play. An existing object is stopped first only when it must start over.
HRESULT PlaySoundObject(CSndManager* manager, DWORD id, LONG sourceId, DWORD category, DWORD fade,
                        LONG volume, bool loop, bool restart) {
    if (!manager) {
        Log(SRC_LOC, LOG_ERROR, u"error");
        return S_OK;
    }
    // A negative volume is silence, as SetVolume makes it, not full volume.
    volume = std::clamp<LONG>(volume, 0, AdvSound::SND_VOLUME_FULL);
    CSndObject* object = manager->FindObject(id);
    if (object) {
        if (object->GetSourceId() != sourceId) object->SetSourceId(sourceId);
        if (object->GetVolumeCategory() != category) object->SetVolumeCategory(category);
        if ((restart || loop != object->IsLooping()) && object->IsPlaying()) object->Stop(true);
    } else {
        WCHAR name[64];
        FormatString(name, 64, u"%s-%u", manager->GetBankName(id >> 24), id & 0xFFFFFF);
        object = manager->CreateObject(id, 0, name);
        if (!object) {
            Log(SRC_LOC, LOG_ERROR, u"error : id=0x%08x", id);
            return S_OK;
        }
        object->SetSourceId(sourceId);
        object->SetVolumeCategory(category);
        object->SetLoop(loop);
        // A new object starts silent because StartSoundFade ramps from the current volume: with
        // fade 1000 and volume 256 it rises from 0 to 256 in a second. An existing object at 128
        // would rise from 128 instead.
        object->SetVolume(0);
        object->SetPan(0);
        const HRESULT hr = object->Restart();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    if (fade != 0) {
        const HRESULT hr = StartSoundFade(manager, object, fade, volume, false);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    } else {
        // A fade left running could go on changing the volume set next, and one begun by a stop
        // request would still end the sound. The fade branch needs no such step, as StartSoundFade
        // removes the old module itself.
        object->RemoveModuleByKey(AdvSound::SND_FADE_KEY);
        object->SetVolume(volume);
    }
    return object->Play();
}

// Success is S_FALSE whether or not there was an object, so callers must test with FAILED and not
// compare with S_OK.
HRESULT StopSoundObject(CSndManager* manager, DWORD id, DWORD fade) {
    CSndObject* object = manager ? manager->FindObject(id) : nullptr;
    if (!object) return S_FALSE;
    if (fade != 0) {
        const HRESULT hr = StartSoundFade(manager, object, fade, 0, true);
        if (FAILED(hr)) return hr;
    } else {
        object->Stop(false);
    }
    return S_FALSE;
}

HRESULT StopBankSounds(CSndManager* manager, DWORD bank, DWORD fade) {
    if (!manager) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    HRESULT result = S_OK;
    // A failed fade does not end the walk: the remaining sounds of the bank are still handled, and
    // the first error is the one returned.
    for (CSndObject* object = manager->FirstObject(); object; object = manager->NextObject()) {
        if (object->GetBank() != bank) continue;
        if (fade == 0) {
            object->Stop(false);
            continue;
        }
        const HRESULT hr = StartSoundFade(manager, object, fade, 0, true);
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    }
    return result;
}

// Removes the old fade, creates and attaches a module, hands it the parameters and starts it last,
// so that it never runs without them. Since the old fade goes first, a failure further on leaves
// the sound without it.
HRESULT StartSoundFade(CSndManager* manager, CSndObject* object, DWORD fade, LONG target, bool stopAtEnd) {
    if (!manager || !object || fade == 0) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    object->RemoveModuleByKey(AdvSound::SND_FADE_KEY);
    AdvSound::CSndModule* module = manager->CreateModule(AdvSound::SND_MODULE_KIND_FADE);
    if (!module) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!object->AddModule(AdvSound::SND_FADE_KEY, module)) {
        // The object did not take the module, so the reference is still held here and must be
        // released. After a successful AddModule nothing is released here.
        module->Release();
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    // The ramp starts at the volume of this moment, so replacing a fade halfway causes no jump: a
    // fade-out caught at 100 turns into a ramp from 100 to the new target.
    const AdvSound::SSndFadeParams params{object->GetVolume(), target, fade,
                                          stopAtEnd ? AdvSound::SND_FADE_STOP_AT_END : 0u};
    CSaveSync s(reinterpret_cast<const BYTE*>(&params), AdvSound::SND_FADE_PARAMS_SIZE, u"fade parameters");
    HRESULT hr = module->SyncParams(s);
    if (SUCCEEDED(hr)) hr = module->Start();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

bool HasFadeModule(CSndManager* manager, CSndObject* object) {
    return manager && object && object->FindModule(AdvSound::SND_FADE_KEY) != nullptr;
}
