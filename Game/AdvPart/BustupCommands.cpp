/*
 * Carries out the script commands that show, move, hide and align bust-up pictures, at once or
 * under a cross-fade. ScriptBustupProc reads its entries into a CQavWork_Bustup held by the
 * scenario work; without a fade it applies them in the same call, otherwise a chain of frame
 * handlers finishes the job from that record. The handlers find objects again by number in
 * g_AdvObjectManager and share the adventure's transition slot, which also tells whether a
 * cross-fade is running. The cross-fade has to start before the objects change, since it blends
 * from the old scene.
 */
#include "Game/AdvPart/BustupCommands.h"

#include <new>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ImageBuffer.h"
#include "Common/AdvObject/ObjectCommandHelpers.h"
#include "Common/EffectControl/TransFlat.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"
#include "Game/AdvPart/AdvScriptCommand.h"
#include "Game/AdvPart/AdventureWork.h"
#include "Platform/win/MessageBox.h"

using namespace AdvObject;

namespace {

// An image id is this base plus the zero-based picture index: picture 5 in the script has index 4
// and id 20000004.
constexpr DWORD kBustupIdBase = 20000000;
constexpr DWORD kAlignByOrigin = 0x0F;
constexpr DWORD kBustupFlags = 0x210;  // layer 2, an existing object reused
// The one failure that ScriptObjectBustupModeProc reports as a picture without origin data.
// SetBustupOriginFromImage must hand it on unchanged for that comparison to match.
constexpr HRESULT E_NO_ORIGIN = MakeHr(0x8007049C);

DWORD InrObjectId(DWORD number) {
    return MakeObjectId(OBJECT_TYPE_BUSTUP, number);
}

CObject* InrFind(DWORD number) {
    return g_AdvObjectManager.FindObject(InrObjectId(number));
}

// Made on layer 2 at the entry's priority, or an existing one moved there and shown.
CObject* InrCreateBustupObject(const SBustupEntry& entry) {
    const std::u16string name = ScriptObjectName(OBJECT_TYPE_BUSTUP, entry.number);
    return g_AdvObjectManager.CreateObject(InrObjectId(entry.number), entry.priority, kBustupFlags, name.c_str());
}

// Without a fade: the loaded picture stands at the entry's place.
HRESULT InrApplyBustupEntry(CObject* object, const SBustupEntry& entry) {
    // An object made by this command already has the entry's priority. For one that stood before,
    // the create call is what moves it to the new priority.
    if (!entry.created && !InrCreateBustupObject(entry)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!entry.kept) ResetBustupLook(object);
    const HRESULT hr = SetBustupOriginFromImage(object, entry.imageIndex);
    if (FAILED(hr)) return hr;
    object->SetPosition(entry.x, entry.y);
    object->SetShow(true);
    return S_OK;
}

// In the cross-fade's first frame: the held picture goes up in the entry's place.
HRESULT InrApplyBustupEntryAfterFade(CObject* object, const SBustupEntry& entry) {
    // The picture was loaded with the hold flag, so the object shows its former one until
    // ApplyLoadedImage swaps them. Doing this earlier would put the new picture into the scene the
    // cross-fade starts from.
    if (entry.held) {
        const HRESULT hr = object->ApplyLoadedImage();
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : bust-up %u : hr=0x%08x", entry.number, hr);
    }
    if (!entry.created && !InrCreateBustupObject(entry)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    if (!entry.kept) ResetBustupLook(object);
    object->SetPosition(entry.x, entry.y);
    const HRESULT hr = SetBustupOriginFromImage(object, entry.imageIndex);
    if (FAILED(hr)) return hr;
    if (!object->IsShown()) object->SetShow(true);
    return S_OK;
}

// Handles one entry within the command's own call. Without a fade, the object is deleted or gets
// its picture, place and visibility here. With a fade, a shown entry only starts loading, and
// InrBustupApplyProc does the rest from the created, kept and held marks left in the entry.
HRESULT InrShowOrHideBustupEntry(bool show, bool keep, bool fade, SBustupEntry* entry) {
    if (entry->number < 1 || entry->number > BUSTUP_NUMBER_MAX) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"不正なバストアップバッファ番号です。: bustup-id=%u", entry->number);
        return E_INVALIDARG;
    }
    CObject* object = InrFind(entry->number);
    if (!show) {
        if (!fade && object) g_AdvObjectManager.DeleteObjectIfListed(object);
        return S_OK;
    }
    // Both marks must be taken before the object is made below, while a null pointer still means
    // that it did not exist. The keep flag has no effect on a new object, which has no look to
    // keep.
    entry->created = object == nullptr;
    entry->kept = object && keep;
    if (!object) {
        object = InrCreateBustupObject(*entry);
        if (!object) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : bust-up %u not made", entry->number);
        ResetBustupLook(object);
        // A new object stays hidden until its picture and place are set, by InrApplyBustupEntry
        // now or by InrApplyBustupEntryAfterFade later; otherwise it could appear ahead of the
        // cross-fade.
        object->SetShow(false);
    }
    HRESULT hr = S_OK;
    if (!object->SetImage(static_cast<INT>(kBustupIdBase + entry->imageIndex), fade)) hr = E_FAIL;
    entry->held = fade;
    if (SUCCEEDED(hr)) hr = object->LoadImage();
    if (SUCCEEDED(hr) && !fade) {
        // The picture is needed within this call, so the check gets true here, where the
        // frame-by-frame load wait passes false.
        hr = object->CheckImageLoad(true);
        if (SUCCEEDED(hr)) hr = InrApplyBustupEntry(object, *entry);
    }
    if (SUCCEEDED(hr) && !object->UpdateDirtyArea()) hr = LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    // A failure removes the object even if it stood on the screen before the command.
    if (FAILED(hr)) g_AdvObjectManager.DeleteObjectIfListed(object);
    return hr;
}

