/*
 * Provides what the extras screens share: one image with its button graphics, the row of back, tab
 * and page buttons, a job that loads images on a worker, and a screen base that fades in, takes
 * input and fades out. Button notifications become one pending action, which the screen takes in
 * its own frame step and turns into a page change or a next mode. Images travel from the worker's
 * staging textures to drawable ones after the job has answered. The parent task learns of the
 * closing by messages. The pointer flag in the common image object is shared, so a new screen
 * knows whether pointer or keys led last.
 */
#include "Game/AppendixPart/AppendixCommon.h"

#include <algorithm>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/ThreadJob.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"
#include "Lib/user/FormatString.h"

using GsUIF::CItem;
using GsUIF::SUIFItemDesc;
using GsUIF::SUIFNotify;

namespace {

constexpr const WCHAR* kCommonFile = u"ApxCommon.vyk";
constexpr INT kButtonWidth = 116, kButtonHeight = 23;
// The back button and both tabs stand in one row at this height.
constexpr INT kButtonY = 571;
constexpr INT kBackX = 669, kTab1X = 429, kTab2X = 549;
constexpr INT kPageY = 515;
constexpr INT kPreviousX = 609, kNextX = 741;
constexpr INT kPageWidth = 30, kPageHeight = 26;

constexpr SSpritePart kFrame = {0, 0, 1, 1, 116, 23, 0};
// The glow is larger than the button and starts outside it: for the back button at 669, 571 it is
// drawn from 664, 566.
constexpr SSpritePart kGlow = {-5, -5, 1, 121, 127, 33, 1};
constexpr SSpritePart kPageFrame = {0, 0, 118, 1, 30, 26, 0};
constexpr SSpritePart kPageGlow = {-5, -6, 118, 28, 41, 38, 1};
// Indexed by the button's state, 0 to 2. The three entries are equal, so a change of state shows
// in the glow alone.
constexpr SSpritePart kBackLabel[3] = {{0, 0, 1, 97, 116, 23, 0}, {0, 0, 1, 97, 116, 23, 0}, {0, 0, 1, 97, 116, 23, 0}};
// The first index is the mode a tab leads to, the second the button's state.
constexpr SSpritePart kTabLabels[3][3] = {
    {{0, 0, 1, 25, 116, 23, 0}, {0, 0, 1, 25, 116, 23, 0}, {0, 0, 1, 25, 116, 23, 0}},
    {{0, 0, 1, 49, 116, 23, 0}, {0, 0, 1, 49, 116, 23, 0}, {0, 0, 1, 49, 116, 23, 0}},
    {{0, 0, 1, 73, 116, 23, 0}, {0, 0, 1, 73, 116, 23, 0}, {0, 0, 1, 73, 116, 23, 0}},
};
constexpr SSpritePart kPreviousLabel[3] = {
    {0, 0, 149, 1, 30, 26, 0}, {0, 0, 149, 1, 30, 26, 0}, {0, 0, 149, 1, 30, 26, 0}};
constexpr SSpritePart kNextLabel[3] = {{0, 0, 180, 1, 29, 26, 0}, {0, 0, 180, 1, 29, 26, 0}, {0, 0, 180, 1, 29, 26, 0}};
// The counter: digits 0-9, then plus, minus and a suffix that the counter never draws.
constexpr SSpritePart kDigits[13] = {
    {0, 0, 1, 155, 19, 23, 19},   {0, 0, 21, 155, 19, 23, 19},  {0, 0, 41, 155, 19, 23, 19},
    {0, 0, 61, 155, 19, 23, 19},  {0, 0, 81, 155, 19, 23, 19},  {0, 0, 101, 155, 19, 23, 19},
    {0, 0, 121, 155, 19, 23, 19}, {0, 0, 141, 155, 19, 23, 19}, {0, 0, 161, 155, 19, 23, 19},
    {0, 0, 181, 155, 19, 23, 19}, {0, 0, 1, 155, 0, 0, 0},      {0, 0, 1, 155, 0, 0, 0},
    {0, 0, 1, 155, 0, 0, 0}};
// Left, top, right and bottom in the common image, so the slash is 17 wide and 23 high.
constexpr RECT kSlash = {211, 1, 228, 24};
// The counter stands between the page buttons at 609 and 741: current page, slash, page count.
constexpr INT kCurrentX = 659, kCountX = 698, kSlashX = 680, kCounterY = 516;

}  // namespace

