// Module kind 102: fills the owner's picture with one colour at full alpha. Its opacity and blend
// mode are kept, saved and shown but do not change the fill; the owner's own opacity, colour and
// blend mode apply when it is drawn. Script colour fills carry one under key 0.
#pragma once

#include "Common/AdvObject/AdvObjectModule.h"

namespace AdvObject {

constexpr DWORD COLOR_FILTER_SAVED_SIZE = 7;  // opacity u16, blend u8, colour u32, packed

struct SColorFilterParams {
    WORD opacity;
    BYTE blend;      // index into the soft blend-mode list
    COLORREF color;  // 0x00BBGGRR
};

class CModule_Filter_Color : public CModule {
public:
    DWORD GetParamSize() const override { return COLOR_FILTER_SAVED_SIZE; }
    HRESULT SyncParams(CSaveSync& s) override;
    HRESULT Start() override { return S_OK; }
    bool GetDebugText(std::u16string* text) override;
    BYTE GetKind() const override { return static_cast<BYTE>(MODULE_KIND_FILTER_COLOR); }
    const WCHAR* GetName() const override { return u"Filter-Color"; }
    DWORD GetFlags() override { return MODULE_FLAG_NO_DIRTY; }
    int GetDirtyRect(RECT*) override { return MODULE_DIRTY_WHOLE; }
    bool SetParams(const void* record, DWORD size) override;
    bool GetParams(void* record, DWORD size) override;
    bool ApplyToImage(CImageBuffer::CImage* page, void* reserved, const RECT* cells,
                      const SModuleDirtyRects* dirty) override;

private:
    SColorFilterParams m_Params{};
};

CModule* ModuleFactory_Filter_Color(CModule* module);

}  // namespace AdvObject
