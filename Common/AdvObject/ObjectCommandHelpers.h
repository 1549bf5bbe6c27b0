// Helpers that the object script commands and the adventure's background and bust-up commands
// share: background objects made from a picture, a colour fill or a blank surface, text alignment
// bits, the missing-object report and module replacement. Main thread only.
#pragma once

#include "Common/AdvObject/AdvObjectManager.h"

namespace AdvObject {

class CObject;
class CModule;

constexpr DWORD BG_OBJECT_PICTURE = 0;
constexpr DWORD BG_OBJECT_COLOR_FILL = 1;
constexpr DWORD BG_OBJECT_BLANK = 2;

// Background `number` (1 to 10) made or reused on the layer (0 takes layer 1) at the priority:
// kind 0 the background picture `value` (counted from 0), kind 1 a screen-sized colour fill of
// colour `value`, kind 2 a blank surface of (value & 0xFFFF) x (value >> 16). Its other modules
// are removed. A null manager, a number outside 1 to 10 or a kind above 2 is E_INVALIDARG;
// a failure to make the object or its fill E_FAIL; a load failure is returned. All logged.
HRESULT SetupBgObject(CManager* manager, DWORD number, DWORD layer, DWORD priority, DWORD kind, DWORD value);
// False when the manager is null or holds no such background.
bool DeleteBgObject(CManager* manager, DWORD number);
// Backgrounds 1 to 10; false when the manager is null or one held could not be deleted.
bool DeleteAllBgObjects(CManager* manager);

// Script alignments as alignment bits: horizontal 0 left, 1 centre (1), 2 right (2); vertical
// 0 top, 1 middle (4), 2 bottom (8); any other value 0.
DWORD HAlignToDrawTextFlags(DWORD horizontal);
DWORD VAlignToDrawTextFlags(DWORD vertical);

// The layer bits of a script's layer (1 to 4; 0 takes the default); above 4 logged, 0.
DWORD ScriptLayerBits(DWORD layer, DWORD defaultLayer);
// "<type name>-<local id>", "unknown" for a type above 4.
std::u16string ScriptObjectName(DWORD type, DWORD localId);

// Logs (warning box) that the object of the script's type and local id does not exist.
void ReportObjectMissing(const WCHAR* caption, DWORD objectId, DWORD type, DWORD localId);

// The object's module under `key` becomes one of `kind`: one of that kind already there is kept
// (taken off and put back), another is removed and released, else a new one is made. Its
// apply-order key is set. The object's other modules stay. Null (logged) when none can be made
// or the object refuses it.
CModule* ReplaceObjectModule(CManager* manager, CObject* object, DWORD key, DWORD kind, DWORD applyOrder);
// As ReplaceObjectModule, and every other module of the object is removed and released.
CModule* ResetObjectModules(CManager* manager, CObject* object, DWORD key, DWORD kind, DWORD applyOrder);

}  // namespace AdvObject
