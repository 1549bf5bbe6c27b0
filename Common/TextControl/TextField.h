// The text field: the one object through which every screen shows text. For now it holds only what
// the shared glyph textures need of it: the buffer it is registered with, its dirty flags, the
// update chain's image pass and the packing of one character image.
#pragma once

#include "Common/TextControl/TextFieldCharTexture.h"

// Dirty flags.
constexpr DWORD TEXT_FIELD_DIRTY_IMAGES = 0x8;    // character images must be packed
constexpr DWORD TEXT_FIELD_DIRTY_CHANGED = 0x10;  // something changed since the last Update

class CTextField {
public:
    CTextField() = default;
    // Unregisters from the buffer.
    virtual ~CTextField();
    CTextField(const CTextField&) = delete;
    CTextField& operator=(const CTextField&) = delete;

    // Runs the passes whose dirty bits are set (all of them with all): 0 when something changed
    // since the last Update, 1 when nothing did; a pass's failure is logged and returned. Without a
    // buffer the image pass fails with E_TEXT_NO_BUFFER.
    HRESULT Update(bool all);
    // Packs the character's layers into the buffer: E_TEXT_NO_BUFFER without one, E_FAIL when the
    // layers cannot be had, the buffer's code (logged) when it is full.
    HRESULT PlaceCharImage(const CTextCharaImage* character, STextCharPlacement* placement);

    CTextFieldCharTextureBuffer* GetTextureBuffer() const { return m_pTextureBuffer; }
    DWORD GetDirtyFlags() const { return m_DirtyFlags; }

private:
    friend class CTextFieldCharTextureBuffer;

    HRESULT UpdateImages();

    DWORD m_DirtyFlags = 0;
    CTextFieldCharTextureBuffer* m_pTextureBuffer = nullptr;
};