// ---- the common image

CAppendixCommonRes::~CAppendixCommonRes() {
    Release();
}

// The pointer is cleared after the release, so Load and the destructor may both call this, also on
// an empty object.
void CAppendixCommonRes::Release() {
    if (m_pTexture) g_Graphics.ReleaseTexture(m_pTexture);
    m_pTexture = nullptr;
    m_Staging.Release();
}

HRESULT CAppendixCommonRes::Load() {
    // Loading again replaces the earlier image instead of adding to it.
    Release();
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, EXTRAS_ARCHIVE, kCommonFile);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras : %s in %s : hr=0x%08x", kCommonFile, EXTRAS_ARCHIVE,
                     hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_Staging, size, file.GetHandle(), 0, true, 0, 0, 0, kCommonFile, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras : %s : hr=0x%08x", kCommonFile, hr);
    // The pixels go through the staging texture first; the drawable texture is made from it. Draw
    // shows no buttons while this pointer is null.
    hr = g_Graphics.CreateTextureFrom(&m_pTexture, &m_Staging, 1, false, kCommonFile, true);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras : %s texture : hr=0x%08x", kCommonFile, hr);
    return S_OK;
}

// ---- the common buttons

CAppendixCommonItems::~CAppendixCommonItems() {
    Release();
}

// Returns to the state without buttons or pages. It keeps the control, parent and mode, which
// CreateButtons needs right after calling it.
void CAppendixCommonItems::Release() {
    for (SApxButton* button : {&m_Back, &m_Tabs[0], &m_Tabs[1], &m_PreviousPage, &m_NextPage}) {
        // The control is asked first, because an item may already have gone from it and must not
        // be deleted twice.
        if (button->item && m_pControl && m_pControl->ContainsItem(button->item)) m_pControl->DeleteItem(button->item);
        *button = SApxButton{};
    }
    m_PageCount = m_Page = 0;
}

HRESULT CAppendixCommonItems::Setup(CAppendixCommonRes* res, DWORD mode, GsUIF::CControl* control,
                                    CItem* parent) {
    // The mode must be one of the screens, since it decides which two tabs are made.
    if (!res || !control || !parent || mode >= EXTRAS_MODE_SCREENS)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras common items : mode %u", mode);
    m_pRes = res;
    // Set before CreateButtons, which leaves this mode out of the tabs.
    m_Mode = mode;
    m_pControl = control;
    m_pParent = parent;
    HRESULT hr = m_Sprite.Create(100);
    if (SUCCEEDED(hr)) hr = CreateButtons();
    // An action or focus from an earlier setup must not reach the new screen.
    m_Action = EXTRAS_ACTION_NONE;
    m_FocusedId = -1;
    return hr;
}

// The labels are not touched here, so callers set them first. Up and down stay on the button until
// SetVerticalLinks gives them targets.
HRESULT CAppendixCommonItems::InrCreate(SApxButton* button, WORD id, DWORD flags, INT x, INT y, INT width,
                                        INT height, DWORD left, DWORD right) {
    button->state = 0;
    button->disabled = 0;
    return CreateExtrasItem(m_pControl, &button->item, m_pParent, u"Button", id, flags,
                            {x, y, width, height, GsUIF::UIF_LINK_STAY, GsUIF::UIF_LINK_STAY, left, right});
}

HRESULT CAppendixCommonItems::CreateButtons() {
    // This also sets the page count to 0, so SetPageCount has to follow Setup and not come before
    // it.
    Release();
    // The tabs show the two other modes in ascending order.
    DWORD n = 0;
    // In mode 1, for example, the first tab leads to mode 0 and the second to mode 2.
    for (DWORD mode = 0; mode < EXTRAS_MODE_SCREENS; ++mode)
        if (mode != m_Mode) m_TabModes[n++] = mode;
    m_Back.labels = kBackLabel;
    // The last two arguments are the ids to the left and right. Going right leads from tab 1 to
    // tab 2, to back (0) and round to tab 1 again, as the buttons stand on the screen.
    HRESULT hr = InrCreate(&m_Back, 0, 5, kBackX, kButtonY, kButtonWidth, kButtonHeight, 2, 1);
    for (DWORD t = 0; t < 2 && SUCCEEDED(hr); ++t) {
        m_Tabs[t].labels = kTabLabels[m_TabModes[t]];
        hr = InrCreate(&m_Tabs[t], static_cast<WORD>(1 + t), 1, t == 0 ? kTab1X : kTab2X, kButtonY, kButtonWidth,
                       kButtonHeight, t == 0 ? 0 : 1, t == 0 ? 2 : 0);
    }
    return hr;
}

