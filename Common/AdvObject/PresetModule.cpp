/*
 * Draws an object through a set of modules that the manager keeps under an id. The set is looked
 * up afresh at each use and no pointer to it is kept, so it may appear or go away between calls.
 * GetFlags and ApplyToImage pass the call on to modules of the set, which can be preset modules
 * themselves; the set's visited mark stops a chain that leads back to its start. Update has the
 * owner redrawn when the content or the presence of the set calls for it.
 */
#include "Common/AdvObject/PresetModule.h"

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"

namespace AdvObject {

CPresetModuleSet* CModule_Preset::InrFindSet() const {
    const CObject* owner = GetOwner();
    CManager* manager = owner ? owner->GetManager() : nullptr;
    return manager ? manager->FindPresetSet(m_SetId) : nullptr;
}

HRESULT CModule_Preset::SyncParams(CSaveSync& s) {
    // Synced through a local, so a failed sync leaves the current set id as it was.
    DWORD setId = m_SetId;
    if (FAILED(s.Value(setId, u"preset set id").Result()))
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : preset module parameters");
    m_SetId = setId;
    return S_OK;
}

HRESULT CModule_Preset::Start() {
    CObject* owner = GetOwner();
    if (!owner || !owner->GetManager())
        return LogHr(MakeHr(0x80040203), SRC_LOC, LOG_ERROR, u"error : preset module %u started without %s",
                     m_SetId, owner ? u"a manager" : u"an owner");
    // Records the starting state, so that the first Update can tell a set that has gone from one
    // that was not there.
    m_SetSeen = InrFindSet() != nullptr;
    owner->AddDirtyRect(nullptr);
    return S_OK;
}

bool CModule_Preset::GetDebugText(std::u16string* text) {
    if (!text) return false;
    *text = Platform::Format(u"Preset=%u(%s)", m_SetId, InrFindSet() ? u"exist" : u"not found");
    return true;
}

DWORD CModule_Preset::GetFlags() {
    CPresetModuleSet* set = InrFindSet();
    if (!set) return MODULE_FLAG_NO_DIRTY;
    if (set->IsVisited()) {
        Log(SRC_LOC, LOG_ERROR, u"error : preset set %u leads back to itself", m_SetId);
        return MODULE_FLAG_NO_DIRTY;
    }
    // The result keeps MODULE_FLAG_NO_DIRTY only if each module of the set has it; bit 0x1 is set
    // as soon as one module has it.
    DWORD flags = MODULE_FLAG_NO_DIRTY;
    set->SetVisited(true);
    for (CModule* module : set->GetModulesByKey()) {
        const DWORD theirs = module->GetFlags();
        if (!(theirs & MODULE_FLAG_NO_DIRTY)) flags &= ~MODULE_FLAG_NO_DIRTY;
        flags |= theirs & 0x1;
    }
    // The mark must come off again, or the next call would take the set for a loop.
    set->SetVisited(false);
    return flags;
}

int CModule_Preset::GetDirtyRect(RECT*) {
    return InrFindSet() ? MODULE_DIRTY_WHOLE : MODULE_DIRTY_NONE;
}

bool CModule_Preset::SetParams(const void* record, DWORD size) {
    if (!CheckModuleRecord(this, record, size, sizeof m_SetId)) return false;
    m_SetId = *static_cast<const DWORD*>(record);
    return true;
}

bool CModule_Preset::GetParams(void* record, DWORD size) {
    if (!CheckModuleRecord(this, record, size, sizeof m_SetId)) return false;
    *static_cast<DWORD*>(record) = m_SetId;
    return true;
}

bool CModule_Preset::ApplyToImage(CImageBuffer::CImage* page, void* reserved, const RECT* cells,
                                  const SModuleDirtyRects* dirty) {
    if (!GetOwner()) {
        Log(SRC_LOC, LOG_ERROR, u"error : preset module %u applied without an owner", m_SetId);
        return false;
    }
    CPresetModuleSet* set = InrFindSet();
    if (!set) return true;
    // A saved set can hold a preset module of a set being applied: the chain stops there.
    if (set->IsVisited()) {
        Log(SRC_LOC, LOG_ERROR, u"error : preset set %u leads back to itself", m_SetId);
        return true;
    }
    // The set's other modules are carried, not applied.
    const std::vector<CModule*>& modules = set->GetModulesByApply();
    set->SetVisited(true);
    if (!modules.empty()) modules.front()->ApplyToImage(page, reserved, cells, dirty);
    set->SetVisited(false);
    // Drawn content is no longer new; with the flag left on, Update would mark the owner dirty at
    // each call.
    set->ClearContentDirty();
    return true;
}

bool CModule_Preset::Update(DWORD) {
    CObject* owner = GetOwner();
    if (!owner) {
        Log(SRC_LOC, LOG_ERROR, u"error : preset module %u updated without an owner", m_SetId);
        return false;
    }
    const CPresetModuleSet* set = InrFindSet();
    // The second case holds for one update after the set went away, as m_SetSeen is then cleared.
    if ((set && set->IsContentDirty()) || (!set && m_SetSeen)) owner->AddDirtyRect(nullptr);
    m_SetSeen = set != nullptr;
    return true;
}

CModule* ModuleFactory_Preset(CModule* module) {
    return ModuleFactoryFor<CModule_Preset>(module);
}

}  // namespace AdvObject