HRESULT InrGetBustupWork(CTWork_Scenario* work, CQavWork_Bustup** out) {
    return GetScriptCommandWork(work->GetWork(), out);
}

// The cross-fade under the adventure task, in its transition slot.
HRESULT InrStartCrossFade(AdvPart::CTWork_Adventure* adventure, DWORD fadeTime) {
    const HRESULT hr = StartTransCrossFade(&adventure->TransitionSlot(), adventure->Task(), fadeTime,
                                           BUSTUP_FADE_DRAW_PRIORITY);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : cross-fade : hr=0x%08x", hr);
    return S_OK;
}

bool InrScreenEffectsOn() {
    // Bit 0 of the option decides; other bits are ignored.
    return (g_SystemInf.GetScreenEffect(false) & 1) != 0;
}

// Until the cross-fade ends (a click ends it); then the script steps past `skip` parameters and
// goes on next frame.
HRESULT InrFadeWait(CTaskInfo* task, DWORD skip) {
    CheckScenarioInterrupt();
    AdvPart::SAdvHandlerContext context{};
    HRESULT hr = AdvPart::GetAdventureWork(task, &context);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : hr=0x%08x", hr);
    CTaskInfo* transition = context.adventure->TransitionSlot();
    // A click ends the running cross-fade, and the slot is then asked again, so the script can
    // step in the same frame if the task is gone. When no cross-fade was started because screen
    // effects are off, an empty slot lets the script step at once.
    if (IsInterruptInput() && IsTaskAlive(transition)) EndTaskKeepSlot(transition);
    if (IsTaskAlive(transition)) return S_OK;
    hr = StepScenario(task, nullptr, skip);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : step : hr=0x%08x", hr);
    return S_OK;
}

HRESULT InrBustupFadeWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_Bustup* bustup = nullptr;
    const HRESULT hr = InrGetBustupWork(work, &bustup);
    if (FAILED(hr)) return hr;
    // Steps past the fade time and six parameters per entry, for example 13 for two entries.
    return InrFadeWait(task, bustup->paramCount);
}

HRESULT InrBustupApplyProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    CQavWork_Bustup* bustup = nullptr;
    const HRESULT hr = InrGetBustupWork(work, &bustup);
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < bustup->entryCount; ++i) {
        const SBustupEntry& entry = bustup->entries[i];
        CObject* object = InrFind(entry.number);
        // An entry may have no object: one that failed in InrShowOrHideBustupEntry was deleted
        // there, and a hide may name a bust-up that was not on the screen.
        if (!object) continue;
        if (!(entry.flags & BUSTUP_SHOW)) {
            g_AdvObjectManager.DeleteObjectIfListed(object);
            continue;
        }
        const HRESULT applied = InrApplyBustupEntryAfterFade(object, entry);
        // A failed entry loses its object, but the loop goes on, so the remaining bust-ups still
        // reach their new state.
        if (FAILED(applied)) {
            LogHr(applied, SRC_LOC, LOG_ERROR, u"error : bust-up %u : hr=0x%08x", entry.number, applied);
            g_AdvObjectManager.DeleteObjectIfListed(object);
        }
    }
    work->SetFrameHandler(InrBustupFadeWaitProc, nullptr);
    return S_OK;
}