// Makes the pager anew and returns to the first page. Both page buttons exist even for a single
// page. Their up and down links are not set yet, so SetVerticalLinks belongs after this call.
HRESULT CAppendixCommonItems::SetPageCount(DWORD n) {
    if (n < 1 || n > EXTRAS_MAX_PAGES)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras page count %u", n);
    for (SApxButton* button : {&m_PreviousPage, &m_NextPage}) {
        if (button->item && m_pControl->ContainsItem(button->item)) m_pControl->DeleteItem(button->item);
        *button = SApxButton{};
    }
    m_PreviousPage.labels = kPreviousLabel;
    m_NextPage.labels = kNextLabel;
    // Left and right both lead to the other page button: 3 to 4 and 4 to 3.
    HRESULT hr = InrCreate(&m_PreviousPage, 3, 1, kPreviousX, kPageY, kPageWidth, kPageHeight, 4, 4);
    if (SUCCEEDED(hr)) hr = InrCreate(&m_NextPage, 4, 1, kNextX, kPageY, kPageWidth, kPageHeight, 3, 3);
    m_PageCount = n;
    m_Page = 0;
    return hr;
}

HRESULT CAppendixCommonItems::SetPage(DWORD i) {
    // Without a pager the count is 0, so each index is refused.
    if (i >= m_PageCount)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras page %u of %u", i, m_PageCount);
    m_Page = i;
    return S_OK;
}

// Sets the common buttons' side of the up and down links; the screen's own items are not changed.
// The ids are the screen's last item, reached going up, and its first, reached going down.
void CAppendixCommonItems::SetVerticalLinks(DWORD lastId, DWORD firstId) {
    const auto link = [](SApxButton& button, DWORD up, DWORD down) {
        if (!button.item) return;
        button.item->SetLinkUp(up);
        button.item->SetLinkDown(down);
    };
    // With pages the pager is a row of its own between the screen's items and the bottom row:
    // previous lies above the tabs, next above back. Without pages the bottom row links straight
    // to the screen's items.
    if (m_PageCount > 0) {
        link(m_Back, 4, firstId);
        link(m_Tabs[0], 3, firstId);
        link(m_Tabs[1], 3, firstId);
        link(m_PreviousPage, lastId, 1);
        link(m_NextPage, lastId, 0);
    } else {
        link(m_Back, lastId, firstId);
        link(m_Tabs[0], lastId, firstId);
        link(m_Tabs[1], lastId, firstId);
    }
}

// Computes the neighbour page with wrap-around and leaves the current page alone; SetPage is the
// one to store it. With no pages it answers 0, which also keeps the modulo from dividing by zero.
DWORD CAppendixCommonItems::StepPage(DWORD page, INT action) const {
    if (m_PageCount == 0) return 0;
    // The count is added before the subtraction so that page 0 does not wrap as a DWORD: page 0 of
    // 5 gives (0 + 5 - 1) % 5 = 4.
    if (action == EXTRAS_ACTION_PREVIOUS_PAGE) return (page + m_PageCount - 1) % m_PageCount;
    if (action == EXTRAS_ACTION_NEXT_PAGE) return (page + 1) % m_PageCount;
    return page;
}

// Ids 0 to 4 are fixed: back, the two tabs, previous, next. The links and the click handling use
// the same numbers.
SApxButton* CAppendixCommonItems::InrButton(DWORD id) {
    switch (id) {
        case 0:
            return &m_Back;
        case 1:
        case 2:
            return &m_Tabs[id - 1];
        case 3:
            return &m_PreviousPage;
        case 4:
            return &m_NextPage;
        default:
            return nullptr;
    }
}

void CAppendixCommonItems::FocusItem(DWORD id) {
    SApxButton* button = InrButton(id);
    // An unknown id or a button that was not made is passed over.
    if (button && button->item) button->item->SetFocus(0);
}

