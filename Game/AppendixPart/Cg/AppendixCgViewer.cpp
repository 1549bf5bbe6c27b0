/*
 * Runs a full-screen picture viewer as a task driven by one phase variable. Setup builds the items
 * and loads the first image, then Update handles one phase per call: fade in, automatic scroll,
 * input, variation change, fade out. InrInput and the item messages mostly just write m_Phase, and
 * a later Update does the work, so image loading stays in Setup and Update. Draw reads the same
 * scroll, alpha and button state and changes none of it. The gallery must outlive the viewer,
 * which borrows its control, its page entry and its atlas texture.
 */
#include "Game/AppendixPart/Cg/AppendixCgViewer.h"

#include <algorithm>
#include <cstdlib>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/UserInterface/InputObjects.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Game/AppendixPart/Cg/AppendixCg.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Platform/win/Desktop.h"

using GsUIF::CItem;
using GsUIF::SUIFNotify;

namespace {

constexpr INT kScreenWidth = 800, kScreenHeight = 600;
// Pointer rows below this one (558 to 599) belong to the control bar while it is shown, so a press
// there does not start a drag.
constexpr INT kStripTop = 557;
constexpr DWORD kCgVoiceBank = 3;
constexpr DWORD kCloseFadeMs = 200;

// Position and artwork of one fixed button. CreateButtons stores pointers to label and glow in
// m_Buttons, so the table must stay in static storage.
struct SViewerButtonDesc {
    INT x, y, width, height;
    SSpritePart label;
    SSpritePart glow;
};

// Previous, next, close, hide; labels and glows relative to the button.
constexpr SViewerButtonDesc kButtons[CG_VIEWER_BUTTONS] = {
    {680, 572, 26, 21, {-1, -1, 56, 41, 27, 23, 0}, {-6, -7, 129, 29, 40, 35, 1}},
    {706, 572, 26, 21, {-1, -1, 84, 41, 27, 23, 0}, {-8, -7, 170, 29, 40, 35, 1}},
    {734, 572, 40, 21, {-1, -1, 44, 17, 42, 23, 0}, {-6, -7, 40, 89, 52, 35, 1}},
    {774, 565, 15, 13, {-6, -1, 29, 1, 27, 15, 0}, {-11, -7, 129, 1, 37, 27, 1}},
};
// The label has no offset, and Draw places it straight at the item's corner. Giving it an offset
// here would have no effect without changing Draw too.
constexpr SSpritePart kVariationLabel = {0, 0, 149, 65, 20, 21, 0};
constexpr SSpritePart kVariationGlow = {-9, -6, 1, 89, 38, 34, 1};
constexpr RECT kCurrentMark = {169, 65, 189, 86};
constexpr RECT kNewMark = {57, 1, 79, 10};
constexpr INT kNewMarkX = -1, kNewMarkY = -7;
// The x position is where the row ends: variation buttons are laid out leftwards from here, one
// step of 21 pixels each.
constexpr INT kVariationX = 670, kVariationY = 572, kVariationStep = 21;
struct SBackPart {
    INT x, y;
    RECT source;
};
constexpr SBackPart kBackParts[3] = {
    {768, 564, {1, 1, 28, 16}}, {733, 571, {1, 17, 43, 40}}, {679, 571, {1, 41, 55, 64}}};
// The bar is anchored at its right edge and grows to the left. The minimum of 127 is exactly the
// two end caps, 63 + 64, with no middle piece.
constexpr INT kBarRight = 679, kBarY = 571, kBarMinWidth = 127;
constexpr SSpritePart kBarLeft = {0, 0, 1, 65, 63, 23, 0};
constexpr SSpritePart kBarMiddle = {0, 0, 63, 65, 2, 23, 0};
constexpr SSpritePart kBarRightCap = {0, 0, 64, 65, 64, 23, 0};

// Static entry point for the root item. The user data set in Setup is the viewer itself; until it
// is set, messages get the default handling.
int CgViewerItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_AppendixCgViewer*>(user);
    if (!work) return GsUIF::DefaultItemProc(item, message, parameter, user);
    return work->OnItemMessage(item, message, parameter);
}

// A pressed button (state 2) glows at full strength whatever the fade. Otherwise the blink moves
// the glow between about half and full: with alpha 255, blink 0 gives 127 and blink 255 gives 254.
WORD InrGlowAlpha(WORD alpha, DWORD state, WORD blink) {
    return static_cast<WORD>(state == 2 ? 255 : alpha * (blink / 2 + 127) / 255);
}

}  // namespace

// A fully held key gives 255 * 200 / 127, about 402 pixels a second, and about 803 with
// fast-forward. An analog level of 127 gives exactly 200.
float GetScrollSpeed(ULONGLONG action) {
    const STaskFrameInput& input = GetFrameInput();
    DWORD level = g_InputPlus.GetAnalog(action);
    if (level == 0 && input.IsDown(action)) level = 255;
    if (input.IsDown(INPUT_FAST_FORWARD)) level *= 2;
    return static_cast<float>(level) * 200.0f / 127.0f;
}