HRESULT InrBustupLoadWaitProc(CTaskInfo* task, CTWork_Scenario* work, bool*) {
    CQavWork_Bustup* bustup = nullptr;
    HRESULT hr = InrGetBustupWork(work, &bustup);
    if (FAILED(hr)) return hr;
    for (DWORD i = 0; i < bustup->entryCount; ++i) {
        const SBustupEntry& entry = bustup->entries[i];
        // Hidden entries have no picture to wait for. An entry whose object is already gone is
        // passed over, so it can't block the wait.
        CObject* object = (entry.flags & BUSTUP_SHOW) && entry.held ? InrFind(entry.number) : nullptr;
        if (!object) continue;
        hr = object->CheckImageLoad(false);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : bust-up %u : hr=0x%08x", entry.number, hr);
        // One picture still loading is enough to wait another frame; the next call starts again
        // from the first entry. The cross-fade therefore starts with the held pictures ready.
        if (object->IsLoading()) return S_OK;
    }
    // With screen effects off no cross-fade starts, yet the apply handler is still set, so the
    // held pictures go up without a blend.
    if (InrScreenEffectsOn()) {
        AdvPart::SAdvHandlerContext context{};
        hr = AdvPart::GetAdventureWork(task, &context);
        if (SUCCEEDED(hr)) hr = InrStartCrossFade(context.adventure, bustup->fadeTime);
        if (FAILED(hr)) return hr;
    }
    // The apply step is left to the next handler call, after the cross-fade has been created, so
    // that the old scene is still there for it to start from.
    work->SetFrameHandler(InrBustupApplyProc, nullptr);
    return S_OK;
}

HRESULT InrBustupClearWaitProc(CTaskInfo* task, CTWork_Scenario*, bool*) {
    return InrFadeWait(task, 0);
}

void InrDeleteAllBustups() {
    // Goes through the whole number range, 1 to 100, and skips numbers without an object, so no
    // list of shown bust-ups is needed.
    for (DWORD number = 1; number <= BUSTUP_NUMBER_MAX; ++number) {
        if (CObject* object = InrFind(number)) g_AdvObjectManager.DeleteObjectIfListed(object);
    }
}

// Runs after ScriptBustupClearProc has started the cross-fade; deleting the objects before that
// would leave nothing to fade out.
HRESULT InrBustupClearProc(CTaskInfo*, CTWork_Scenario* work, bool*) {
    InrDeleteAllBustups();
    work->SetFrameHandler(InrBustupClearWaitProc, nullptr);
    return S_OK;
}

DWORD InrClampFade(LONG value) {
    // The cast turns a negative time into a very large one, so -1 becomes 4294967295 and runs the
    // maximum of 30000 ms.
    const DWORD fade = static_cast<DWORD>(value);
    if (fade <= BUSTUP_FADE_MAX) return fade;
    Log(SRC_LOC, LOG_WARNING, u"warning : fade time %u ms runs %u ms", fade, BUSTUP_FADE_MAX);
    return BUSTUP_FADE_MAX;
}

// Reads and checks the entries (each failure reported); false when one failed.
bool InrReadEntries(const CParamCtrl3& params, CQavWork_Bustup* bustup, DWORD count) {
    // Failures are gathered instead of returned, so one run of the script reports the mistakes in
    // several entries.
    bool ok = true;
    for (DWORD i = 1; i <= count; ++i) {
        SBustupEntry& entry = bustup->entries[i - 1];
        // Parameter 0 is the fade time and entries follow in groups of six: entry 1 starts at 1,
        // entry 2 at 7, entry 10 at 55.
        const DWORD base = BUSTUP_PARAMS_PER_ENTRY * i - 5;
        entry.flags = static_cast<DWORD>(params.GetInt(base));
        entry.number = static_cast<DWORD>(params.GetInt(base + 1));
        entry.imageIndex = static_cast<DWORD>(params.GetInt(base + 2));
        entry.priority = static_cast<DWORD>(params.GetInt(base + 3));
        entry.x = params.GetInt(base + 4);
        entry.y = params.GetInt(base + 5);
        if (entry.number < 1 || entry.number > BUSTUP_NUMBER_MAX) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                            u"第 %u バストアップのバッファ番号の指定が間違っています。\nバッファ番号は 1 ～ %u の範囲で指定してください。",
                            i, BUSTUP_NUMBER_MAX);
            ok = false;
        }
        // A hidden entry needs no picture, so its picture number is neither checked nor converted.
        if (!(entry.flags & BUSTUP_SHOW)) continue;
        DWORD size[2] = {};
        if (entry.imageIndex == 0) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                            u"第 %u バストアップの画像番号の指定が間違っています。\nバッファ番号は 1 以上の範囲で指定してください。",
                            i);
            ok = false;
        } else if (!GetBustupImageInfo(entry.imageIndex, false, size)) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                            u"第 %u バストアップの画像番号 %u の画像が存在していないか、破損しています。\n", i,
                            entry.imageIndex);
            ok = false;
        } else if (size[0] > BUSTUP_PICTURE_MAX || size[1] > BUSTUP_PICTURE_MAX) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"",
                            u"第 %u バストアップの画像番号 %u の画像のサイズが %u を超えています。\nw=%u, h=%u", i,
                            entry.imageIndex, BUSTUP_PICTURE_MAX, size[0], size[1]);
            ok = false;
        }
        // From here on the index is zero-based; the messages above ran first and show the number
        // as the script wrote it. The test keeps a wrong 0 from wrapping round to 4294967295.
        if (entry.imageIndex != 0) --entry.imageIndex;
    }
    return ok;
}

}  // namespace