// Answers true when the notification came from a common button, also for codes it does nothing
// with, so the item procedure knows it needs no further handling.
bool CAppendixCommonItems::HandleNotify(DWORD message, const SUIFNotify* notify) {
    if (message != GsUIF::UIF_MSG_NOTIFY || !notify || !notify->sender) return false;
    const WORD id = notify->sender->GetDesc().id;
    SApxButton* button = InrButton(id);
    // The id alone is not enough: the sender must be the very item held for it, or a foreign item
    // with the same number would act as a button.
    if (!button || button->item != notify->sender) return false;
    switch (notify->code) {
        case 1:
            button->state = 0;
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_POINTER:
        case GsUIF::UIF_NOTIFY_FOCUS_KEY:
            button->state = 1;
            // Kept in the shared image object and not in the button row, so it outlasts this
            // screen and tells the next one whether to start from the pointer or from a focused
            // item.
            m_pRes->m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_FOCUS_POINTER ? 1 : 0;
            m_FocusedId = id;
            // Each change of state puts the blink at the same phase, so the glow starts from a
            // known brightness.
            m_Blink.SetPhase(0.5f);
            PlaySystemSe(SYSTEM_SE_FOCUS);
            break;
        case GsUIF::UIF_NOTIFY_PRESSED:
            button->state = 2;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_LEFT_PRESSED:
            button->state = 1;
            m_Blink.SetPhase(0.5f);
            break;
        case GsUIF::UIF_NOTIFY_FOCUS_LOST:
            button->state = 0;
            m_Blink.SetPhase(0.5f);
            m_FocusedId = -1;
            break;
        case GsUIF::UIF_NOTIFY_CLICKED:
        case GsUIF::UIF_NOTIFY_DECIDE:
            button->state = 1;
            m_pRes->m_PointerFlag = notify->code == GsUIF::UIF_NOTIFY_CLICKED ? 1 : 0;
            m_Blink.SetPhase(0.5f);
            // A tab's action is its mode plus one, so mode 2 travels as 3; TakeCommonAction
            // subtracts the one again.
            if (id == 0)
                m_Action = EXTRAS_ACTION_BACK;
            else if (id <= 2)
                m_Action = static_cast<INT>(m_TabModes[id - 1] + 1);
            else
                m_Action = id == 3 ? EXTRAS_ACTION_PREVIOUS_PAGE : EXTRAS_ACTION_NEXT_PAGE;
            PlaySystemSe(SYSTEM_SE_DECIDE);
            Log(SRC_LOC, LOG_REPORT, u"extras : common button %u", static_cast<DWORD>(id));
            break;
        default:
            break;
    }
    return true;
}

// Reads and clears in one step, so a click is served once. A second click before the next call
// replaces the first.
INT CAppendixCommonItems::TakeAction() {
    const INT action = m_Action;
    m_Action = EXTRAS_ACTION_NONE;
    return action;
}

void CAppendixCommonItems::Update(DWORD ms) {
    m_Blink.Advance(ms);
}

// Queues one button for one of Draw's two passes: frame and label, or the glow. Nothing is drawn
// here yet.
HRESULT CAppendixCommonItems::InrQueueButton(const SApxButton& button, bool page, WORD alpha, bool glow) {
    if (!button.item) return S_OK;
    const INT x = button.item->GetAbsoluteX(), y = button.item->GetAbsoluteY();
    const SSpritePart& part = glow ? (page ? kPageGlow : kGlow) : (page ? kPageFrame : kFrame);
    if (glow) {
        // A button at rest has no glow.
        if (button.state == 0) return S_OK;
        // A pressed button glows fully. A focused one follows the blink at half its range: a value
        // of 200 gives 227, which at alpha 128 becomes 128 * 227 / 255 = 113.
        const DWORD level = button.state == 2 ? 255 : m_Blink.GetValue() / 2 + 127;
        const RECT source = SpritePartToRect(part);
        return m_Sprite.AddTransformed(x + part.offsetX, y + part.offsetY, &source, 0, 0, 1, 1, 0, 0xFFFFFF,
                                       static_cast<WORD>(alpha * level / 255));
    }
    const SSpritePart& label = button.labels[std::min<DWORD>(button.state, 2)];
    // A disabled button is greyed in its label; the frame keeps its colour.
    const COLORREF colour = button.disabled ? EXTRAS_GREY : 0xFFFFFF;
    RECT source = SpritePartToRect(part);
    HRESULT hr = m_Sprite.AddTransformed(x + part.offsetX, y + part.offsetY, &source, 0, 0, 1, 1, 0, 0xFFFFFF, alpha);
    source = SpritePartToRect(label);
    if (SUCCEEDED(hr))
        hr = m_Sprite.AddTransformed(x + label.offsetX, y + label.offsetY, &source, 0, 0, 1, 1, 0, colour, alpha);
    return hr;
}

