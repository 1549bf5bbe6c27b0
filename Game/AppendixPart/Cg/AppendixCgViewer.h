// The CG viewer: one gallery entry at full screen, its current variation's pictures composed
// (alone, or two or three stacked or side by side), scrolled once on its own and then by keys,
// pads or dragging, with a control bar at the bottom right that steps between the entry's
// unlocked variations, hides itself or closes the viewer. A child of the gallery, whose controls
// wait one input level below; its page is built again when the viewer closes. Main thread only.
#pragma once

#include "Game/AppendixPart/AppendixCommon.h"
#include "Game/AppendixPart/Cg/CgTable.h"
#include "Common/SoundControl/SoundBank.h"

class CTWork_AppendixCg;

constexpr WORD CG_VIEWER_ROOT_ID = 1201;
constexpr DWORD CG_VIEWER_BUTTONS = 4;  // previous, next, close, hide
constexpr DWORD CG_VIEWER_VARIATIONS = 20;
constexpr WORD CG_VIEWER_VARIATION_ID = 5;
constexpr UINT CG_VIEWER_TEXTURE_SIZE = 1024;
constexpr DWORD CG_VIEWER_FADE_MS = 200;
constexpr DWORD CG_VIEWER_SCROLL_DIVISOR = 10;  // 100 pixels a second
constexpr ULONGLONG CG_VIEWER_SKIP_INPUT = 0xd83;

enum ECgViewerPhase : DWORD {
    CG_VIEWER_NONE = 0,
    CG_VIEWER_OPEN = 1,
    CG_VIEWER_FADE_IN = 2,
    CG_VIEWER_READY = 3,
    CG_VIEWER_INPUT = 4,
    CG_VIEWER_SCROLL_V = 5,  // 5..8: down to the bottom, back up, rest
    CG_VIEWER_DOWN = 6,
    CG_VIEWER_UP = 7,
    CG_VIEWER_TOP = 8,
    CG_VIEWER_SCROLL_H = 9,  // 9..12: the same sideways
    CG_VIEWER_RIGHT = 10,
    CG_VIEWER_LEFT = 11,
    CG_VIEWER_START = 12,
    CG_VIEWER_PRESS = 13,
    CG_VIEWER_DRAG = 14,
    CG_VIEWER_NEXT = 15,
    CG_VIEWER_PREVIOUS = 16,
    CG_VIEWER_CHOSEN = 17,
    CG_VIEWER_LOAD = 18,
    CG_VIEWER_CLOSE = 19,
    CG_VIEWER_FADE_OUT = 20,
    CG_VIEWER_END = 21,
    CG_VIEWER_PHASES = 22,
};

struct SCgViewerButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    const SSpritePart* label = nullptr;
    const SSpritePart* glow = nullptr;
    BYTE disabled = 0;
};

struct SCgVariationButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;
    BYTE unlocked = 0;
    BYTE isNew = 0;
};

class CTWork_AppendixCgViewer : public ITaskWork {
public:
    ~CTWork_AppendixCgViewer() override;

    // Functions, three 1024 x 1024 textures, the root item (disabled), the entry's first unlocked
    // variation, the buttons, the first picture; phase 1.
    HRESULT Setup(CTaskInfo* task, CTWork_AppendixCg* gallery, DWORD entryIndex);
    HRESULT CreateButtons();
    // Image 0 of the current variation, the composed size, the variation marked viewed. E_FAIL
    // for an entry without variations.
    HRESULT LoadFirstImage();
    HRESULT LoadOtherImages();
    // Each coordinate clamped to [minimum, 0].
    void SetScroll(float x, float y);
    HRESULT Update(DWORD ms);
    HRESULT Move(DWORD ms) { return Update(ms); }
    HRESULT Draw();
    HRESULT OnButtonActivated(DWORD id);
    int OnItemMessage(GsUIF::CItem* item, DWORD message, void* parameter);

    CTaskInfo* m_pTask = nullptr;
    CTWork_AppendixCg* m_pGallery = nullptr;
    DWORD m_Phase = CG_VIEWER_NONE;
    DWORD m_EntryIndex = 0;
    const SCgEntry* m_pEntry = nullptr;
    DWORD m_Variation = 0;
    DWORD m_LoadedVariation = 0;  // the variation the picture shows
    DWORD m_ImagesPerVariation = 1;
    CSTexture m_Staging[3];
    CVTexture* m_pTextures[3] = {};
    DWORD m_ImageSize[3][2] = {};
    DWORD m_ComposedWidth = 0, m_ComposedHeight = 0;
    float m_ScrollX = 0.0f, m_ScrollY = 0.0f;
    WORD m_Alpha = 0;
    DWORD m_Timer = 0;
    float m_MinX = 0.0f, m_MinY = 0.0f;
    INT m_DragPointerX = 0, m_DragPointerY = 0;
    INT m_DragScrollX = 0, m_DragScrollY = 0;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pRoot = nullptr;
    SCgViewerButton m_Buttons[CG_VIEWER_BUTTONS];
    SCgVariationButton m_Variations[CG_VIEWER_VARIATIONS];
    DWORD m_VariationCount = 0;
    INT m_BarWidth = 0;
    BYTE m_PointerFlag = 0;
    BYTE m_Hidden = 0;
    BYTE m_HiddenThisFrame = 0;
    BYTE m_SeveralUnlocked = 0;
    CCircularBlinkMotion m_NewBlink;
    CCursorBlinkMotion m_Glow;
    CGsSprite m_Sprite;

private:
    bool InrSkipInput() const;
    HRESULT InrInput(DWORD ms);
    void InrHide(ESystemSe se);
    void InrStepVariation(bool next);
    HRESULT InrLoadImage(DWORD slot);
    void InrDeleteItems();
};

// Pixels a second of a direction: its analog level, 255 when held without one, doubled with
// fast-forward held, times 200 / 127.
float GetScrollSpeed(ULONGLONG action);

// The viewer under the gallery's task (move priority 10, draw priority the gallery's + 10).
// E_INVALIDARG without the gallery.
HRESULT CreateCgViewerTask(CTaskInfo** slot, CTaskInfo* parent, CTWork_AppendixCg* gallery, DWORD entryIndex);