void ResetBustupLook(CObject* object) {
    object->RemoveAllModules();
    object->SetBlendMode(0);
    object->SetOpacity(255);
    object->SetColor(0xFFFFFF);
    object->SetAlign(kAlignByOrigin);
}

// The picture index is first turned into a file name and an index inside that file, from which the
// origin record is read. On failure the object keeps the origin it had.
HRESULT SetBustupOriginFromImage(CObject* object, DWORD imageIndex) {
    WCHAR name[MAX_PATH];
    DWORD index = 0;
    POINT origin{};
    HRESULT hr = MakeBustupFileName(name, &index, imageIndex);
    if (SUCCEEDED(hr)) hr = GetVykImageOrigin(&origin, name, index, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : origin of bust-up picture %u : hr=0x%08x", imageIndex, hr);
    object->SetOrigin(origin.x, origin.y);
    return S_OK;
}

namespace {

HRESULT ScriptBustupProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context) {
    CTWork_Scenario* work = call.Work();
    auto* bustup = new (std::nothrow) CQavWork_Bustup();
    if (!bustup) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : no memory for the bust-up wait");
    work->SetWork(bustup);

    // The entries' count is the command word's, not a parameter: the two must agree.
    const DWORD paramCount = call.Count();
    // The low 16 bits of the command word hold the number of entries.
    const DWORD entryCount = call.Word() & 0xFFFF;
    // Two entries need 2 * 6 + 1 = 13 parameters and the maximum of ten needs 61. The upper limit
    // also protects the fixed entries array, which InrReadEntries fills without a check of its
    // own.
    if (entryCount > BUSTUP_ENTRIES_MAX || paramCount != entryCount * BUSTUP_PARAMS_PER_ENTRY + 1)
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : %u bust-ups with %u parameters", entryCount, paramCount);
    const CParamCtrl3& params = call.Params();

    DWORD fadeTime = InrClampFade(params.GetInt(0));
    // The entries are read and checked before an object is touched, so one bad entry fails the
    // command and leaves the screen as it was.
    if (!InrReadEntries(params, bustup, entryCount)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    bustup->paramCount = paramCount;
    bustup->entryCount = entryCount;

    AdvPart::CTWork_Adventure* adventure = context.adventure;
    // A fade is dropped when the transition slot is in use, the scene's start fade is running or
    // the scenario is being skipped. The entries are then applied at once, so the scene ends up
    // the same without the blend.
    if (fadeTime != 0) {
        if (IsTaskAlive(adventure->TransitionSlot())) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"既にトランジションが動作中の為、フェードを行いません。");
            fadeTime = 0;
        } else if (IsTaskAlive(adventure->Scene().startFade)) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"既にフェードが動作中の為、フェードを行いません。");
            fadeTime = 0;
        } else if (IsScenarioSkipping()) {
            fadeTime = 0;
        }
    }
    bustup->fadeTime = fadeTime;
    const bool fade = fadeTime != 0;
    for (DWORD i = 0; i < entryCount; ++i) {
        SBustupEntry& entry = bustup->entries[i];
        const bool show = (entry.flags & BUSTUP_SHOW) != 0;
        // Hidden ones go in the cross-fade's first frame.
        if (!show && fade) continue;
        const HRESULT shown = InrShowOrHideBustupEntry(show, (entry.flags & BUSTUP_KEEP_LOOK) != 0, fade, &entry);
        // A failed entry is logged and the command goes on with the others, still answering S_OK.
        if (FAILED(shown)) LogHr(shown, SRC_LOC, LOG_ERROR, u"error : bust-up %u : hr=0x%08x", entry.number, shown);
    }
    // Only a fade needs the frame handlers. Without one the work is already done, and the command
    // returns with no wait set.
    if (fade) {
        work->SetFrameHandler(InrBustupLoadWaitProc, nullptr);
        call.Then(EScriptNext::Wait);
    }
    return S_OK;
}