// Draws nothing and reports success as long as the common image is not loaded.
HRESULT CAppendixCommonItems::Draw(WORD alpha) {
    if (!m_pRes || !m_pRes->m_pTexture) return S_OK;
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    // The order counts: the first three entries are present without pages, and from index 3 on the
    // page graphics are used.
    const SApxButton* buttons[] = {&m_Back, &m_Tabs[0], &m_Tabs[1], &m_PreviousPage, &m_NextPage};
    const DWORD shown = m_PageCount > 0 ? 5 : 3;
    HRESULT hr = S_OK;
    // The pass number is also the blend mode. Frames, labels and the counter go in pass 0 and the
    // glows in pass 1, so the glows lie over all buttons.
    for (int pass = 0; pass < 2 && SUCCEEDED(hr); ++pass) {
        m_Sprite.SetTexture(m_pRes->m_pTexture);
        m_Sprite.SetBlendMode(pass);
        for (DWORD i = 0; i < shown && SUCCEEDED(hr); ++i)
            hr = InrQueueButton(*buttons[i], i >= 3, alpha, pass == 1);
        if (pass == 0 && m_PageCount > 0 && SUCCEEDED(hr)) {
            // Pages count from 0 inside and from 1 on the screen: page 0 of 12 shows as 1/12.
            hr = SpriteAddNumber(&m_Sprite, kCurrentX, kCounterY, 0xFFFFFF, alpha, kDigits, 0, m_Page + 1, 1);
            if (SUCCEEDED(hr))
                hr = SpriteAddNumber(&m_Sprite, kCountX, kCounterY, 0xFFFFFF, alpha, kDigits, 0, m_PageCount, 1);
            if (SUCCEEDED(hr)) hr = m_Sprite.AddTransformed(kSlashX, kCounterY, &kSlash, 0, 0, 1, 1, 0, 0xFFFFFF, alpha);
        }
        if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
        // The sprite's success code 1 is folded into S_OK, so callers see S_OK or a failure.
        if (hr == 1) hr = S_OK;
    }
    return hr;
}

// ---- the root item

