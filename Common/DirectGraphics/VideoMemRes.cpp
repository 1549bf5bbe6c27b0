/*
 * Detaches a dying resource from its device object; the reserved query writes 0.
 */
#include "Common/DirectGraphics/VideoMemRes.h"

#include "Common/DirectGraphics/DirectGraphics.h"

CVideoMemRes::~CVideoMemRes() {
    if (m_pAttached) m_pAttached->DetachResource(this);
}

HRESULT ResQueryReserved(WORD* out) {
    if (!out) return E_INVALIDARG;
    *out = 0;
    return S_OK;
}
