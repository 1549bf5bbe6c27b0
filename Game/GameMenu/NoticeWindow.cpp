/*
 * Keeps one picture as a system-memory image and a video texture, and draws both the window frame
 * and separate sprite rectangles from that texture. Load has to succeed first; Paste then changes
 * the image and uploads it again, so later draws show the new pixels. StepNoticeFade works out an
 * alpha that a caller can hand to DrawFrame and AddPicture. RunNoticeMove and RunNoticeDraw wrap a
 * notice's work for the task system and turn a failed HRESULT into the program's exit error.
 */
#include "Game/GameMenu/NoticeWindow.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/VykUtility.h"
#include "Common/ScenarioControl/ScriptInput.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Common/Utilitys/DataEntry.h"
#include "Lib/app/Log.h"

namespace GameMenu {

const WCHAR* const NOTICE_ARCHIVE = u"gd.arc";
const WCHAR* const NOTICE_IMAGE_FILE = u"GetNotify.vyk";

namespace {

constexpr DWORD kFrameSizing = POLY_SIZE_H_STRETCH | POLY_SIZE_V_STRETCH;

// Cuts the frame out of the texture as four corners, four edges and a centre. The margins and part
// origins must agree: columns start at 1, 1 + 46 = 47 and 47 + 18 = 65, rows at 1, 1 + 9 = 10 and
// 10 + 142 = 152. Changing one number means changing the others.
SPolyWindowDesc InrFrameDesc(CVTexture* texture) {
    SPolyWindowDesc desc{};
    const LONG margins[POLY_MARGIN_COUNT] = {46, 46, 9, 10, 18, 142};
    const POINT parts[POLY_PART_COUNT] = {{1, 1},  {65, 1},  {1, 152}, {65, 152}, {47, 1},
                                          {47, 152}, {1, 10}, {65, 10}, {47, 10}};
    for (DWORD i = 0; i < POLY_MARGIN_COUNT; ++i)
        desc.margins[i] = margins[i];
    for (DWORD i = 0; i < POLY_PART_COUNT; ++i)
        desc.parts[i] = {parts[i].x, parts[i].y, kFrameSizing};
    desc.minWidth = desc.minHeight = desc.maxWidth = desc.maxHeight = -1;
    desc.texture = texture;
    return desc;
}

}  // namespace

HRESULT CNoticeWindow::Load() {
    // A repeated Load drops the earlier texture here, before m_pVideo is overwritten.
    Release();
    CPartialFile file;
    HRESULT hr = OpenDataEntry(&file, NOTICE_ARCHIVE, NOTICE_IMAGE_FILE);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s in %s : hr=0x%08x", NOTICE_IMAGE_FILE, NOTICE_ARCHIVE, hr);
    DWORD size[2] = {};
    hr = LoadVykImageToTexture(&m_Image, size, file.GetHandle(), 0, true, 0, 0, 0, NOTICE_IMAGE_FILE, nullptr, 0);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s : hr=0x%08x", NOTICE_IMAGE_FILE, hr);
    // The texture is made from m_Image, which Paste writes to later, so the image has to stay
    // loaded as long as the texture is used.
    hr = g_Graphics.CreateTextureFrom(&m_pVideo, &m_Image, 1, false, NOTICE_IMAGE_FILE, true);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : %s texture : hr=0x%08x", NOTICE_IMAGE_FILE, hr);
    const SPolyWindowDesc desc = InrFrameDesc(m_pVideo);
    hr = m_Frame.Setup(&desc);
    if (SUCCEEDED(hr)) hr = m_Frame.SetPosition(NOTICE_FRAME_RECT.left, NOTICE_FRAME_RECT.top);
    // The rectangle gives 781 by 161 pixels.
    if (SUCCEEDED(hr))
        hr = m_Frame.SetSize(NOTICE_FRAME_RECT.right - NOTICE_FRAME_RECT.left,
                             NOTICE_FRAME_RECT.bottom - NOTICE_FRAME_RECT.top);
    if (SUCCEEDED(hr)) hr = m_Frame.SetOpacity(255);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : notice frame : hr=0x%08x", hr);
    return S_OK;
}

HRESULT CNoticeWindow::Paste(const WCHAR* fileName, const WCHAR* name, INT x, INT y) {
    if (!m_pVideo || !name) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error : notice picture to paste");
    HRESULT hr = LoadNamedEntryImage(&m_Image, NOTICE_ARCHIVE, fileName, name, x, y);
    // The decoding only reaches the system-memory image; without this upload the texture would go
    // on showing the old pixels.
    if (SUCCEEDED(hr)) hr = m_pVideo->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : notice picture \"%s\" : hr=0x%08x", name, hr);
    return S_OK;
}