HRESULT ScriptBustupClearProc(CScriptCall& call, AdvPart::SAdvHandlerContext& context, LONG fade) {
    const DWORD fadeTime = InrClampFade(fade);
    if (fadeTime != 0) {
        // An occupied slot is reported, and control then falls through to the immediate removal
        // below, as it does for a zero time or with screen effects off.
        if (IsTaskAlive(context.adventure->TransitionSlot())) {
            LogMsgBox(SRC_LOC, nullptr, MB_ICONERROR, u"", u"既にトランジションが動作中の為、フェードを行いません。");
        } else if (InrScreenEffectsOn()) {
            // The cross-fade starts first and the deletion is left to InrBustupClearProc. If it
            // can't start, the command fails with the bust-ups still in place.
            const HRESULT hr = InrStartCrossFade(context.adventure, fadeTime);
            if (FAILED(hr)) return hr;
            call.Work()->SetFrameHandler(InrBustupClearProc, nullptr);
            call.Then(EScriptNext::Wait);
            return S_OK;
        }
    }
    InrDeleteAllBustups();
    return S_OK;
}

// The context is not used: without an adventure the command fails as the others do.
HRESULT ScriptBustupAlignProc(CScriptCall&, AdvPart::SAdvHandlerContext&, DWORD horizontal, DWORD vertical) {
    // The two script values are converted separately and their flags joined into one mode, which
    // is stored in the scene state; no object is changed here.
    const DWORD mode = VAlignToDrawTextFlags(vertical) | HAlignToDrawTextFlags(horizontal);
    if (!g_CurrentSceneParam) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : no scene parameters");
    g_CurrentSceneParam->SetBustupMode(mode);
    return S_OK;
}

HRESULT ScriptObjectBustupModeProc(CScriptCall&, DWORD typeParam, DWORD localId) {
    const DWORD type = typeParam & 0xFF;
    const DWORD id = MakeObjectId(type, localId);
    // Local id 0 would name the object of the type below (bust-up 0 is background 10): only reported.
    if (localId == 0) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script ObjectBustupMode", u"ID に 0 を指定することはできません。");
        return S_OK;
    }
    CObject* object = id == OBJECT_ID_NONE ? nullptr : g_AdvObjectManager.FindObject(id);
    // A missing object is not an error, so the script goes on without a message.
    if (!object) return S_OK;
    const INT imageId = object->GetImageId();
    // The picture must belong to the bank that kBustupIdBase builds ids for, since the index is
    // looked up as a bust-up picture. A negative id counts as no bust-up picture and ends in the
    // message below.
    if (imageId >= 0 && ImageIdBank(imageId) == 2) {
        // Set before the origin is read, so the object keeps this alignment even when the picture
        // turns out to have no origin.
        object->SetAlign(kAlignByOrigin);
        const DWORD index = static_cast<DWORD>(ImageIdIndex(imageId));
        const HRESULT hr = SetBustupOriginFromImage(object, index);
        if (SUCCEEDED(hr)) {
            object->SetEdgeTrim(true, true);
            object->MarkPlacementChanged();
        } else if (hr == E_NO_ORIGIN) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"画像に原点情報が添付されていないようです。: index=%u", index);
        }
    } else {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script ObjectBustupMode",
                        u"オブジェクト %u( %u, %u ) の画像はバストアップ用ではありません。", id, type, localId);
    }
    return S_OK;
}

}  // namespace

void SetBustupScriptCommands(ScriptCommandHandler* table, DWORD count) {
    // Only the object mode command is registered with SCRIPT_NO_INTERRUPT_CHECK; the other three
    // use the default.
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_OBJECT_BUSTUP_MODE, ScriptCommand<ScriptObjectBustupModeProc, SCRIPT_NO_INTERRUPT_CHECK>},
        {SCMD_BUSTUP, ScriptCommand<ScriptBustupProc>},
        {SCMD_BUSTUP_CLEAR, ScriptCommand<ScriptBustupClearProc>},
        {SCMD_BUSTUP_ALIGN, ScriptCommand<ScriptBustupAlignProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
