/*
 * Sets up the numbered background objects and swaps modules on objects for the script commands.
 * SetupBgObject makes or reuses the object, strips its modules, gives it a picture, colour fill or
 * blank surface, loads the image and marks the area for redrawing. Both public module functions go
 * through InrReplaceModule and differ only in whether the object's other modules survive. The rest
 * turns script numbers into layer bits, alignment bits and names.
 */
#include "Common/AdvObject/ObjectCommandHelpers.h"

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Lib/user/FormatString.h"
#include "Platform/win/MessageBox.h"

namespace AdvObject {

namespace {

constexpr DWORD kBgNumbers = 10;
// Added to the picture number to form a bank 1 image id: value 517 gives 10000517, which is
// picture 5 of file 1.
constexpr INT kBgBankBase = 10000000;
constexpr INT kBlankSurfaceId = 0;
// Index 0 of bank 6, an empty surface that takes the object's size.
constexpr INT kColorFillSurfaceId = 60000000;

CModule* InrReplaceModule(CManager* manager, CObject* object, DWORD key, DWORD kind, DWORD applyOrder,
                          bool othersGo) {
    if (!manager || !object) {
        Log(SRC_LOC, LOG_ERROR, u"error : no manager or object for module key %u", key);
        return nullptr;
    }
    CModule* module = object->FindModule(key);
    if (module && module->GetKind() == kind) {
        // Taken off without being released, so the same module can go back on below with what it
        // holds. This must come before RemoveAllModules, which would otherwise take it too.
        object->RemoveModule(module);
    } else {
        if (module) object->RemoveAndReleaseModule(key);
        module = nullptr;
    }
    if (othersGo) object->RemoveAllModules();
    if (!module) {
        module = manager->CreateModule(kind);
        if (!module) {
            if (othersGo)
                Log(SRC_LOC, LOG_ERROR, u"module creater is not found. : type=%u", kind);
            else
                Log(SRC_LOC, LOG_ERROR, u"error");
            return nullptr;
        }
    }
    // Only the apply order changes; the update order is handed back as it was.
    module->SetOrders(applyOrder, module->GetUpdateOrder());
    if (!object->AddModule(key, module)) {
        // The object didn't take the module, so it still belongs to this function and is released
        // here. The module formerly under the key is gone by then.
        module->Release();
        Log(SRC_LOC, LOG_ERROR, u"error : module kind %u under key %u of object %u", kind, key, object->GetId());
        return nullptr;
    }
    return module;
}

// The fill's saved record: opacity 255, blend 0 and the colour, read as a snapshot's is.
HRESULT InrStartColorFill(CModule* fill, COLORREF color) {
    BYTE record[COLOR_FILTER_SAVED_SIZE] = {0xFF, 0x00, 0x00};
    // The colour follows the three fixed bytes, low byte first: 0x00332211 is stored as 11 22 33
    // 00.
    for (int i = 0; i < 4; ++i) record[3 + i] = static_cast<BYTE>(color >> (8 * i));
    CSaveSync s(record, sizeof record, u"colour fill");
    HRESULT hr = fill->SyncParams(s);
    if (SUCCEEDED(hr)) hr = fill->Start();
    return hr;
}

}  // namespace

DWORD HAlignToDrawTextFlags(DWORD horizontal) {
    // The results equal the Windows DT_CENTER and DT_RIGHT bits, and the vertical ones DT_VCENTER
    // and DT_BOTTOM, so the two can be combined with OR.
    return horizontal == 1 ? 1 : horizontal == 2 ? 2 : 0;
}

DWORD VAlignToDrawTextFlags(DWORD vertical) {
    return vertical == 1 ? 4 : vertical == 2 ? 8 : 0;
}

DWORD ScriptLayerBits(DWORD layer, DWORD defaultLayer) {
    // The default is checked like a given layer, so 0 for both is an error. Layer 3 gives 2 << 4 =
    // 0x20; the 0 returned on an error is also what layer 1 gives.
    if (layer == 0) layer = defaultLayer;
    if (layer == 0 || layer > 4) {
        Log(SRC_LOC, LOG_ERROR, u"error : layer %u", layer);
        return 0;
    }
    return (layer - 1) << 4;
}

std::u16string ScriptObjectName(DWORD type, DWORD localId) {
    const WCHAR* typeName = GetObjectTypeName(type);
    WCHAR name[64] = {};
    FormatString(name, 64, u"%s-%u", typeName ? typeName : u"unknown", localId);
    return name;
}

void ReportObjectMissing(const WCHAR* caption, DWORD objectId, DWORD type, DWORD localId) {
    const WCHAR* typeName = GetObjectTypeName(type);
    LogMsgBox(SRC_LOC, nullptr, MB_ICONWARNING, caption, u"AdvObject %u ( type=%s, id=%u ) は存在していません。", objectId,
              typeName ? typeName : u"unknown", localId);
}

CModule* ReplaceObjectModule(CManager* manager, CObject* object, DWORD key, DWORD kind, DWORD applyOrder) {
    return InrReplaceModule(manager, object, key, kind, applyOrder, false);
}

CModule* ResetObjectModules(CManager* manager, CObject* object, DWORD key, DWORD kind, DWORD applyOrder) {
    return InrReplaceModule(manager, object, key, kind, applyOrder, true);
}

HRESULT SetupBgObject(CManager* manager, DWORD number, DWORD layer, DWORD priority, DWORD kind, DWORD value) {
    if (!manager || number < 1 || number > kBgNumbers || kind > BG_OBJECT_BLANK)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : background %u, kind %u", number, kind);
    const DWORD id = MakeObjectId(OBJECT_TYPE_BG, number);
    const std::u16string name = ScriptObjectName(OBJECT_TYPE_BG, number);
    // A colour fill starts from a new object, while the other kinds may reuse the one already
    // under this id.
    if (kind == BG_OBJECT_COLOR_FILL) manager->DeleteObjectById(id);
    CObject* object = manager->CreateObject(id, priority, ScriptLayerBits(layer, 1) | OBJECT_FLAG_REUSE, name.c_str());
    if (!object) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : background %u", number);
    // A reused object may still carry modules from its last use, such as an old fill.
    object->RemoveAllModules();
    CModule* fill = nullptr;
    if (kind == BG_OBJECT_PICTURE) {
        object->SetImage(kBgBankBase + static_cast<INT>(value), false);
    } else if (kind == BG_OBJECT_COLOR_FILL) {
        fill = ResetObjectModules(manager, object, 0, MODULE_KIND_FILTER_COLOR, 0);
        if (!fill) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : background %u has no fill", number);
        object->SetImage(kColorFillSurfaceId, false);
        object->SetSize(manager->GetWidth(), manager->GetHeight());
    } else {
        object->SetImage(kBlankSurfaceId, false);
        // The low word is the width and the high word the height: 0x01E00280 is 640 x 480. The
        // size is set before LoadImage, as an empty surface is made in the object's size.
        object->SetSize(static_cast<INT>(value & 0xFFFF), static_cast<INT>(value >> 16));
    }
    object->SetBlendMode(0);
    object->SetOpacity(255);
    object->SetColor(0xFFFFFF);
    HRESULT hr = object->LoadImage();
    // On this and the later failures the object stays in the manager; a caller that doesn't want
    // it calls DeleteBgObject.
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : background %u", number);
    if (fill) {
        // The fill gets its colour and starts only once the image has loaded.
        hr = InrStartColorFill(fill, value);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : fill of background %u", number);
    }
    if (!object->UpdateDirtyArea()) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : background %u", number);
    return S_OK;
}

bool DeleteBgObject(CManager* manager, DWORD number) {
    return manager && manager->DeleteObjectById(MakeObjectId(OBJECT_TYPE_BG, number));
}

bool DeleteAllBgObjects(CManager* manager) {
    if (!manager) return false;
    bool deleted = true;
    for (DWORD number = 1; number <= kBgNumbers; ++number) {
        const DWORD id = MakeObjectId(OBJECT_TYPE_BG, number);
        // Numbers with no object are skipped and don't count as failures. One that can't be
        // deleted makes the result false, but the loop still goes on to the rest.
        if (manager->FindObject(id) && !manager->DeleteObjectById(id)) deleted = false;
    }
    return deleted;
}

}  // namespace AdvObject