HRESULT CreateExtrasItem(GsUIF::CControl* control, CItem** out, CItem* parent, const WCHAR* type, WORD id,
                         DWORD flags, const SExtrasItemPlace& place) {
    // Zeroed first, so fields not set below don't carry stray values.
    SUIFItemDesc desc{};
    desc.id = id;
    desc.flags = flags;
    desc.x = place.x;
    desc.y = place.y;
    desc.width = place.width;
    desc.height = place.height;
    desc.linkUp = place.up;
    desc.linkDown = place.down;
    desc.linkLeft = place.left;
    desc.linkRight = place.right;
    const HRESULT hr = control->CreateItem(out, parent, type, &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras item %u : hr=0x%08x", id, hr);
    return S_OK;
}

// Makes the full-screen parent item of a screen. The owner is stored as a bare pointer and handed
// to the procedure, so the item has to be deleted before the owner goes.
HRESULT CreateExtrasRootItem(GsUIF::CControl* control, CItem** slot, GsUIF::ItemProc procedure, void* owner) {
    if (!control || !slot || !procedure || !owner)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras root item");
    const HRESULT hr = CreateExtrasItem(control, slot, nullptr, u"Item", EXTRAS_ROOT_ID, 4,
                                       {0, 0, 800, 600, GsUIF::UIF_LINK_PREVIOUS, GsUIF::UIF_LINK_NEXT,
                                        GsUIF::UIF_LINK_PREVIOUS, GsUIF::UIF_LINK_NEXT});
    // The root starts disabled; StepFadeIn enables it once the screen is fully visible.
    if (FAILED(hr)) return hr;
    (*slot)->SetProcedure(procedure);
    (*slot)->SetUserData(owner);
    (*slot)->SetInputLevel(control->GetInputLevel(0));
    (*slot)->Enable(false);
    return S_OK;
}

// ---- the load job

HRESULT CThreadJob_ApxTextureMultiLoad::AddImage(CSTexture* texture, const WCHAR* archive, const WCHAR* file,
                                                 DWORD index) {
    if (!texture || !archive || !file)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras load job : a request without its texture or file");
    // The list may have to grow, and a lack of memory there becomes an error code so that no
    // exception leaves the method.
    try {
        m_Requests.push_back({texture, archive, file, index});
    } catch (const std::bad_alloc&) {
        return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : extras load job : %s", file);
    }
    return S_OK;
}

// The worker's entry. A cancel seen before the start answers TJR_CANCELLED, while one seen between
// images comes back from LoadAll as a failure carrying HR_IMAGE_CANCELLED.
DWORD CThreadJob_ApxTextureMultiLoad::Run(IThreadJobHandlerInterface* handler) {
    if (handler->IsCancelRequested()) {
        Log(SRC_LOC, LOG_CANCEL, u"cancel");
        return TJR_CANCELLED;
    }
    const HRESULT hr = LoadAll(handler);
    if (SUCCEEDED(hr)) return TJR_SUCCESS;
    // LoadAll has already logged a cancel, and it is not an error.
    if (hr != HR_IMAGE_CANCELLED) LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras load job : hr=0x%08x", hr);
    // The failure code is handed over as the job's value, since the return value itself says just
    // that it failed.
    handler->SetValue(static_cast<DWORD>(hr));
    return TJR_FAILED;
}

HRESULT CThreadJob_ApxTextureMultiLoad::LoadAll(IThreadJobHandlerInterface* handler) {
    while (!m_Requests.empty()) {
        // Checked between images, so an image already being loaded is finished first. The flag
        // stands for itself and guards no other data, so relaxed order is enough.
        if ((handler && handler->IsCancelRequested()) || m_Cancel.load(std::memory_order_relaxed))
            return LogHr(HR_IMAGE_CANCELLED, SRC_LOC, LOG_CANCEL, u"cancel");
        // Refers into the list and is valid until the erase at the end of the round.
        const SRequest& request = m_Requests.front();
        CPartialFile file;
        HRESULT hr = OpenDataEntry(&file, request.archive, request.file);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", request.file, request.archive, hr);
        DWORD size[2] = {};
        hr = LoadVykImageToTexture(request.texture, size, file.GetHandle(), request.index, true, 0, 0, 0,
                                   request.file, nullptr, 0);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s image %u : hr=0x%08x", request.file, request.index, hr);
        // Erased after success, so on a failure the list still begins with the image that failed.
        m_Requests.erase(m_Requests.begin());
    }
    return S_OK;
}

HRESULT CThreadJob_ApxTextureMultiLoad::Describe(WCHAR* buffer, int count) {
    if (!buffer || count <= 0) return LogAndPass(SRC_LOC, E_INVALIDARG);
    // The number is what is still to be loaded, since LoadAll removes finished requests.
    return FormatString(buffer, static_cast<DWORD>(count), u"extras images=%u",
                        static_cast<DWORD>(m_Requests.size()));
}

// ---- the screen skeleton

void CAppendixScreenWork::ReleaseScreen() {
    // The common buttons go before the root, being its children.
    m_Common.Release();
    if (m_pRoot && m_pControl && m_pControl->ContainsItem(m_pRoot)) m_pControl->DeleteItem(m_pRoot);
    m_pRoot = nullptr;
    // The job is removed before the staging textures are released further down, because it loads
    // into them.
    if (m_JobId != EXTRAS_NO_JOB) RemoveThreadJob(m_JobId);
    m_JobId = EXTRAS_NO_JOB;
    for (CVTexture* texture : m_Textures)
        if (texture) g_Graphics.ReleaseTexture(texture);
    m_Textures.clear();
    for (CSTexture* staging : m_Staging)
        if (staging) staging->Release();
    m_Staging.clear();
}

CAppendixScreenWork::~CAppendixScreenWork() {
    ReleaseScreen();
    m_Sprite.Release();
}

// Connects the work to its task and builds the item tree. When a step fails the later ones are
// left out, and what was made stays until ReleaseScreen.
HRESULT CAppendixScreenWork::SetupScreen(CTaskInfo* task, CAppendixCommonRes* res, DWORD mode,
                                         GsUIF::ItemProc procedure) {
    if (!task || !res) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : extras screen %u", mode);
    m_pTask = task;
    m_pRes = res;
    m_pControl = &g_UIControl;
    task->SetMoveFunc(RunWindowTaskMove<CAppendixScreenWork>, nullptr);
    task->SetDrawFunc(DrawWindowTaskWork<CAppendixScreenWork>, nullptr);
    task->SetMessageFunc(nullptr);
    // The owner is passed as CAppendixScreenWork, so an item procedure has to cast its user
    // pointer back to exactly this type.
    HRESULT hr = CreateExtrasRootItem(m_pControl, &m_pRoot, procedure, this);
    if (SUCCEEDED(hr)) hr = m_Common.Setup(res, mode, m_pControl, m_pRoot);
    if (SUCCEEDED(hr)) hr = m_Sprite.Create(EXTRAS_SCREEN_QUADS);
    return hr;
}

// Copies the requests into a job and starts it. The textures are remembered in request order, so
// entry i of m_Textures later belongs to request i. They must live until the job has ended.
HRESULT CAppendixScreenWork::PostTextureJob(const std::vector<CThreadJob_ApxTextureMultiLoad::SRequest>& requests) {
    auto* job = new (std::nothrow) CThreadJob_ApxTextureMultiLoad();
    if (!job) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error : extras load job");
    HRESULT hr = S_OK;
    m_Staging.clear();
    for (const auto& request : requests) {
        if (SUCCEEDED(hr)) hr = job->AddImage(request.texture, request.archive, request.file, request.index);
        if (SUCCEEDED(hr)) m_Staging.push_back(request.texture);
    }
    if (FAILED(hr)) {
        // Not posted yet, so the job still belongs to this method.
        delete job;
        return hr;
    }
    DWORD id = EXTRAS_NO_JOB;
    hr = PostThreadJob(&id, job, EXTRAS_JOB_BOOST_MS);  // the worker owns the job from here
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras load job : post : hr=0x%08x", hr);
    m_JobId = id;
    return S_OK;
}

// Meant to be called again while it answers S_FALSE, the job still running. S_OK means that the
// drawable textures exist. With no job pending it goes straight to making them from the staging
// list.
HRESULT CAppendixScreenWork::CheckTextureJob() {
    if (m_JobId != EXTRAS_NO_JOB) {
        HRESULT hr = QueryThreadJob(m_JobId);
        if (hr == S_FALSE) return S_FALSE;
        m_JobId = EXTRAS_NO_JOB;  // the answer freed the worker's record
        if (FAILED(hr)) {
            if (hr == HR_IMAGE_CANCELLED) return LogHr(hr, SRC_LOC, LOG_CANCEL, u"cancel");
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras images : hr=0x%08x", hr);
        }
    }
    m_Textures.resize(m_Staging.size(), nullptr);
    for (size_t i = 0; i < m_Staging.size(); ++i) {
        // A texture from an earlier round is released before its slot is filled again.
        if (m_Textures[i]) g_Graphics.ReleaseTexture(m_Textures[i]);
        m_Textures[i] = nullptr;
        const HRESULT hr = g_Graphics.CreateTextureFrom(&m_Textures[i], m_Staging[i], 1, false, u"extras", true);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : extras texture %u : hr=0x%08x", static_cast<DWORD>(i), hr);
    }
    return S_OK;
}

void CAppendixScreenWork::BeginFadeIn() {
    // Shown with alpha 0, so nothing flashes up before the first fade step.
    ShowTask(m_pTask);
    m_Alpha = 0;
    m_Timer = 0;
}

// Answers true once the screen is fully visible. Input that interrupts ends the fade early.
bool CAppendixScreenWork::StepFadeIn(DWORD ms) {
    m_Timer += ms;
    // The time is limited before scaling, so a long frame can't push alpha past 255. Half of the
    // fade time gives 127.
    m_Alpha = static_cast<WORD>(std::min<DWORD>(m_Timer, EXTRAS_FADE_MS) * 255 / EXTRAS_FADE_MS);
    if (m_Timer <= EXTRAS_FADE_MS - 1 && !IsInterruptInput()) return false;
    m_Alpha = 255;
    EnableRoot(true);
    return true;
}

bool CAppendixScreenWork::TakeCancel() {
    if (!GetFrameInput().IsPressed(INPUT_RIGHT_CLICK | INPUT_CANCEL)) return false;
    // Disabled at once, so no further click can come in while the screen closes.
    EnableRoot(false);
    m_NextMode = EXTRAS_MODE_LEAVE;
    PlaySystemSe(SYSTEM_SE_CANCEL);
    return true;
}

// Answers true when the screen is to close, with m_NextMode set. A page step answers false and
// reports through paged instead; the caller then has to show the new page.
bool CAppendixScreenWork::TakeCommonAction(DWORD* page, bool* paged) {
    *paged = false;
    const INT action = m_Common.TakeAction();
    if (action == EXTRAS_ACTION_NONE) return false;
    if (action == EXTRAS_ACTION_PREVIOUS_PAGE || action == EXTRAS_ACTION_NEXT_PAGE) {
        *page = m_Common.StepPage(*page, action);
        // Remembers which button had the focus when the page was turned.
        if (m_Common.m_FocusedId >= 0) m_Focus.Store(m_Common.m_FocusedId);
        *paged = true;
        return false;
    }
    m_NextMode = action == EXTRAS_ACTION_BACK ? EXTRAS_MODE_LEAVE : static_cast<DWORD>(action - 1);
    return true;
}

// Needs m_NextMode set beforehand, since it decides whether the background closes as well.
void CAppendixScreenWork::BeginClosing() {
    EnableRoot(false);
    m_Timer = 0;
    m_Alpha = 255;
    // Changing to another extras mode keeps the background; leaving the extras closes it.
    if (m_NextMode == EXTRAS_MODE_LEAVE) Notify(EXTRAS_MSG_CLOSE_BG, 0);
}

// The mirror of StepFadeIn: half of the time gives 255 - 127 = 128. On the step that answers true
// the parent is told, so the caller must not call it again afterwards.
bool CAppendixScreenWork::StepFadeOut(DWORD ms) {
    m_Timer += ms;
    m_Alpha = static_cast<WORD>(255 - std::min<DWORD>(m_Timer, EXTRAS_FADE_MS) * 255 / EXTRAS_FADE_MS);
    if (m_Timer < EXTRAS_FADE_MS && !IsInterruptInput()) return false;
    m_Alpha = 0;
    Log(SRC_LOC, LOG_REPORT, u"extras : screen closed, next mode %u", m_NextMode);
    Notify(EXTRAS_MSG_CLOSED, m_NextMode);
    return true;
}

void CAppendixScreenWork::Notify(DWORD type, DWORD value) {
    // The message lives on the stack, so its address is good just for the duration of the call.
    STaskResultMsg message{m_pTask, type, value};
    m_pTask->SendMessageToParent(TASKMSG_RESULT, reinterpret_cast<DWORD_PTR>(&message));
}

void CAppendixScreenWork::EnableRoot(bool on) {
    if (m_pRoot) m_pRoot->Enable(on);
}

HRESULT CAppendixScreenWork::Draw() {
    g_Graphics.ResetViewport();
    g_Graphics.ApplyDefaultStates();
    // The screen's own layers come first and the common buttons lie over them.
    HRESULT hr = DrawLayers();
    if (SUCCEEDED(hr)) hr = m_Common.Draw(m_Alpha);
    return hr;
}

// The frame step of a screen without items of its own. The phase moves from showing to fading in,
// idle and fading out; after that it is 0, where just the blink goes on.
HRESULT CAppendixScreenWork::RunBareScreen(DWORD ms) {
    enum : DWORD { kShow = 1, kFadeIn, kIdle, kFadeOut };
    switch (m_Phase) {
        case kShow:
            BeginFadeIn();
            m_Phase = kFadeIn;
            break;
        case kFadeIn:
            if (!StepFadeIn(ms)) break;
            // The pointer keeps the lead when it had it; else back, the screen having no items of its own.
            if (m_pRes->m_PointerFlag)
                m_pControl->RequestHitTest();
            else
                m_Common.FocusItem(0);
            m_Phase = kIdle;
            break;
        case kIdle: {
            // A bare screen has no pages, so these two merely satisfy the call and are not read.
            DWORD page = 0;
            bool paged = false;
            // While a modal task runs, neither cancel nor a button action is taken.
            if (IsModalTaskRunning()) break;
            // Cancel is tried first; when it closes the screen, a pending button action is not
            // looked at.
            if (TakeCancel() || TakeCommonAction(&page, &paged)) {
                BeginClosing();
                m_Phase = kFadeOut;
            }
            break;
        }
        case kFadeOut:
            if (StepFadeOut(ms)) m_Phase = 0;
            break;
        default:
            break;
    }
    m_Common.Update(ms);
    return S_OK;
}

// Offers each message to the common buttons first and leaves the rest to the default handling.
int BareScreenItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CAppendixScreenWork*>(user);
    if (work && work->m_Common.HandleNotify(message, static_cast<const SUIFNotify*>(parameter))) return 0;
    return GsUIF::DefaultItemProc(item, message, parameter, user);
}