// Child items go before their root, and textures before the staging surfaces they were made from.
// Every pointer is tested, so a viewer whose Setup stopped halfway can be destroyed as well.
CTWork_AppendixCgViewer::~CTWork_AppendixCgViewer() {
    InrDeleteItems();
    // The control belongs to the gallery and may already have dropped the item, so membership is
    // checked before deleting.
    if (m_pRoot && m_pControl && m_pControl->ContainsItem(m_pRoot)) m_pControl->DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    for (CVTexture*& texture : m_pTextures) {
        if (texture) g_Graphics.ReleaseTexture(texture);
        texture = nullptr;
    }
    for (CSTexture& staging : m_Staging)
        staging.Release();
    m_Sprite.Release();
}

// The order matters: the entry and its starting variation must be known before the buttons and the
// first image are made. A failure returns at once and leaves what was created to the destructor.
HRESULT CTWork_AppendixCgViewer::Setup(CTaskInfo* task, CTWork_AppendixCg* gallery, DWORD entryIndex) {
    if (!task || !gallery || !gallery->m_pPage || entryIndex >= gallery->m_pPage->count)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : CG viewer for entry %u", entryIndex);
    m_pTask = task;
    m_pGallery = gallery;
    m_pControl = gallery->m_pControl;
    task->SetMoveFunc(RunWindowTaskMove<CTWork_AppendixCgViewer>, nullptr);
    task->SetDrawFunc(DrawWindowTaskWork<CTWork_AppendixCgViewer>, nullptr);
    HRESULT hr = S_OK;
    for (DWORD i = 0; i < 3 && SUCCEEDED(hr); ++i) {
        hr = m_Staging[i].CreateSystemMemory(&g_Graphics, CG_VIEWER_TEXTURE_SIZE, 0);
        // Each texture is paired with its staging surface for the viewer's whole life.
        // InrLoadImage refills the surface and uploads it again instead of creating a new texture.
        if (SUCCEEDED(hr)) hr = g_Graphics.CreateTextureFrom(&m_pTextures[i], &m_Staging[i], 1, false, u"CG", false);
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : CG viewer textures : hr=0x%08x", hr);
    constexpr DWORD kStay = GsUIF::UIF_LINK_STAY;
    hr = CreateExtrasItem(m_pControl, &m_pRoot, nullptr, u"Item", CG_VIEWER_ROOT_ID, 4,
                          {0, 0, kScreenWidth, kScreenHeight, kStay, kStay, kStay, kStay});
    if (FAILED(hr)) return hr;
    m_pRoot->SetProcedure(CgViewerItemProc);
    m_pRoot->SetUserData(this);
    m_pRoot->SetInputLevel(m_pControl->GetInputLevel(0));
    // The buttons stay dead during the fade-in; the READY phase enables the root once all images
    // are loaded.
    m_pRoot->Enable(false);
    m_EntryIndex = entryIndex;
    // Points into the gallery's page rather than to a copy. Draw still reads the layout through it
    // during the fade-out, after BuildPage has run, so the entry has to stay valid until the task
    // ends.
    m_pEntry = &gallery->m_pPage->entries[entryIndex];
    m_ImagesPerVariation = GetCgVariationSize(m_pEntry->layout);
    // Falls back to variation 0 when the loop below finds none unlocked.
    m_Variation = 0;
    const DWORD count = GetCgVariationCount(*m_pEntry);
    for (DWORD v = 0; v < count; ++v) {
        if (IsCgVariationUnlocked(*m_pEntry, v)) {
            m_Variation = v;
            break;
        }
    }
    m_NewBlink.SetPeriod(CG_NEW_BLINK_MS);
    // Buttons come before the image because LoadFirstImage marks the variation viewed.
    // CreateButtons has read the new flags by then, so the variation shown first can still carry
    // its new mark.
    hr = CreateButtons();
    if (SUCCEEDED(hr)) hr = LoadFirstImage();
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(100);
    if (FAILED(hr)) return hr;
    // Copied only after the load, since LoadFirstImage may have lowered m_Variation to the last
    // valid index.
    m_LoadedVariation = m_Variation;
    m_PointerFlag = m_Hidden = m_HiddenThisFrame = 0;
    // Set last: until here the phase is NONE, in which Update does nothing but advance the blinks.
    m_Phase = CG_VIEWER_OPEN;
    Log(SRC_LOC, LOG_REPORT, u"CG viewer : entry %u, variation %u of %u", entryIndex, m_Variation, count);
    return S_OK;
}

// Resets every slot to its defaults, so it can run twice or on buttons that were never created.
// CreateButtons calls it first to allow rebuilding, and the destructor calls it last.
void CTWork_AppendixCgViewer::InrDeleteItems() {
    for (SCgViewerButton& button : m_Buttons) {
        if (button.item && m_pControl && m_pControl->ContainsItem(button.item)) m_pControl->DeleteItem(button.item);
        button = SCgViewerButton{};
    }
    for (SCgVariationButton& button : m_Variations) {
        if (button.item && m_pControl && m_pControl->ContainsItem(button.item)) m_pControl->DeleteItem(button.item);
        button = SCgVariationButton{};
    }
    m_VariationCount = 0;
}

HRESULT CTWork_AppendixCgViewer::CreateButtons() {
    InrDeleteItems();
    // Every button is a child of the root, so enabling or disabling the root switches the whole
    // bar, and OnItemMessage can recognise its own buttons by their parent.
    const auto create = [&](CItem** out, WORD id, DWORD flags, INT x, INT y, INT width, INT height) {
        return CreateExtrasItem(m_pControl, out, m_pRoot, u"Button", id, flags,
                                {x, y, width, height, GsUIF::UIF_LINK_PREVIOUS, GsUIF::UIF_LINK_NEXT,
                                 GsUIF::UIF_LINK_PREVIOUS, GsUIF::UIF_LINK_NEXT});
    };
    for (DWORD i = 0; i < CG_VIEWER_BUTTONS; ++i) {
        const SViewerButtonDesc& place = kButtons[i];
        m_Buttons[i].label = &place.label;
        m_Buttons[i].glow = &place.glow;
        // The item id equals the index in m_Buttons, 0 to 3. OnItemMessage and OnButtonActivated
        // rely on that to find the button again.
        const HRESULT hr = create(&m_Buttons[i].item, static_cast<WORD>(i), i == 2 ? 5 : 1, place.x, place.y,
                                  place.width, place.height);
        if (FAILED(hr)) return hr;
    }
    // Capped at the size of m_Variations. Ids run from 5 up to at most 24, clear of the fixed
    // buttons' ids.
    const DWORD n = std::min(GetCgVariationCount(*m_pEntry), CG_VIEWER_VARIATIONS);
    DWORD unlocked = 0;
    for (DWORD k = 0; k < n; ++k) {
        SCgVariationButton& button = m_Variations[k];
        button.unlocked = IsCgVariationUnlocked(*m_pEntry, k) ? 1 : 0;
        // A locked variation is not shown as new. The flag is read once here, so a mark stays for
        // as long as these buttons exist, even after its variation has been viewed.
        button.isNew = button.unlocked && IsCgVariationNew(*m_pEntry, k) ? 1 : 0;
        unlocked += button.unlocked;
        // The casts keep k - n signed, as it is negative for every button. With three variations
        // the buttons sit at x = 607, 628 and 649, and the last one ends at 669, just left of the
        // row's end.
        const HRESULT hr = create(&button.item, static_cast<WORD>(CG_VIEWER_VARIATION_ID + k), k == 0 ? 5 : 1,
                                  kVariationX + kVariationStep * (static_cast<INT>(k) - static_cast<INT>(n)),
                                  kVariationY, 20, 21);
        if (FAILED(hr)) return hr;
        // Counts only buttons that really exist, so after a failure the loops over
        // m_VariationCount do not reach an empty slot.
        ++m_VariationCount;
    }
    // Five variations need 125 pixels and get the minimum of 127; six need 146, and from there the
    // bar grows by 21 for each one.
    m_BarWidth = std::max(kVariationStep * static_cast<INT>(n) + 20, kBarMinWidth);
    m_SeveralUnlocked = unlocked > 1 ? 1 : 0;
    // With fewer than two unlocked variations there is nothing to step to. The disabled flag greys
    // the label in Draw, while m_SeveralUnlocked blocks the same step from keys and clicks on the
    // picture.
    if (!m_SeveralUnlocked) {
        for (DWORD i = 0; i < 2; ++i) {
            m_Buttons[i].disabled = 1;
            m_Buttons[i].item->Enable(false);
        }
    }
    return S_OK;
}

// The ids form one flat list, variation after variation. With three images each, slot 1 of
// variation 2 is index 2 * 3 + 1 = 7. The size is stored only once the upload has succeeded.
HRESULT CTWork_AppendixCgViewer::InrLoadImage(DWORD slot) {
    const DWORD id = m_pEntry->ids[m_Variation * m_ImagesPerVariation + slot];
    DWORD size[2] = {};
    HRESULT hr = LoadBgImage(&m_Staging[slot], id, false, size);
    if (SUCCEEDED(hr)) hr = m_pTextures[slot]->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : CG image %u : hr=0x%08x", id, hr);
    m_ImageSize[slot][0] = size[0];
    m_ImageSize[slot][1] = size[1];
    return S_OK;
}

HRESULT CTWork_AppendixCgViewer::LoadFirstImage() {
    const DWORD count = GetCgVariationCount(*m_pEntry);
    // Must come before the clamp below, where count - 1 would wrap around for an empty entry.
    if (count == 0) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : CG entry %u has no variations", m_EntryIndex);
    m_Variation = std::min(m_Variation, count - 1);
    const HRESULT hr = InrLoadImage(0);
    if (FAILED(hr)) return hr;
    m_ComposedWidth = m_ImageSize[0][0];
    m_ComposedHeight = m_ImageSize[0][1];
    // The whole size is worked out from image 0 alone, which lets the viewer open before the
    // others are loaded. Three stacked images of 800 x 600 give 800 x 1800. All images of a
    // variation are therefore expected to share one size.
    switch (m_pEntry->layout) {
        case CG_LAYOUT_STACKED_2:
        case CG_LAYOUT_STACKED_3:
            m_ComposedHeight *= m_ImagesPerVariation;
            break;
        case CG_LAYOUT_SIDE_2:
        case CG_LAYOUT_SIDE_3:
            m_ComposedWidth *= m_ImagesPerVariation;
            break;
        default:
            break;
    }
    // Reached only after image 0 has loaded, so a variation whose first image fails is not marked
    // as viewed.
    MarkCgVariationViewed(*m_pEntry, m_Variation);
    return S_OK;
}

// Slot 0 is left to LoadFirstImage, which must have run for the same variation. The limit of 3
// protects the fixed arrays, and an entry with single images loads nothing here.
HRESULT CTWork_AppendixCgViewer::LoadOtherImages() {
    for (DWORD slot = 1; slot < m_ImagesPerVariation && slot < 3; ++slot) {
        const HRESULT hr = InrLoadImage(slot);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Scroll values are zero or negative because the picture moves against the screen. With m_MinY =
// -600, 30 becomes 0 and -700 becomes -600. A minimum of 0 pins that axis, so pictures that fit do
// not move.
void CTWork_AppendixCgViewer::SetScroll(float x, float y) {
    m_ScrollX = std::max(std::min(x, 0.0f), m_MinX);
    m_ScrollY = std::max(std::min(y, 0.0f), m_MinY);
}

// The skip keys count only in the frame they go down, while fast-forward counts for as long as it
// is held and so cuts every fade and scroll run short.
bool CTWork_AppendixCgViewer::InrSkipInput() const {
    const STaskFrameInput& input = GetFrameInput();
    return input.IsPressed(CG_VIEWER_SKIP_INPUT) || input.IsDown(INPUT_FAST_FORWARD);
}

void CTWork_AppendixCgViewer::InrHide(ESystemSe se) {
    if (m_pRoot) m_pRoot->Enable(false);
    m_Hidden = 1;
    m_HiddenThisFrame = 2;  // counts down at the end of this frame and the next
    m_PointerFlag = 0;
    PlaySystemSe(se);
    Log(SRC_LOC, LOG_REPORT, u"CG viewer : controls hidden");
}

// Walks the ring of variations and stops at the first unlocked one. With four variations and the
// current one at 0, previous tries 3, 2, 1 and then 0 itself. If only the current one is unlocked
// it is chosen again, and if none is, nothing changes.
void CTWork_AppendixCgViewer::InrStepVariation(bool next) {
    const DWORD n = m_VariationCount;
    if (n == 0) return;
    for (DWORD step = 1; step <= n; ++step) {
        // Adding n before subtracting keeps the unsigned value from going below zero, and step % n
        // makes the last round land on the current variation.
        const DWORD k = next ? (m_Variation + step) % n : (m_Variation + n - step % n) % n;
        if (m_Variations[k].unlocked) {
            m_Variation = k;
            return;
        }
    }
}

// Checks run in order of priority and most return once they match, so one frame leads to one
// action. Everything after the m_HiddenThisFrame test, that is decide, showing the bar again and
// scrolling by direction, works only while the bar is hidden.
HRESULT CTWork_AppendixCgViewer::InrInput(DWORD ms) {
    const STaskFrameInput& input = GetFrameInput();
    if (input.IsPressed(INPUT_RIGHT_CLICK | INPUT_CANCEL)) {
        // Cancel first brings a hidden bar back; only a cancel with the bar visible closes the
        // viewer.
        if (m_Hidden) {
            if (m_pRoot) m_pRoot->Enable(true);
            m_Hidden = 0;
            PlaySystemSe(SYSTEM_SE_CANCEL);
        } else {
            PlaySystemSe(SYSTEM_SE_CLOSE);
            m_Phase = CG_VIEWER_CLOSE;
        }
        return S_OK;
    }
    const bool previous = input.IsPressed(INPUT_PREVIOUS), next = input.IsPressed(INPUT_NEXT);
    // The press is used up even when there is nothing to step to, and next wins if both arrive
    // together.
    if (previous || next) {
        if (m_SeveralUnlocked) {
            m_PointerFlag = 0;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = next ? CG_VIEWER_NEXT : CG_VIEWER_PREVIOUS;
        }
        return S_OK;
    }
    constexpr ULONGLONG kToggle = INPUT_HIDE_WINDOWS | INPUT_MIDDLE_CLICK;
    if (!m_Hidden) {
        if (input.IsPressed(kToggle)) InrHide(SYSTEM_SE_CLOSE);
        const POINT& p = input.pointer;
        // m_Hidden is tested again because the line above may just have hidden the bar, in which
        // case the strip counts as picture.
        if (!m_Hidden && p.x >= 0 && p.x < kScreenWidth && p.y > kStripTop && p.y < kScreenHeight) return S_OK;
    }
    // Remembers where pointer and picture were. Whether this is a click or a drag is decided in
    // the PRESS phase.
    if (input.IsPressed(INPUT_LEFT_CLICK)) {
        m_PointerFlag = 1;
        m_DragPointerX = input.pointer.x;
        m_DragPointerY = input.pointer.y;
        m_DragScrollX = static_cast<INT>(m_ScrollX);
        m_DragScrollY = static_cast<INT>(m_ScrollY);
        m_Phase = CG_VIEWER_PRESS;
        return S_OK;
    }
    // Without the countdown, the press that hid the bar would reach the toggle check below in the
    // same frame and show it again at once. It starts at 2, so the following frame is covered too.
    if (!m_Hidden || m_HiddenThisFrame) return S_OK;
    if (input.IsPressed(INPUT_DECIDE)) {
        if (m_SeveralUnlocked) {
            m_PointerFlag = 0;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = CG_VIEWER_NEXT;
        }
        return S_OK;
    }
    if (input.IsPressed(kToggle)) {
        if (m_pRoot) m_pRoot->Enable(true);
        m_Hidden = 0;
        PlaySystemSe(SYSTEM_SE_CANCEL);
        return S_OK;
    }
    const float seconds = static_cast<float>(ms) / 1000.0f;
    // Left and up raise the scroll value, moving back towards the picture's top left corner, and
    // opposite directions cancel out. At 402 pixels a second, a frame of 16 ms moves the picture
    // by about 6.4 pixels.
    SetScroll(m_ScrollX + (GetScrollSpeed(INPUT_LEFT) - GetScrollSpeed(INPUT_RIGHT)) * seconds,
              m_ScrollY + (GetScrollSpeed(INPUT_UP) - GetScrollSpeed(INPUT_DOWN)) * seconds);
    return S_OK;
}

// Each call handles a single phase, and a phase set here takes effect on the next call. An error
// is logged and returned before the countdown and the blinks advance.
HRESULT CTWork_AppendixCgViewer::Update(DWORD ms) {
    HRESULT hr = S_OK;
    const STaskFrameInput& input = GetFrameInput();
    // A frame of 16 ms moves the automatic scroll by 1.6 pixels, so the position has to be kept as
    // a float.
    const float step = static_cast<float>(ms) / CG_VIEWER_SCROLL_DIVISOR;
    switch (m_Phase) {
        case CG_VIEWER_NONE:
            break;
        case CG_VIEWER_OPEN:
            ShowTask(m_pTask);
            m_Timer = 0;
            if (InrSkipInput() || !g_SystemInf.IsInterfaceAnimation()) {
                m_Alpha = 255;
                m_Phase = CG_VIEWER_READY;
            } else {
                m_Alpha = 0;
                m_Phase = CG_VIEWER_FADE_IN;
            }
            break;
        case CG_VIEWER_FADE_IN:
            // The clamp keeps the product below at 255 or less: 100 ms gives alpha 127, and 200 ms
            // or any longer frame gives 255.
            m_Timer = InrSkipInput() ? CG_VIEWER_FADE_MS : std::min(m_Timer + ms, CG_VIEWER_FADE_MS);
            m_Alpha = static_cast<WORD>(m_Timer * 255 / CG_VIEWER_FADE_MS);
            if (m_Timer >= CG_VIEWER_FADE_MS) m_Phase = CG_VIEWER_READY;
            break;
        case CG_VIEWER_READY: {
            m_Alpha = 255;
            // Left until after the fade so that the viewer appears with image 0 alone. Draw passes
            // over the slots that are still empty.
            hr = LoadOtherImages();
            if (FAILED(hr)) break;
            m_MinX = m_MinY = 0.0f;
            RequestZeroFrameDelta();
            const DWORD layout = m_pEntry->layout;
            // Vertical is tested first, so a picture too large both ways runs up and down only and
            // its horizontal range stays 0.
            if (layout == CG_LAYOUT_STACKED_2 || layout == CG_LAYOUT_STACKED_3 || m_ComposedHeight > 600)
                m_Phase = CG_VIEWER_SCROLL_V;
            else if (layout == CG_LAYOUT_SIDE_2 || layout == CG_LAYOUT_SIDE_3 || m_ComposedWidth > 800)
                m_Phase = CG_VIEWER_SCROLL_H;
            else
                m_Phase = CG_VIEWER_INPUT;
            // The buttons work from here on, even during the automatic scroll. Activating one may
            // overwrite m_Phase, which ends the run.
            if (m_pRoot) m_pRoot->Enable(true);
            Log(SRC_LOC, LOG_REPORT, u"CG viewer : shown %ux%u", m_ComposedWidth, m_ComposedHeight);
            break;
        }
        case CG_VIEWER_INPUT:
            hr = InrInput(ms);
            break;
        case CG_VIEWER_SCROLL_V:
            SetScroll(0, 0);
            m_MinX = 0.0f;
            // For a picture 1800 high the minimum is 600 - 1800 = -1200, which takes 12 seconds
            // each way. The outer minimum holds the value at 0 for a picture shorter than the
            // screen.
            m_MinY = std::min(0.0f, static_cast<float>(kScreenHeight) - static_cast<float>(m_ComposedHeight));
            m_Phase = CG_VIEWER_DOWN;
            break;
        // Moves m_ScrollY directly, so the end of the range is checked here instead of in
        // SetScroll. Skipping leaves the way back out and goes straight to the resting position.
        case CG_VIEWER_DOWN:
            m_ScrollY -= step;
            if (InrSkipInput()) {
                PlaySystemSe(SYSTEM_SE_CANCEL);
                m_Phase = CG_VIEWER_TOP;
            } else if (m_ScrollY <= m_MinY) {
                m_ScrollY = m_MinY;
                m_Phase = CG_VIEWER_UP;
            }
            break;
        case CG_VIEWER_UP:
            m_ScrollY += step;
            if (InrSkipInput()) {
                PlaySystemSe(SYSTEM_SE_CANCEL);
                m_Phase = CG_VIEWER_TOP;
            } else if (m_ScrollY >= 0.0f) {
                m_ScrollY = 0.0f;
                m_Phase = CG_VIEWER_TOP;
            }
            break;
        // Both the finished run and the skipped one pass through here, so input starts with the
        // picture at its top edge.
        case CG_VIEWER_TOP:
            m_ScrollY = 0.0f;
            m_Phase = CG_VIEWER_INPUT;
            Log(SRC_LOC, LOG_REPORT, u"CG viewer : scroll run ended");
            break;
        case CG_VIEWER_SCROLL_H:
            SetScroll(0, 0);
            m_MinY = 0.0f;
            m_MinX = std::min(0.0f, static_cast<float>(kScreenWidth) - static_cast<float>(m_ComposedWidth));
            m_Phase = CG_VIEWER_RIGHT;
            break;
        case CG_VIEWER_RIGHT:
            m_ScrollX -= step;
            if (InrSkipInput()) {
                PlaySystemSe(SYSTEM_SE_CANCEL);
                m_Phase = CG_VIEWER_START;
            } else if (m_ScrollX <= m_MinX) {
                m_ScrollX = m_MinX;
                m_Phase = CG_VIEWER_LEFT;
            }
            break;
        case CG_VIEWER_LEFT:
            m_ScrollX += step;
            if (InrSkipInput()) {
                PlaySystemSe(SYSTEM_SE_CANCEL);
                m_Phase = CG_VIEWER_START;
            } else if (m_ScrollX >= 0.0f) {
                m_ScrollX = 0.0f;
                m_Phase = CG_VIEWER_START;
            }
            break;
        case CG_VIEWER_START:
            m_ScrollX = 0.0f;
            m_Phase = CG_VIEWER_INPUT;
            Log(SRC_LOC, LOG_REPORT, u"CG viewer : scroll run ended");
            break;
        // Waits with the button held until the pointer has moved by the system's drag distance on
        // either axis. A release before that is a click, which steps to the next variation if
        // there are several.
        case CG_VIEWER_PRESS: {
            const INT dx = input.pointer.x - m_DragPointerX, dy = input.pointer.y - m_DragPointerY;
            if (input.IsDown(INPUT_LEFT_CLICK)) {
                if (std::abs(dx) >= GetSystemMetrics(SM_CXDRAG) || std::abs(dy) >= GetSystemMetrics(SM_CYDRAG)) {
                    SetScroll(static_cast<float>(m_DragScrollX + dx), static_cast<float>(m_DragScrollY + dy));
                    m_Phase = CG_VIEWER_DRAG;
                    Log(SRC_LOC, LOG_REPORT, u"CG viewer : drag");
                }
            } else if (m_SeveralUnlocked) {
                PlaySystemSe(SYSTEM_SE_DECIDE);
                m_Phase = CG_VIEWER_NEXT;
            } else {
                m_Phase = CG_VIEWER_INPUT;
            }
            break;
        }
        case CG_VIEWER_DRAG:
            // Computed from the position at the press, not added up frame by frame. With the
            // scroll at -100 and the pointer moved from 300 to 250, the result is -150. The frame
            // of the release still applies its last movement.
            SetScroll(static_cast<float>(m_DragScrollX + input.pointer.x - m_DragPointerX),
                      static_cast<float>(m_DragScrollY + input.pointer.y - m_DragPointerY));
            if (!input.IsDown(INPUT_LEFT_CLICK)) m_Phase = CG_VIEWER_INPUT;
            break;
        // Only m_Variation changes here; the old picture stays until LOAD. Variation buttons set
        // m_Variation themselves and enter at CHOSEN, as a step here would move on from their
        // choice.
        case CG_VIEWER_NEXT:
        case CG_VIEWER_PREVIOUS:
            InrStepVariation(m_Phase == CG_VIEWER_NEXT);
            m_Phase = CG_VIEWER_CHOSEN;
            break;
        // Leaves one pass between choosing and loading, in which Draw can already put the current
        // mark on the new button while the old picture is still up.
        case CG_VIEWER_CHOSEN:
            m_Phase = CG_VIEWER_LOAD;
            break;
        case CG_VIEWER_LOAD: {
            // A variation that fails to load leaves the picture and the marks as they were.
            const DWORD previous = m_LoadedVariation;
            const DWORD width = m_ComposedWidth, height = m_ComposedHeight;
            // The scroll position and its limits are not touched, so the new variation appears at
            // the place where the old one was being viewed.
            HRESULT load = LoadFirstImage();
            if (SUCCEEDED(load)) load = LoadOtherImages();
            if (FAILED(load)) {
                Log(SRC_LOC, LOG_ERROR, u"error : CG viewer : variation %u kept %u : hr=0x%08x", m_Variation,
                    previous, load);
                // LoadFirstImage may have changed all three values before the second load failed.
                // The error is logged but not passed to hr, so the viewer carries on.
                m_Variation = previous;
                m_ComposedWidth = width;
                m_ComposedHeight = height;
            } else {
                m_LoadedVariation = m_Variation;
                Log(SRC_LOC, LOG_REPORT, u"CG viewer : variation %u", m_Variation);
            }
            m_Phase = CG_VIEWER_INPUT;
            break;
        }
        case CG_VIEWER_CLOSE:
            ControlSound(SOUND_OP_STOP, 0, 0, false, 200, 0, kCgVoiceBank);
            // The page is rebuilt before the fade so that it is ready when the picture becomes
            // transparent over it. A failure here is returned and the viewer does not go on to
            // fade out.
            hr = m_pGallery->BuildPage();
            if (FAILED(hr)) break;
            m_Timer = 0;
            if (InrSkipInput() || !g_SystemInf.IsInterfaceAnimation()) {
                m_Alpha = 0;
                m_Phase = CG_VIEWER_END;
            } else {
                m_Alpha = 255;
                m_Phase = CG_VIEWER_FADE_OUT;
            }
            break;
        case CG_VIEWER_FADE_OUT:
            m_Timer = InrSkipInput() ? kCloseFadeMs : std::min(m_Timer + ms, kCloseFadeMs);
            // The timer is clamped to the full 200 ms, so the unsigned subtraction ends at 0 and
            // cannot wrap. At 50 ms it gives 255 - 63 = 192.
            m_Alpha = static_cast<WORD>(255 - m_Timer * 255 / kCloseFadeMs);
            if (m_Timer >= kCloseFadeMs) m_Phase = CG_VIEWER_END;
            break;
        case CG_VIEWER_END:
            Log(SRC_LOC, LOG_REPORT, u"CG viewer : closed");
            m_pTask->End();
            // Makes any further Update harmless after the task has been told to end.
            m_Phase = CG_VIEWER_NONE;
            break;
        default:
            hr = LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : CG viewer phase %u", m_Phase);
            break;
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : CG viewer phase %u : hr=0x%08x", m_Phase, hr);
    if (m_HiddenThisFrame) --m_HiddenThisFrame;
    m_NewBlink.Advance(ms);
    m_Glow.Advance(ms);
    return S_OK;
}

// Shared by pointer clicks and the decide key. Apart from hiding the bar, it only records the
// choice and sets the phase.
HRESULT CTWork_AppendixCgViewer::OnButtonActivated(DWORD id) {
    if (id <= 1) {
        if (m_Buttons[id].disabled) return S_OK;
        PlaySystemSe(SYSTEM_SE_DECIDE);
        m_Phase = id == 0 ? CG_VIEWER_PREVIOUS : CG_VIEWER_NEXT;
    } else if (id == 2) {
        PlaySystemSe(SYSTEM_SE_DECIDE);
        m_Phase = CG_VIEWER_CLOSE;
    } else if (id == 3) {
        InrHide(SYSTEM_SE_DECIDE);
    } else if (id >= CG_VIEWER_VARIATION_ID && id < CG_VIEWER_VARIATION_ID + m_VariationCount) {
        const DWORD k = id - CG_VIEWER_VARIATION_ID;
        // Locked variations and the one already chosen are ignored without a sound, which also
        // avoids loading the same images again.
        if (m_Variations[k].unlocked && k != m_Variation) {
            m_Variation = k;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            m_Phase = CG_VIEWER_CHOSEN;
        }
    }
    return S_OK;
}

// Handles messages from the bar's own buttons and returns 0 for them; everything else goes to the
// default procedure. The type behind parameter depends on the message, so the notify fields are
// read only after the message has been checked.
int CTWork_AppendixCgViewer::OnItemMessage(CItem* item, DWORD message, void* parameter) {
    if (message == GsUIF::UIF_MSG_FOCUS_OFFER && parameter) {
        // When the bar is offered focus, the first variation button takes it, if there is one.
        if (m_Variations[0].item) static_cast<GsUIF::SUIFFocusOffer*>(parameter)->target = m_Variations[0].item;
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    }
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender || notify->sender->GetParent() != m_pRoot)
        return GsUIF::DefaultItemProc(item, message, parameter, this);
    const DWORD id = notify->sender->GetDesc().id;
    // Button states: 0 is idle, 1 has the focus, 2 is pressed. Draw shows a glow for any state but
    // 0.
    DWORD* state = nullptr;
    if (id < CG_VIEWER_BUTTONS)
        state = &m_Buttons[id].state;
    else if (id >= CG_VIEWER_VARIATION_ID && id < CG_VIEWER_VARIATION_ID + m_VariationCount)
        state = &m_Variations[id - CG_VIEWER_VARIATION_ID].state;
    if (!state) return GsUIF::DefaultItemProc(item, message, parameter, this);
    switch (notify->code) {
        case 1:
            *state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            m_PointerFlag = 0;
            // Restarting the blink at the same point on each change makes every glow begin with
            // the same brightness instead of wherever the last one stopped.
            m_Glow.SetPhase(0.5f);
            *state = 1;
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            *state = 2;
            m_Glow.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            *state = 1;
            m_Glow.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            *state = 0;
            m_Glow.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            m_Glow.SetPhase(0.5f);
            *state = 1;
            // Called after the state is set back to 1, so the button no longer looks pressed when
            // its action starts.
            OnButtonActivated(id);
            break;
        default:
            break;
    }
    return 0;
}

// Draws in layers: the picture, then the bar with its labels and marks, and last a single glow.
// The sprite is drawn and its texture set again between layers, since each picture has its own
// texture and the glow its own blend mode.
HRESULT CTWork_AppendixCgViewer::Draw() {
    HRESULT hr = S_OK;
    // The picture: image k below or beside image k - 1.
    for (DWORD k = 0; k < m_ImagesPerVariation && k < 3 && SUCCEEDED(hr); ++k) {
        // A width of 0 means that this slot has not been loaded yet, as during the fade-in.
        if (!m_pTextures[k] || m_ImageSize[k][0] == 0) continue;
        const bool stacked = m_pEntry->layout == CG_LAYOUT_STACKED_2 || m_pEntry->layout == CG_LAYOUT_STACKED_3;
        // Images are spaced by the screen size, not by their own. With three stacked and the
        // scroll at -700, they start at y = -700, -100 and 500.
        const INT x = static_cast<INT>(m_ScrollX) + (stacked ? 0 : kScreenWidth * static_cast<INT>(k));
        const INT y = static_cast<INT>(m_ScrollY) + (stacked ? kScreenHeight * static_cast<INT>(k) : 0);
        const RECT source = {0, 0, static_cast<LONG>(m_ImageSize[k][0]), static_cast<LONG>(m_ImageSize[k][1])};
        m_Sprite.SetTexture(m_pTextures[k]);
        m_Sprite.SetBlendMode(0);
        m_Sprite.Add(x, y, &source, m_Alpha);
        hr = m_Sprite.Draw(&g_Graphics, nullptr);
    }
    // With the bar hidden only the picture is drawn. The size is checked because the bar's artwork
    // is the gallery's second texture.
    if (FAILED(hr) || m_Hidden || !m_pGallery || m_pGallery->m_Textures.size() < 2) return hr;
    CVTexture* atlas = m_pGallery->m_Textures[1];
    if (!atlas) return S_OK;
    m_Sprite.SetTexture(atlas);
    m_Sprite.SetBlendMode(0);
    for (const SBackPart& part : kBackParts)
        m_Sprite.Add(part.x, part.y, &part.source, m_Alpha);
    // The left edge follows from the width: 127 wide starts at x = 552, and 230 wide, for ten
    // variations, at 449.
    SpriteAddFrame3H(&m_Sprite, kBarRight - m_BarWidth, kBarY, m_BarWidth, 0xFFFFFF, m_Alpha, kBarLeft, kBarMiddle,
                     kBarRightCap);
    // The one glow: of the last button in drawing order with a state.
    const SSpritePart* glow = nullptr;
    DWORD glowState = 0;
    INT glowX = 0, glowY = 0;
    for (const SCgViewerButton& button : m_Buttons) {
        if (!button.item) continue;
        const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
        const RECT source = SpritePartToRect(*button.label);
        m_Sprite.AddTransformed(x + button.label->offsetX, y + button.label->offsetY, &source, 0, 0, 1, 1, 0,
                                button.disabled ? EXTRAS_GREY : 0xFFFFFF, m_Alpha);
        // The glow is only remembered here and drawn after all labels, so that it lies on top of
        // them. A later button with a state replaces an earlier one.
        if (button.state != 0) {
            glow = button.glow;
            glowState = button.state;
            glowX = x;
            glowY = y;
        }
    }
    for (DWORD k = 0; k < m_VariationCount; ++k) {
        const SCgVariationButton& button = m_Variations[k];
        if (!button.item) continue;
        const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
        const RECT source = SpritePartToRect(kVariationLabel);
        m_Sprite.AddTransformed(x, y, &source, 0, 0, 1, 1, 0, button.unlocked ? 0xFFFFFF : EXTRAS_GREY, m_Alpha);
        if (k == m_Variation) m_Sprite.Add(x, y, &kCurrentMark, m_Alpha);
        // The blink is scaled by the viewer's own alpha, so the mark fades with the bar: 128 and
        // 128 give 64.
        if (button.isNew)
            m_Sprite.Add(x + kNewMarkX, y + kNewMarkY, &kNewMark, static_cast<WORD>(m_Alpha * m_NewBlink.GetValue() / 255));
        if (button.state != 0) {
            glow = &kVariationGlow;
            glowState = button.state;
            glowX = x;
            glowY = y;
        }
    }
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    // A result of 1 is S_FALSE, a success code, and is returned as a plain S_OK.
    if (FAILED(hr) || !glow) return hr == 1 ? S_OK : hr;
    m_Sprite.SetTexture(atlas);
    // For glows the last field of the sprite part holds the blend mode: the glow entries in the
    // tables above carry 1 there, the labels 0.
    m_Sprite.SetBlendMode(static_cast<DWORD>(glow->advance));
    const RECT source = SpritePartToRect(*glow);
    m_Sprite.Add(glowX + glow->offsetX, glowY + glow->offsetY, &source, InrGlowAlpha(m_Alpha, glowState, m_Glow.GetValue()));
    hr = m_Sprite.Draw(&g_Graphics, nullptr);
    return hr == 1 ? S_OK : hr;
}

HRESULT CreateCgViewerTask(CTaskInfo** slot, CTaskInfo* parent, CTWork_AppendixCg* gallery, DWORD entryIndex) {
    // Tested first because the parent is read for its draw priority below. The entry index is
    // checked later, in Setup, against the gallery's current page.
    if (!gallery || !parent) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : CG viewer without the gallery");
    SChildTaskDesc desc;
    desc.what = u"CG viewer";
    desc.parent = parent;
    desc.movePriority = 10;
    desc.drawPriority = parent->GetDrPrio() + 10;
    return CreateChildTask<CTWork_AppendixCgViewer>(
        SRC_LOC, slot, desc, nullptr,
        [gallery, entryIndex](CTaskInfo* task, CTWork_AppendixCgViewer* work) {
            return work->Setup(task, gallery, entryIndex);
        });
}
