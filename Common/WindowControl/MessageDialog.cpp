#include "Common/WindowControl/MessageDialog.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Tasks/InterruptBg.h"
#include "Common/TextControl/TextStyle.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/Utilitys/DataEntry.h"
#include "Common/Utilitys/Utility.h"
#include "Common/Utilitys/VykUtility.h"
#include "Common/WindowControl/WindowTaskDraw.h"
#include "Lib/app/ExitError.h"
#include "Lib/dx/InputPlus.h"

using namespace GsUIF;

namespace {

constexpr const WCHAR* kArchive = u"wnd.arc";
constexpr const WCHAR* kImageName = u"dialog.vyk";
constexpr DWORD kLinkNone = 0xFFFFFFFF;
constexpr DWORD kCheckFlags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
constexpr DWORD kPointerBegun = 0x10;
constexpr ULONGLONG kCloseKeys = 0x1E78;  // directions, menu, previous/next switch, fast-forward
constexpr DWORD kGlyphSide = 512;

// The loaded flag is set by the start-up job and read by the main thread after the job ended.
std::atomic<bool> g_Loaded{false};
CSTexture g_Images[DIALOG_IMAGE_COUNT];
CVTexture* g_pTextures[DIALOG_IMAGE_COUNT] = {};
SPolyWindowDesc g_WindowFrames[2] = {};
POINT g_CheckPictures[DIALOG_CHECK_PICTURES] = {};
const POINT kNoStatusOffsets[8] = {};

}  // namespace

SPolyWindowDesc MakeDialogWindowFrameDesc(CVTexture* texture) {
    SPolyWindowDesc desc{};
    const LONG margins[POLY_MARGIN_COUNT] = {46, 46, 9, 10, 18, 142};
    std::copy(std::begin(margins), std::end(margins), desc.margins);
    const LONG xs[3] = {1, 47, 65}, ys[3] = {1, 10, 152};
    const DWORD sizing = POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH;
    desc.parts[POLY_PART_TOP_LEFT] = {xs[0], ys[0], sizing};
    desc.parts[POLY_PART_TOP] = {xs[1], ys[0], sizing};
    desc.parts[POLY_PART_TOP_RIGHT] = {xs[2], ys[0], sizing};
    desc.parts[POLY_PART_LEFT] = {xs[0], ys[1], sizing};
    desc.parts[POLY_PART_CENTER] = {xs[1], ys[1], sizing};
    desc.parts[POLY_PART_RIGHT] = {xs[2], ys[1], sizing};
    desc.parts[POLY_PART_BOTTOM_LEFT] = {xs[0], ys[2], sizing};
    desc.parts[POLY_PART_BOTTOM] = {xs[1], ys[2], sizing};
    desc.parts[POLY_PART_BOTTOM_RIGHT] = {xs[2], ys[2], sizing};
    desc.statusOffsets = kNoStatusOffsets;
    desc.statusCount = 8;
    desc.minWidth = desc.minHeight = 0;
    desc.maxWidth = 1600;
    desc.maxHeight = 1200;
    desc.texture = texture;
    return desc;
}

POINT DialogCheckPicture(DWORD index) {
    return {1, static_cast<LONG>(119 + 17 * index)};
}

