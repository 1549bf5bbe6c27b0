/*
 * Keeps one colour, with an opacity and a blend mode, and paints the colour over the given cells
 * of an image page. Saving, script access, the debug text and the fill all work on the same
 * m_Params, so a change made through SetParams or a load shows at the next ApplyToImage.
 */
#include "Common/AdvObject/ColorFilterModule.h"

#include "Common/DirectGraphics/GsCopy.h"
#include "Common/DirectGraphics/SoftBlend/SoftBlend.h"
#include "Common/DirectGraphics/Texture.h"
#include "Common/Utilitys/Utility.h"
#include "Lib/app/Log.h"

namespace AdvObject {

namespace {

// The saved fields, in their stored order.
void InrItems(SColorFilterParams& params, SBufferItem (&items)[3]) {
    // The fields are listed one by one because the record is packed: 2 + 1 + 4 gives the 7 bytes
    // of COLOR_FILTER_SAVED_SIZE, while the struct itself may hold padding.
    items[0] = {&params.opacity, 2};
    items[1] = {&params.blend, 1};
    items[2] = {&params.color, 4};
}

}  // namespace

HRESULT CModule_Filter_Color::SyncParams(CSaveSync& s) {
    return SyncParamRecord(&m_Params, InrItems, s, SRC_LOC, u"colour filter");
}

bool CModule_Filter_Color::GetDebugText(std::u16string* text) {
    if (!text) return false;
    *text = Platform::Format(u"Opacity=%u, Blend=%s, R=%u, G=%u, B=%u", m_Params.opacity,
                             BlendModeName(m_Params.blend), GetRValue(m_Params.color), GetGValue(m_Params.color),
                             GetBValue(m_Params.color));
    return true;
}

bool CModule_Filter_Color::SetParams(const void* record, DWORD size) {
    return SetParamRecord(this, &m_Params, record, size);
}

bool CModule_Filter_Color::GetParams(void* record, DWORD size) {
    return GetParamRecord(this, m_Params, record, size);
}

bool CModule_Filter_Color::ApplyToImage(CImageBuffer::CImage* page, void*, const RECT* cells,
                                        const SModuleDirtyRects*) {
    if (!page) {
        Log(SRC_LOC, LOG_ERROR, u"error : colour filter given no page");
        return false;
    }
    // GetSystemTexture first copies in the pictures still waiting on the page, so the fill covers
    // them.
    const HRESULT hr = FillTextureRect(page->GetSystemTexture(), m_Params.color, 255, cells);
    if (FAILED(hr)) return LogHr(false, SRC_LOC, LOG_ERROR, u"error : colour filter fill, hr=0x%08x", hr);
    return true;
}

CModule* ModuleFactory_Filter_Color(CModule* module) {
    return ModuleFactoryFor<CModule_Filter_Color>(module);
}

}  // namespace AdvObject
