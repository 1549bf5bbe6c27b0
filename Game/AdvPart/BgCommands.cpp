/*
 * Turns three script commands into changes to the background objects held by g_AdvObjectManager. A
 * handler checks its arguments, reports bad ones to the script writer in a message box, then sets
 * up or deletes objects; the two picture commands do this through ApplyBackground and may then
 * block until the picture is loaded. Script mistakes still answer S_OK, while a failed setup or
 * load is returned as an error. SetBgScriptCommands has to fill the table before a script can
 * reach the handlers through it.
 */
#include "Game/AdvPart/BgCommands.h"

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/ObjectCommandHelpers.h"
#include "Common/SaveControl/GlobalSave.h"
#include "Common/ScenarioControl/ScriptCommand.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/ScenarioControl/ScriptStdCommands.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/cdreader/ScriptCommandTable.h"

using namespace AdvObject;

namespace {

// Inclusive, so 10 is still accepted, while the two limits below are exclusive: layer 254 passes
// and 255 is refused.
constexpr DWORD kBgNumbers = 10;
constexpr DWORD kLayerLimit = 255;
constexpr DWORD kPriorityLimit = 0xFFFFFF;

// Waits for the background's picture; a background that is not there has nothing to wait for.
HRESULT InrWaitForBackground(DWORD number) {
    CObject* object = g_AdvObjectManager.FindObject(MakeObjectId(OBJECT_TYPE_BG, number));
    if (!object) return S_OK;
    const HRESULT hr = object->CheckImageLoad(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : picture of background %u : hr=0x%08x", number, hr);
    return S_OK;
}

// The number, layer and priority checks that BgSet and BgColor share: false when one failed (each
// reported).
bool InrCheckBgTarget(const SSrcLoc* location, DWORD number, DWORD layer, DWORD priority, bool zeroAllowed) {
    bool ok = true;
    if ((number == 0 && !zeroAllowed) || number > kBgNumbers) {
        LogScriptMsgBox(location, nullptr, 0, u"", u" bg 番号が不正です。 ");
        ok = false;
    }
    if (layer >= kLayerLimit) {
        LogScriptMsgBox(location, nullptr, 0, u"", u"レイヤー番号が不正です。 ");
        ok = false;
    }
    if (priority >= kPriorityLimit) {
        LogScriptMsgBox(location, nullptr, 0, u"", u"描画優先度が不正です。 ");
        ok = false;
    }
    return ok;
}

}  // namespace

HRESULT ApplyBackground(DWORD number, DWORD layer, DWORD priority, DWORD image, bool cgMark) {
    // Number 0 is tested before the picture, so it clears everything whatever the other arguments
    // hold.
    if (number == 0) {
        DeleteAllBgObjects(&g_AdvObjectManager);
        return S_OK;
    }
    if (image == 0) {
        DeleteBgObject(&g_AdvObjectManager, number);
        return S_OK;
    }
    // Scripts count pictures from 1 and the helper from 0, so picture 1 goes in as 0. The zero
    // test above keeps this subtraction from wrapping.
    const HRESULT hr = SetupBgObject(&g_AdvObjectManager, number, layer, priority, BG_OBJECT_PICTURE, image - 1);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : background %u, picture %u : hr=0x%08x", number, image, hr);
    // Reached only after a successful setup, so a picture that failed is not recorded. Picture 374
    // marks entry 373; 375 and up mark nothing.
    if (cgMark && image <= BG_CG_PICTURES) SetCgOpened(image - 1);
    return S_OK;
}

namespace {

HRESULT ScriptBgProc(CScriptCall&, DWORD overlay, DWORD image, bool noWait) {
    DeleteAllBgObjects(&g_AdvObjectManager);
    // With picture 0 the command ends as a plain clear, and the overlay argument is ignored.
    if (image != 0) {
        if (!GetBgImageSize(image, nullptr)) {
            LogScriptMsgBox(SRC_LOC, nullptr, 0, u"script bg", u"指定された画像 %u は存在していません。", image);
        } else {
            // The main picture is background 1 at priority 0 and the overlay background 2 at
            // priority 1, both on layer 1. Only the main picture carries the CG mark.
            HRESULT hr = ApplyBackground(1, 1, 0, image, true);
            if (SUCCEEDED(hr) && !noWait) hr = InrWaitForBackground(1);
            // The overlay is not checked: a missing one fails its load.
            if (SUCCEEDED(hr) && overlay != 0) {
                hr = ApplyBackground(2, 1, 1, overlay, false);
                if (SUCCEEDED(hr) && !noWait) hr = InrWaitForBackground(2);
            }
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

HRESULT ScriptBgSetProc(CScriptCall&, DWORD number, DWORD layer, DWORD priority, DWORD image, bool cgMark,
                        bool noWait) {
    // Zero is refused here, so this command cannot reach the delete-all branch of ApplyBackground.
    // The picture check still runs after a failure, so one call can report both mistakes.
    bool apply = InrCheckBgTarget(SRC_LOC, number, layer, priority, false);
    if (image != 0 && !GetBgImageSize(image, nullptr)) {
        LogScriptMsgBox(SRC_LOC, nullptr, 0, u"", u"指定された画像 %u が存在しません。", image);
        apply = false;
    }
    if (apply) {
        HRESULT hr = ApplyBackground(number, layer, priority, image, cgMark);
        // After picture 0 the object has just been deleted, so the wait finds nothing and succeeds
        // at once.
        if (SUCCEEDED(hr) && !noWait) hr = InrWaitForBackground(number);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT ScriptBgColorProc(CScriptCall&, DWORD number, DWORD layer, DWORD priority, DWORD color) {
    // Reported, then taken as it is: the helper refuses what it cannot place.
    InrCheckBgTarget(SRC_LOC, number, layer, priority, true);
    if (number == 0) {
        DeleteAllBgObjects(&g_AdvObjectManager);
    } else {
        // The colour goes in unchanged, without the minus one of pictures, so colour 0 is a fill
        // and not a deletion.
        const HRESULT hr =
            SetupBgObject(&g_AdvObjectManager, number, layer, priority, BG_OBJECT_COLOR_FILL, color);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : colour background %u : hr=0x%08x", number, hr);
    }
    return S_OK;
}

}  // namespace

void SetBgScriptCommands(ScriptCommandHandler* table, DWORD count) {
    static constexpr SScriptCommandSlot kSlots[] = {
        {SCMD_BG, ScriptCommand<ScriptBgProc>},
        {SCMD_BG_SET, ScriptCommand<ScriptBgSetProc>},
        {SCMD_BG_COLOR, ScriptCommand<ScriptBgColorProc>},
    };
    SetScriptCommandSlots(table, count, kSlots);
}