namespace {

bool InrNoAnimation() {
    return !g_SystemInf.IsInterfaceAnimation() || GetFrameInput().IsDown(INPUT_FAST_FORWARD);
}

CTWork_MessageDialog* InrDialog(CTaskInfo* task) {
    CTWork_MessageDialog* work = nullptr;
    return GetTaskWorkAs(task, &work) == S_OK ? work : nullptr;
}

STaskResult InrDialogMove(CTaskInfo* task) {
    CTWork_MessageDialog* work = InrDialog(task);
    if (!work) {
        ReportExitErrorHr(SRC_LOC, E_TASK_BAD_CAST);
        return TASK_ERROR;
    }
    const HRESULT hr = work->RunPhase(GetFrameInput().gameDelta);
    if (FAILED(hr)) {
        ReportExitErrorHr(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

int InrDialogProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* work = static_cast<CTWork_MessageDialog*>(user);
    if (!work || message != UIF_MSG_NOTIFY) return DefaultItemProc(item, message, parameter, user);
    const auto* notify = static_cast<const SUIFNotify*>(parameter);
    if (!notify || !notify->sender || notify->sender != work->m_Check.item) return 0;
    SDialogButton& check = work->m_Check;
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            check.state = 1;
            work->m_FocusedId = notify->sender->GetDesc().id;
            PlaySystemSe(0);
            return 0;
        case UIF_NOTIFY_PRESSED:
            check.state = 2;
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            check.state = 0;
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            check.state = 0;
            work->m_FocusedId = -1;
            return 0;
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            check.state = 1;
            if (notify->sender->GetDesc().id == 0 && work->m_pCheckFlag) {
                *work->m_pCheckFlag = *work->m_pCheckFlag ? 0 : 1;
                PlaySystemSe(1);
            }
            return 0;
        default:
            return 0;
    }
}

}  // namespace

// Dialog images.

HRESULT LoadDialogTextures() {
    if (g_Loaded) return S_OK;
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, kArchive, kImageName);
    for (DWORD i = 0; SUCCEEDED(hr) && i < DIALOG_IMAGE_COUNT; ++i) {
        hr = file.SeekTo(0, FILE_BEGIN);
        DWORD size[2] = {};
        if (SUCCEEDED(hr))
            hr = LoadVykImageToTexture(&g_Images[i], size, file.GetHandle(), i, true, 0, 0, 0, kImageName,
                                       nullptr, 0);
        if (SUCCEEDED(hr))
            hr = g_Graphics.CreateTexture(&g_pTextures[i], g_Images[i].GetSize(), 1, 0, false, nullptr);
        if (SUCCEEDED(hr)) hr = g_pTextures[i]->SetSource(&g_Images[i]);
    }
    if (FAILED(hr)) {
        ReleaseDialogTextures();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    g_Loaded = true;
    return S_OK;
}

HRESULT UploadDialogTextures() {
    if (!g_Loaded) return LogHr(E_DIALOG_NOT_LOADED, SRC_LOC, LOG_ERROR, u"error");
    for (CVTexture* texture : g_pTextures) {
        const HRESULT hr = texture->Upload(true);
        if (FAILED(hr)) {
            ReleaseDialogTextures();
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    return S_OK;
}

void ReleaseDialogTextures() {
    for (DWORD i = 0; i < DIALOG_IMAGE_COUNT; ++i) {
        if (g_pTextures[i]) g_Graphics.ReleaseTexture(g_pTextures[i]);
        g_pTextures[i] = nullptr;
        g_Images[i].Release();
    }
    g_Loaded = false;
}

CVTexture* const* GetDialogTextures() {
    return g_pTextures;
}

HRESULT InitDialogResources() {
    const HRESULT hr = LoadDialogTextures();
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    g_WindowFrames[0] = g_WindowFrames[1] = MakeDialogWindowFrameDesc(g_pTextures[0]);
    for (DWORD i = 0; i < DIALOG_CHECK_PICTURES; ++i)
        g_CheckPictures[i] = DialogCheckPicture(i);
    return S_OK;
}

const SPolyWindowDesc* GetDialogWindowFrames() {
    return g_WindowFrames;
}

const POINT* GetDialogCheckPictures() {
    return g_CheckPictures;
}

// Shared pieces.

void SDialogFade::Begin() {
    timer = 0;
    alpha = 0;
}

bool SDialogFade::Step(DWORD ms, DWORD duration, bool closing) {
    timer += ms;
    const bool done = timer >= duration || InrNoAnimation();
    if (done) timer = duration;
    const DWORD opened = timer * 255 / duration;
    alpha = static_cast<BYTE>(closing ? 255 - opened : opened);
    const double t = static_cast<double>(timer) / duration;
    scaleX = 1.0f;
    scaleY = static_cast<float>(std::sqrt(closing ? 1.0 - t : t) * 0.3 + 0.7);
    return done;
}

void SDialogFade::Full() {
    scaleX = scaleY = 1.0f;
    alpha = 255;
}

HRESULT InitDialogTextField(CTextField* field, CTextFieldCharTextureBuffer* buffer, GsUIF::CControl* control,
                            INT itemId) {
    HRESULT hr = field->Init(&g_Graphics, control, nullptr, itemId);
    if (SUCCEEDED(hr)) hr = buffer->Register(field);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT SDialogCheckImage::Set(CVTexture* source, INT offsetX, INT offsetY, INT boxWidth, INT boxHeight,
                               const POINT* positions) {
    const INT side = source ? static_cast<INT>(source->GetSize()) : 0;
    if (boxWidth <= 0 || boxHeight <= 0 || boxWidth > side || boxHeight > side)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    texture = source;
    x = offsetX;
    y = offsetY;
    width = boxWidth;
    height = boxHeight;
    for (DWORD i = 0; i < DIALOG_CHECK_PICTURES; ++i)
        pictures[i] = positions ? positions[i] : POINT{};
    return S_OK;
}

HRESULT SDialogCheckImage::Draw(const GsUIF::CItem* item, bool ticked, DWORD state, BYTE alpha) const {
    if (!texture || !item) return S_OK;
    const POINT& at = pictures[(ticked ? 4 : 0) + std::min<DWORD>(state, 3)];
    const RECT source{at.x + x, at.y + y, at.x + x + width, at.y + y + height};
    const HRESULT hr = DrawTexture(&g_Graphics, nullptr, item->GetAbsoluteX(), item->GetAbsoluteY(), texture,
                                   &source, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, alpha, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT DrawDialogWindow(CPolyWindow (&frames)[2], INT left, INT top, INT width, INT height,
                         const SDialogFade& fade) {
    const BYTE opacity[2] = {static_cast<BYTE>(fade.alpha * g_SystemInf.GetWindowOpacity() / 255),
                             fade.alpha};
    g_Graphics.SetDefaultFilter(0);
    HRESULT hr = S_OK;
    for (DWORD i = 0; SUCCEEDED(hr) && i < 2; ++i) {
        CPolyWindow& frame = frames[i];
        frame.SetSize(width, height);
        frame.SetPosition(left + width / 2, top + height / 2);
        frame.SetOffsetXY(static_cast<float>(width / 2), static_cast<float>(height / 2));
        frame.SetScaleXY(fade.scaleX, fade.scaleY);
        frame.SetOpacity(opacity[i]);
        hr = frame.Draw(&g_Graphics, nullptr);
    }
    g_Graphics.SetPointFilter(0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

STextFieldStyle DialogTextStyle(const WCHAR* text, COLORREF colour, COLORREF shadowColour, BYTE shadowAlpha,
                                DWORD placement) {
    STextFieldStyle style{};
    style.text = text;
    style.fontId = 0;
    style.size = 22;
    style.weight = 0;
    style.charStyle.colour = colour;
    style.charStyle.flags = g_SystemInf.IsTextDecoration() ? TEXT_CHAR_SHADOW : 0;
    style.charStyle.quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    style.charStyle.shadowX = style.charStyle.shadowY = 1;
    style.charStyle.shadowColour = shadowColour;
    style.charStyle.shadowAlpha = shadowAlpha;
    style.placement = placement;
    return style;
}

// The message dialog.

SIZE MessageDialogSize(INT textWidth, INT textHeight, bool checkBox, INT checkWidth, INT checkHeight) {
    const INT width =
        std::max((checkBox ? std::max(textWidth, checkWidth) : textWidth) + 80, DIALOG_MIN_WIDTH);
    const INT height = checkBox ? textHeight + checkHeight + 70 : textHeight + 80;
    return {width, height};
}

CTWork_MessageDialog::~CTWork_MessageDialog() {
    if (m_pRoot) g_UIControl.DeleteItem(m_pRoot);
    if (m_InputLevel) g_UIControl.PopInputLevel(nullptr);
}

HRESULT CTWork_MessageDialog::Setup(CTaskInfo* task, const WCHAR* text, BYTE* result, INT* checkFlag,
                                    WORD rootId) {
    if (!task || !text) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!(m_Flags & 0x4) || !(m_Flags & 0x8) || !m_pField)
        return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    m_pTask = task;
    m_pResult = result;
    if (!g_UIControl.PushInputLevel(nullptr)) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    m_InputLevel = true;

    const STextFieldStyle style = DialogTextStyle(text, m_TextColour, m_ShadowColour, m_ShadowAlpha,
                                                  m_Selector <= 1 ? 56 : 55 + m_Selector);
    RECT cells{};
    HRESULT hr = m_pField->SetCharSpacing(0);
    if (SUCCEEDED(hr)) hr = m_pField->SetLineSpacing(2);
    if (SUCCEEDED(hr)) hr = m_pField->SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = m_pField->SetText(&style);
    if (SUCCEEDED(hr)) hr = UpdateTextField(m_pField, true);
    if (SUCCEEDED(hr)) hr = GetTextFieldCellBounds(m_pField, &cells, false);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_TextWidth = std::max<INT>(0, cells.right - cells.left);
    m_TextHeight = std::max<INT>(0, cells.bottom - cells.top);
    hr = m_pField->SetSize(std::max(1, m_TextWidth), std::max(1, m_TextHeight));
    if (SUCCEEDED(hr)) hr = UpdateTextField(m_pField, true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");

    m_pCheckFlag = m_CheckImage.texture ? checkFlag : nullptr;
    if (m_pCheckFlag) *m_pCheckFlag = 0;
    const bool check = m_pCheckFlag != nullptr;
    const SIZE size =
        MessageDialogSize(m_TextWidth, m_TextHeight, check, m_CheckImage.width, m_CheckImage.height);
    m_Width = size.cx;
    m_Height = size.cy;
    m_OffsetX = m_Anchor == 1 ? -m_Width / 2 : (m_Anchor == 2 ? -m_Width : 0);
    m_OffsetY = -m_Height / 2;

    SUIFItemDesc desc{};
    desc.id = rootId;
    desc.width = 800;
    desc.height = 600;
    desc.linkUp = desc.linkDown = desc.linkLeft = desc.linkRight = kLinkNone;
    hr = g_UIControl.CreateItem(&m_pRoot, nullptr, u"Item", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_pRoot->SetUserData(this);
    m_pRoot->SetProcedure(InrDialogProc);
    m_pRoot->SetInputLevel(g_UIControl.GetInputLevel(0));
    m_pRoot->SetPosition(m_X + m_OffsetX, m_Y + m_OffsetY);
    desc = SUIFItemDesc{};
    desc.id = 0;
    desc.flags = check ? kCheckFlags : (kCheckFlags | UIF_ITEM_DISABLED);
    desc.x = (m_Width + 1) / 2 - m_CheckImage.width / 2;
    desc.y = m_TextHeight + 50;
    desc.width = m_CheckImage.width;
    desc.height = m_CheckImage.height;
    desc.linkUp = desc.linkDown = desc.linkLeft = desc.linkRight = kLinkNone;
    hr = g_UIControl.CreateItem(&m_Check.item, m_pRoot, u"Button", &desc, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_FocusedId = -1;
    m_Phase = 1;
    return S_OK;
}

void CTWork_MessageDialog::Close(bool byClick) {
    if (m_pResult) *m_pResult = byClick ? 1 : 0;
    if (m_pRoot) m_pRoot->Enable(false);
    m_Phase = 5;
}

HRESULT CTWork_MessageDialog::RunPhase(DWORD ms) {
    switch (m_Phase) {
        case 1:
            ShowTask(m_pTask);
            m_Fade.Begin();
            if (m_pRoot) m_pRoot->Enable(false);
            m_Phase = 2;
            return S_OK;
        case 2:
            if (m_Fade.Step(ms, MESSAGE_DIALOG_FADE_MS, false)) m_Phase = 3;
            return S_OK;
        case 3:
            m_Fade.Full();
            if (m_pRoot) m_pRoot->Enable(true);
            m_Phase = DIALOG_PHASE_WAIT;
            return S_OK;
        case DIALOG_PHASE_WAIT: {
            if (IsModalTaskRunning()) return S_OK;
            const STaskFrameInput& input = GetFrameInput();
            if ((!m_pCheckFlag && input.IsPressed(kCloseKeys)) || input.IsPressed(INPUT_CANCEL)) {
                Close(false);
                return S_OK;
            }
            if (m_FocusedId != -1) return S_OK;
            if (input.IsPressed(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) m_Flags |= kPointerBegun;
            if ((m_Flags & kPointerBegun) && !input.IsDown(INPUT_LEFT_CLICK | INPUT_RIGHT_CLICK)) {
                Close(true);
                return S_OK;
            }
            if (input.IsPressed(INPUT_DECIDE)) Close(false);
            return S_OK;
        }
        case 5:
            m_Fade.timer = 0;
            m_Phase = 6;
            return S_OK;
        case 6:
            if (m_Fade.Step(ms, MESSAGE_DIALOG_FADE_MS, true)) m_Phase = 7;
            return S_OK;
        case 7:
            if (m_InputLevel) g_UIControl.PopInputLevel(nullptr);
            m_InputLevel = false;
            EndTaskKeepSlot(m_pTask);
            m_Phase = 0;
            return S_OK;
        default:
            return S_OK;
    }
}

HRESULT CTWork_MessageDialog::Draw() {
    if (!(m_Flags & 0x4) || !(m_Flags & 0x8) || !m_pField) return E_TASK_NO_WORK;
    const INT left = m_X + m_OffsetX, top = m_Y + m_OffsetY;
    HRESULT hr = DrawDialogWindow(m_Frames, left, top, m_Width, m_Height, m_Fade);
    if (FAILED(hr)) return hr;
    const INT textX = m_Selector <= 1 ? left + (m_Width - m_TextWidth) / 2 : 0;
    hr = m_pField->SetPosition(textX, top + 40);
    if (SUCCEEDED(hr)) hr = DrawTextField(m_pField, m_TextAlpha * m_Fade.alpha / 255);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    if (m_pCheckFlag) return m_CheckImage.Draw(m_Check.item, *m_pCheckFlag != 0, m_Check.state, m_Fade.alpha);
    return S_OK;
}

HRESULT SetDefaultMessageDialogParam(SMessageDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    *param = SMessageDialogParam{};
    param->windowFrames = g_WindowFrames;
    param->buttonFrames = nullptr;
    param->checkTexture = g_pTextures[1];
    param->checkX = param->checkY = 0;
    param->checkWidth = DIALOG_CHECK_WIDTH;
    param->checkHeight = DIALOG_CHECK_HEIGHT;
    param->checkPictures = g_CheckPictures;
    return S_OK;
}

HRESULT CreateMessageDialog(CTaskInfo** slot, CTaskInfo* parent, const SMessageDialogParam* param) {
    if (!param) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    auto* work = AttachTaskWorkOf<CTWork_MessageDialog>(task);
    if (!work) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    task->SetMvPrio(static_cast<DWORD>(param->movePriority));
    task->SetDrPrio(static_cast<DWORD>(param->drawPriority));
    task->SetMoveFunc(InrDialogMove, nullptr);
    task->SetDrawFunc(DrawWindowTaskWork<CTWork_MessageDialog>, nullptr);
    if (!AddTaskToParent(parent, task, 0)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    HRESULT hr = S_OK;
    if (param->windowFrames) {
        for (DWORD i = 0; SUCCEEDED(hr) && i < 2; ++i)
            hr = work->m_Frames[i].Setup(&param->windowFrames[i]);
        if (SUCCEEDED(hr)) work->m_Flags |= 0x4;
    }
    if (SUCCEEDED(hr) && param->checkTexture) {
        hr = work->m_CheckImage.Set(param->checkTexture, param->checkX, param->checkY, param->checkWidth,
                                    param->checkHeight, param->checkPictures);
        work->m_Check.width = work->m_CheckImage.width;
    }
    if (SUCCEEDED(hr)) {
        work->m_X = param->x;
        work->m_Y = param->y;
        work->m_Anchor = param->anchor;
        work->m_Selector = param->selector < MESSAGE_DIALOG_SELECTORS ? param->selector : 0;
        if (param->field) {
            work->m_pField = param->field;
            work->m_Flags |= 0x8;
        }
        if (!(param->flags & MESSAGE_DIALOG_NO_SOUND)) PlaySystemSe(3);
        hr = work->Setup(task, param->text, param->result, param->checkFlag, param->rootId);
    }
    if (FAILED(hr)) {
        EndTaskKeepSlot(task);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

// The wrappers.

namespace {

SMessageDialogParam InrWrapperParam(CTextField* field, const std::u16string& text, DWORD selector,
                                    BYTE* result, DWORD flags, INT* checkFlag, DWORD drawPriority) {
    SMessageDialogParam param{};
    SetDefaultMessageDialogParam(&param);
    param.x = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferWidth / 2);
    param.y = static_cast<INT>(g_Graphics.m_PresentParams.BackBufferHeight / 2);
    param.anchor = 1;
    param.selector = selector;
    param.text = text.c_str();
    param.field = field;
    param.movePriority = 10;
    param.drawPriority = static_cast<INT>(drawPriority);
    param.rootId = MESSAGE_DIALOG_ROOT_ID;
    param.result = result;
    param.flags = flags;
    param.checkFlag = checkFlag;
    return param;
}

HRESULT InrMakeWrapperField(CTextFieldCharTextureBuffer* glyphs, CTextField* field) {
    HRESULT hr = glyphs->Create(&g_Graphics, 1, &kGlyphSide);
    if (SUCCEEDED(hr)) hr = InitDialogTextField(field, glyphs, &g_UIControl, MESSAGE_DIALOG_TEXT_ITEM_ID);
    return hr;
}

STaskResult InrEsWatch(CTaskInfo* task) {
    CTWork_MessageDialogEs* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) {
        ReportExitErrorHr(SRC_LOC, E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    if (IsTaskAlive(work->m_pDialog)) return TASK_DONE;
    DisableConfirmation(work->m_ConfirmId, work->m_CheckFlag != 0);
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

STaskResult InrEsFirstMove(CTaskInfo* task) {
    CTWork_MessageDialogEs* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = InrMakeWrapperField(&work->m_Glyphs, &work->m_Field);
    if (SUCCEEDED(hr)) {
        const SMessageDialogParam param = InrWrapperParam(
            &work->m_Field, work->m_Text, work->m_Selector, work->m_pResult, work->m_Flags,
            work->m_ConfirmId <= CONFIRM_LAST_ID ? &work->m_CheckFlag : nullptr, work->m_DrawPriority);
        hr = CreateMessageDialog(&work->m_pDialog, task, &param);
    }
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    task->SetMoveFunc(InrEsWatch, nullptr);
    return TASK_DONE;
}

STaskResult InrInterEnd(CTaskInfo* task) {
    EndTaskKeepSlot(task);
    return TASK_DONE;
}

STaskResult InrInterWatch(CTaskInfo* task) {
    CTWork_MessageDialogInter* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) {
        ReportExitErrorHr(SRC_LOC, E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    if (IsTaskAlive(work->m_pDialog)) return TASK_DONE;
    DisableConfirmation(work->m_ConfirmId, work->m_CheckFlag != 0);
    if (work->m_pResult) *work->m_pResult = work->m_Result;
    task->SetMoveFunc(InrInterEnd, nullptr);
    return TASK_DONE;
}

STaskResult InrInterSecondMove(CTaskInfo* task) {
    CTWork_MessageDialogInter* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = InrMakeWrapperField(&work->m_Glyphs, &work->m_Field);
    if (SUCCEEDED(hr)) {
        const SMessageDialogParam param =
            InrWrapperParam(&work->m_Field, work->m_Text, 0, &work->m_Result, 0,
                            work->m_ConfirmId <= CONFIRM_LAST_ID ? &work->m_CheckFlag : nullptr, 10);
        hr = CreateMessageDialog(&work->m_pDialog, task, &param);
    }
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    task->SetMoveFunc(StepToResumeFunc, InrInterWatch);
    return TASK_DONE;
}

STaskResult InrInterFirstMove(CTaskInfo* task) {
    CTWork_MessageDialogInter* work = nullptr;
    HRESULT hr = GetTaskWorkAs(task, &work);
    if (hr == S_OK) hr = work->m_Copy.Start(task);
    if (hr != S_OK) {
        ReportExitErrorHr(SRC_LOC, FAILED(hr) ? hr : E_TASK_NO_WORK);
        return TASK_ERROR;
    }
    task->SetMoveFunc(InrInterSecondMove, nullptr);
    return TASK_DONE;
}

}  // namespace

CTWork_MessageDialogEs::~CTWork_MessageDialogEs() {
    EndTask(m_pDialog);
}

CTWork_MessageDialogInter::~CTWork_MessageDialogInter() {
    EndTask(m_pDialog);
    m_Copy.Release();
}

HRESULT CreateMessageDialogEs(CTaskInfo** slot, CTaskInfo* parent, DWORD movePriority, DWORD drawPriority,
                              BYTE* result, const WCHAR* text, DWORD confirmId, DWORD selector, DWORD flags) {
    if (selector >= MESSAGE_DIALOG_SELECTORS) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    auto* work = AttachTaskWorkOf<CTWork_MessageDialogEs>(task);
    if (!work) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    task->SetMvPrio(movePriority);
    task->SetDrPrio(drawPriority);
    task->SetMoveFunc(InrEsFirstMove, nullptr);
    work->m_pResult = result;
    work->m_ConfirmId = confirmId;
    work->m_DrawPriority = drawPriority;
    work->m_Selector = selector;
    work->m_Flags = flags;
    work->m_Text = text ? text : u"";
    if (!AddTaskToParent(parent, task, 0)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    return S_OK;
}

HRESULT CreateMessageDialogInter(CTaskInfo** slot, BYTE* result, const WCHAR* text, DWORD confirmId) {
    if (GetPendingSceneRoot()) return LogHr(E_TASK_PENDING_ROOT, SRC_LOC, LOG_ERROR, u"error");
    if (!g_SystemInf.IsConfirm(confirmId)) return S_FALSE;
    CTaskInfo* task = CreateTask(SRC_LOC, slot, u"");
    if (!task) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    auto* work = AttachTaskWorkOf<CTWork_MessageDialogInter>(task);
    if (!work) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
    }
    task->SetMvPrio(0);
    task->SetDrPrio(0);
    task->SetMoveFunc(InrInterFirstMove, nullptr);
    task->SetDrawFunc(TaskDoneFunc, nullptr);
    work->m_ConfirmId = confirmId;
    work->m_pResult = result;
    work->m_Text = text ? text : u"";
    const HRESULT hr = work->m_Copy.Open();
    if (FAILED(hr)) {
        DestroyTask(task, __FILE__, __LINE__);
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    PushSceneTask(task);
    return S_OK;
}
