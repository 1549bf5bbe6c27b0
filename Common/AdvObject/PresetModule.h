// Module kind 1: shows a preset module set (a snapshot-only carrier of modules kept by the
// manager under its set id) on its owner. It applies the set's first module in apply order and
// marks its owner dirty when the set's content changes or the set goes away; a missing set
// leaves the picture as it is.
#pragma once

#include "Common/AdvObject/AdvObjectModule.h"

namespace AdvObject {

class CPresetModuleSet;

class CModule_Preset : public CModule {
public:
    DWORD GetParamSize() const override { return sizeof m_SetId; }
    HRESULT SyncParams(CSaveSync& s) override;
    // Needs an owner in a manager (else 0x80040203); marks the owner wholly dirty.
    HRESULT Start() override;
    bool GetDebugText(std::u16string* text) override;
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_PRESET); }
    const WCHAR* GetName() const override { return u"PresetModule"; }
    DWORD GetFlags() override;
    int GetDirtyRect(RECT* out) override;
    // The record is the set id (DWORD).
    bool SetParams(const void* record, DWORD size) override;
    bool GetParams(void* record, DWORD size) override;
    bool ApplyToImage(CImageBuffer::CImage* page, void* reserved, const RECT* cells,
                      const SModuleDirtyRects* dirty) override;
    bool Update(DWORD elapsed) override;

private:
    CPresetModuleSet* InrFindSet() const;

    DWORD m_SetId = 0;
    bool m_SetSeen = false;  // the set existed at the last look-up
};

CModule* ModuleFactory_Preset(CModule* module);

}  // namespace AdvObject