HRESULT CNoticeWindow::DrawFrame(BYTE alpha) {
    if (!m_pVideo) return S_OK;
    HRESULT hr = m_Frame.SetOpacity(alpha);
    if (SUCCEEDED(hr)) hr = m_Frame.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : notice frame draw : hr=0x%08x", hr);
    return S_OK;
}

// Draws at the source's own size, unscaled: NOTICE_TITLE_SOURCE gives 330 by 40 pixels.
HRESULT CNoticeWindow::AddPicture(CGsSprite* sprite, POINT at, const RECT& source, WORD alpha) {
    sprite->SetTexture(m_pVideo);
    HRESULT hr = sprite->SetBlendMode(0);
    if (SUCCEEDED(hr))
        hr = sprite->AddRect(at.x, at.y, source.right - source.left, source.bottom - source.top, &source, 0xFFFFFF,
                             alpha);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : notice picture : hr=0x%08x", hr);
    return S_OK;
}

void CNoticeWindow::Release() {
    if (m_pVideo) g_Graphics.ReleaseTexture(m_pVideo);
    // The null makes a second Release harmless to the texture and tells Paste and DrawFrame that
    // nothing is loaded.
    m_pVideo = nullptr;
    m_Image.Release();
}

bool StepNoticeFade(DWORD* timer, DWORD* alpha, DWORD frameTime, bool fadeIn) {
    *timer += frameTime;
    // The clamp keeps a long frame from overshooting the end value. With the timer at 65, t is 0.5
    // and the alpha is about half of 255.
    const float t = static_cast<float>(std::min(*timer, NOTICE_FADE_MS)) / NOTICE_FADE_MS;
    *alpha = static_cast<DWORD>(fadeIn ? LerpWord(0, 255, t) : LerpWord(255, 0, t));
    // After a finished fade the timer stays at 130, so the caller must set it to 0 before the next
    // one.
    if (*timer < NOTICE_FADE_MS && !IsInterruptInput()) return false;
    *timer = NOTICE_FADE_MS;
    *alpha = fadeIn ? 255 : 0;
    return true;
}

STaskResult RunNoticeMove(const std::function<HRESULT(DWORD)>& move) {
    const HRESULT hr = move(GetFrameInput().gameDelta);
    if (SUCCEEDED(hr)) return TASK_DONE;
    ReportExitErrorHr(SRC_LOC, hr);
    return TASK_ERROR;
}

STaskResult RunNoticeDraw(const std::function<HRESULT()>& draw) {
    g_Graphics.ApplyDefaultStates();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.ResetViewport();
    // No scene was opened, so EndScene must not be called; the task lives on and tries again next
    // frame.
    if (FAILED(g_Graphics.BeginScene())) return TASK_DONE;
    const HRESULT hr = draw();
    // The scene is closed before the result is looked at, so a failed draw doesn't leave it open.
    g_Graphics.EndScene();
    if (SUCCEEDED(hr)) return TASK_DONE;
    ReportExitErrorHr(SRC_LOC, hr);
    return TASK_ERROR;
}

}  // namespace GameMenu
