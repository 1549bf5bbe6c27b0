/*
 * Runs one message window: skinned frames for message, name and face, the message and name texts,
 * and the face picture. Setup builds the textures and texts and leaves everything transparent;
 * SetSkin then gives the renderers their layers, and Relayout places frames and texts from the
 * stored position and size. SetText splits the incoming records between name and message. Once a
 * frame Move steps the running motion and then the texts, and Draw paints what m_Flags asks for.
 * The style callbacks at the top read the current skin through the work, so a text can be styled
 * once a skin is set.
 */
#include "Common/WindowControl/AdvWindowWork.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Common/DirectGraphics/SharedScreenTexture.h"
#include "Common/SaveControl/LocalSave.h"
#include "Common/SaveControl/LocalSceneParam.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TextControl/AdvTextInfoPack.h"
#include "Common/UserInterface/GsUIFControl.h"
#include "Common/DirectGraphics/VykUtility.h"

namespace AdvWindow {

namespace {

constexpr HRESULT E_NO_PACK = MakeHr(0x8007000D);
constexpr DWORD kDecorationFlags = 0x30000;

// Null until SetSkin has stored a skin, so each caller has to test the result before it reads the
// text settings.
const CWindowSkinInfo* InrInfo(const CTWork_AdvWindow* work, bool name) {
    if (name) return work->m_Skin.name ? work->m_Skin.name->info : nullptr;
    return work->m_Skin.message ? work->m_Skin.message->info : nullptr;
}

// The base style takes font and size from the skin alone. The message's font override and scene
// scale go into the character style instead, so the two can differ for the same text.
void InrBaseStyle(const SSkinTextInfo& text, SAdvTextBaseStyle* base) {
    base->fontId = static_cast<DWORD>(text.fontFace);
    base->size = static_cast<WORD>(text.textFontSize);
    base->charSpacing = text.charSpace;
    base->lineSpacing = text.lineSpace;
    base->colour = 0xFFFFFF;
    base->subColour = 0;
}

// Setup registers this with the message text and passes the work as user. It needs both the text
// pack, for the font override, and a skin; without either it fails and leaves both styles
// unwritten.
HRESULT MessageStyle(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars, void* user) {
    auto* work = static_cast<CTWork_AdvWindow*>(user);
    if (!base || !chars || !work) return E_INVALIDARG;
    if (!work->m_pPack) return E_NO_PACK;
    const CWindowSkinInfo* info = InrInfo(work, false);
    if (!info) return E_TASK_NO_WORK;
    const SSkinTextInfo& text = info->TextInfo();
    InrBaseStyle(text, base);
    const CLocalSceneParam* scene = g_CurrentSceneParam;
    // An override of -1 means the pack has none, and the skin's font is used.
    const INT font = work->m_pPack->GetFontOverride();
    chars->fontId = font != -1 ? static_cast<DWORD>(font) : static_cast<DWORD>(text.fontFace);
    // The scene's font scale is a percentage. The product is taken before the division, so whole
    // numbers lose little: size 24 at 150 gives 36, and 25 at 90 gives 22. Without a scene the
    // scale is 100 and the size stays as it is.
    chars->size =
        static_cast<WORD>(text.textFontSize * static_cast<LONG>(scene ? scene->GetFontScale() : 100) / 100);
    chars->weight = static_cast<WORD>(text.textFontWeight);
    chars->rubySize = static_cast<WORD>(text.rubyFontSize);
    chars->rubyWeight = static_cast<WORD>(text.rubyFontWeight);
    chars->charSpacing = text.charSpace;
    chars->lineSpacing = text.lineSpace;
    chars->lineHeight = text.lineHeight;
    chars->alignment = static_cast<DWORD>(text.charAline);
    // Colours belong to the scene, not to the skin. Without a scene the text is white with a sub
    // colour of 0.
    chars->colour = scene ? scene->GetFontColor() : 0xFFFFFF;
    chars->subColour = scene ? scene->GetFontSubColor() : 0;
    chars->quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    chars->decoration = g_SystemInf.IsTextDecoration() ? 1 : 0;
    return S_OK;
}

// The name needs no text pack and ignores the scene's font scale and colours: it looks the same in
// every scene that uses the skin.
HRESULT NameStyle(SAdvTextBaseStyle* base, SAdvTextCharStyle* chars, void* user) {
    auto* work = static_cast<CTWork_AdvWindow*>(user);
    if (!base || !chars || !work) return E_INVALIDARG;
    const CWindowSkinInfo* info = InrInfo(work, true);
    if (!info) return E_TASK_NO_WORK;
    const SSkinTextInfo& text = info->TextInfo();
    InrBaseStyle(text, base);
    *chars = SAdvTextCharStyle{};
    // The record was cleared just above because ruby sizes and line height are not set here; they
    // stay at their defaults instead of keeping what the caller had in them.
    chars->fontId = static_cast<DWORD>(text.fontFace);
    chars->size = static_cast<WORD>(text.textFontSize);
    chars->weight = static_cast<WORD>(text.textFontWeight);
    chars->charSpacing = text.charSpace;
    chars->lineSpacing = text.lineSpace;
    chars->alignment = static_cast<DWORD>(text.charAline);
    chars->colour = 0xFFFFFF;
    chars->subColour = 0;
    chars->quality = static_cast<BYTE>(g_SystemInf.GetTextQuality());
    chars->decoration = g_SystemInf.IsTextDecoration() ? 1 : 0;
    return S_OK;
}

// Turns the character style of either text into what the glyph drawing takes. Shadow and edge
// share the sub colour, so one scene setting recolours both.
HRESULT CharStyle(STextCharStyle* out, const SAdvTextBaseStyle* base, const SAdvTextCharStyle* chars, void*) {
    if (!out || !base || !chars) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    out->colour = chars->colour;
    out->quality = chars->quality;
    // The bits are added to the flags already in the record, and without decoration those flags
    // stay untouched.
    if (chars->decoration) out->flags |= kDecorationFlags;
    out->shadowX = out->shadowY = 2;
    out->shadowColour = chars->subColour;
    out->shadowAlpha = 200;
    out->edgeX = out->edgeY = 1;
    out->edgeColour = chars->subColour;
    out->edgeAlpha = 256;
    // The cell height follows the font size, after any scene scale, and not the height of the
    // single glyph.
    out->fixedCellHeight = static_cast<SHORT>(chars->size);
    return S_OK;
}

// With the option for character colours off, the answer is the unresolved marker instead of a
// colour. The category is looked up only when the option is on.
DWORD SpeakerColour(DWORD category, void*) {
    if (!g_SystemInf.IsCharacterTextColor()) return TEXT_COLOUR_UNRESOLVED;
    return g_SystemInf.GetCharacterTextColor(category, false);
}

// The record after the first of a list laid end to end.
const BYTE* NextRecord(const BYTE* record) {
    // A record is a DWORD length followed by that many bytes, so a length of 10 puts the next
    // record 14 bytes on. The length is copied out because a record may start at an address not
    // aligned for a DWORD. The caller must know that a whole record is there.
    DWORD length = 0;
    std::memcpy(&length, record, sizeof length);
    return record + sizeof length + length;
}

}  // namespace

// Can be called again on a work in use, since it releases the old contents first. Each step runs
// only while the ones before it succeeded, and a failure at any step releases what was built. The
// task is stored last, so the release after a failure has no task to hide.
HRESULT CTWork_AdvWindow::Setup(CTaskInfo* task, const SAdvWindowCreateParams& params) {
    ReleaseAll();
    HRESULT hr = m_SkinTextures.Create(&g_Graphics, params.skinTextureCount, params.skinTextureSizes);
    // A face texture size of 0 makes a window without a face picture. m_pFace then stays null,
    // which LoadFaceTexture and Draw test for.
    if (SUCCEEDED(hr) && params.faceTextureSize) {
        hr = m_FaceSource.CreateSystemMemory(&g_Graphics, params.faceTextureSize, 0);
        if (SUCCEEDED(hr))
            hr = g_Graphics.CreateTexture(&m_pFace, params.faceTextureSize, 1, 0, false, nullptr);
        // The face has two halves: LoadFaceTexture writes the image into the system memory source,
        // and the upload brings it from there to the texture that Draw uses.
        if (SUCCEEDED(hr)) hr = m_pFace->SetSource(&m_FaceSource);
    }
    // The control is optional. Without one no item is made, and both texts are set up with a null
    // control and item.
    if (SUCCEEDED(hr) && params.control) {
        m_pControl = params.control;
        GsUIF::SUIFItemDesc desc{};
        desc.id = params.itemId;
        desc.width = 800;
        desc.height = 600;
        desc.linkUp = desc.linkLeft = GsUIF::UIF_LINK_PREVIOUS;
        desc.linkDown = desc.linkRight = GsUIF::UIF_LINK_NEXT;
        hr = m_pControl->CreateItem(&m_pItem, params.parentItem, u"Item", &desc, nullptr);
        if (SUCCEEDED(hr)) {
            m_pItem->SetUserData(this);
            m_pItem->SetInputLevel(0);
        }
    }
    if (SUCCEEDED(hr)) {
        // One pair of glyph textures serves both texts, so it has to exist before either text is
        // set up and must outlive both.
        const UINT sides[2] = {ADV_WINDOW_GLYPH_TEXTURE, ADV_WINDOW_GLYPH_TEXTURE};
        hr = m_Glyphs.Create(&g_Graphics, 2, sides);
    }
    if (SUCCEEDED(hr))
        hr = m_Message.Setup(params.messageLines, params.textOption, params.control, m_pItem,
                             ADV_MESSAGE_LINK_ID, &m_Glyphs, MessageStyle, CharStyle, SpeakerColour, this);
    if (SUCCEEDED(hr))
        hr = m_Name.Setup(1, params.textOption, params.control, m_pItem, ADV_NAME_LINK_ID, &m_Glyphs,
                          NameStyle, CharStyle, SpeakerColour, this);
    // A provisional field size. Once a skin is set, Relayout narrows both fields to the skin's
    // text areas.
    if (SUCCEEDED(hr)) hr = m_Message.GetField().SetSize(800, 600);
    if (SUCCEEDED(hr)) hr = m_Name.GetField().SetSize(800, 600);
    if (FAILED(hr)) {
        ReleaseAll();
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    }
    m_pTask = task;
    m_pPack = params.pack;
    m_Flags |= ADV_WINDOW_IN_USE | ADV_WINDOW_NAME;
    // The window starts invisible and its links dead, in step with ADV_WINDOW_SHOWN, which is not
    // set here. ShowNow or a fade in makes it visible.
    for (CWindowRender* render : {&m_MessageRender, &m_NameRender, &m_FaceRender})
        render->SetOpacity(0);
    for (CAdvText* text : {&m_Name, &m_Message}) {
        text->SetOpacity(0);
        text->SetItemEnabled(false);
    }
    return S_OK;
}

// Users go before what they use: the motion points at the renderers and texts, the texts hang on
// the item and the glyph textures, the layers use the skin textures, and the face texture reads
// from its source. The motion is dropped without being finished, so no opacity changes on the way
// out. The pointers are nulled, so a second call finds nothing left to delete.
void CTWork_AdvWindow::ReleaseAll() {
    m_pMotion.reset();
    m_Message.Release();
    m_Name.Release();
    if (m_pControl && m_pItem) m_pControl->DeleteItem(m_pItem);
    m_pItem = nullptr;
    m_pControl = nullptr;
    for (CWindowRender* render : {&m_MessageRender, &m_NameRender, &m_FaceRender})
        render->ClearLayers();
    m_SkinTextures.Release();
    m_SkinNumber = -1;
    m_Skin = SAdvWindowSkinSet{};
    if (m_pTask) HideTask(m_pTask);
    m_Glyphs.ReleaseTextures();
    if (m_pFace) g_Graphics.ReleaseTexture(m_pFace);
    m_pFace = nullptr;
    m_FaceSource.Release();
    m_pTask = nullptr;
}

// All six parts of the set are required, and Setup must have made the skin textures. The images
// are bound and uploaded before the renderers build their layers on them. This does not place the
// window: the new skin's margins and anchors take effect at the next Relayout, which SetPosition,
// SetSize, ShowNow and a fade run.
HRESULT CTWork_AdvWindow::SetSkin(INT number, const SAdvWindowSkinSet& set) {
    if (!set.message || !set.name || !set.face || !set.icons || !set.hiddenIcons || !set.images)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    if (m_SkinTextures.GetCount() == 0) return LogHr(E_TASK_NO_WORK, SRC_LOC, LOG_ERROR, u"error");
    HRESULT hr = m_SkinTextures.Bind(set.images);
    if (SUCCEEDED(hr)) hr = m_SkinTextures.Upload(true);
    const std::pair<CWindowRender*, const CWindowSkinInfo*> windows[] = {
        {&m_MessageRender, set.message->info},
        {&m_NameRender, set.name->info},
        {&m_FaceRender, set.face->info}};
    for (const auto& [render, info] : windows) {
        if (SUCCEEDED(hr)) hr = render->Setup(info, &m_SkinTextures);
        if (SUCCEEDED(hr)) hr = render->Layout();
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // The face window keeps one size: the skin's.
    SIZE faceSize{};
    if (SUCCEEDED(set.face->info->GetDefaultSize(&faceSize))) m_FaceRender.SetSize(&faceSize);
    // Stored only after every step succeeded, so after a failure m_Skin still names the previous
    // set.
    m_SkinNumber = number;
    m_Skin = set;
    return S_OK;
}

// Without a skin this succeeds and does nothing. Position and size can therefore be set first;
// they wait in the members until a call that finds a skin.
HRESULT CTWork_AdvWindow::Relayout() {
    const CWindowSkinInfo* message = InrInfo(this, false);
    if (!message || !m_Skin.name || !m_Skin.face) return S_OK;
    const POINT position{m_X, m_Y};
    const SIZE size{m_Width, m_Height};
    HRESULT hr = m_MessageRender.SetPosition(&position);
    if (SUCCEEDED(hr)) hr = m_MessageRender.SetSize(&size);
    // The margins are used as left, top, right, bottom: the first two shift the text's origin, and
    // the last two shrink its area from the far sides.
    const SSkinTextInfo& text = message->TextInfo();
    m_Message.SetPosition(m_X + text.areaMargin[0], m_Y + text.areaMargin[1]);
    // The message wraps inside the skin's text area; the size changes only with the window, since
    // a new size lays out again the text being typed.
    if (SUCCEEDED(hr) && m_Width > 0 && m_Height > 0) {
        // A window 800 wide with margins of 40 and 60 leaves 700 for the text. Margins wider than
        // the window would give 0 or less, so the area is held to at least 1.
        const INT areaWidth = std::max(1, m_Width - text.areaMargin[0] - text.areaMargin[2]);
        const INT areaHeight = std::max(1, m_Height - text.areaMargin[1] - text.areaMargin[3]);
        CTextField& field = m_Message.GetField();
        if (field.GetWidth() != areaWidth || field.GetHeight() != areaHeight)
            hr = field.SetSize(areaWidth, areaHeight);
    }

    const SNameWindowSkin& name = *m_Skin.name;
    // The name window hangs on the message window: its anchors are resolved between the window's
    // left and right edges and between its top and bottom. At x 100 with width 600 the range runs
    // from 100 to 700.
    const POINT namePosition{CalcAnchoredPos(m_X, m_X + m_Width, name.positionX),
                             CalcAnchoredPos(m_Y, m_Y + m_Height, name.positionY)};
    const SSkinTextInfo& nameText = name.info->TextInfo();
    if (SUCCEEDED(hr)) hr = m_NameRender.SetPosition(&namePosition);
    m_Name.SetPosition(namePosition.x + nameText.areaMargin[0], namePosition.y + nameText.areaMargin[1]);
    // The field gets the greatest width the skin allows for a name, less the margins, and not the
    // width of the current name.
    if (SUCCEEDED(hr))
        hr = m_Name.GetField().SetSize(name.widthMax - nameText.areaMargin[0] - nameText.areaMargin[2],
                                       name.height - nameText.areaMargin[1] - nameText.areaMargin[3]);
    if (SUCCEEDED(hr)) hr = m_NameRender.SetSize(&size);

    // The face follows the message window by the same rule, but gets a position only; its size was
    // fixed when the skin was set.
    const POINT facePosition{CalcAnchoredPos(m_X, m_X + m_Width, m_Skin.face->positionX),
                             CalcAnchoredPos(m_Y, m_Y + m_Height, m_Skin.face->positionY)};
    if (SUCCEEDED(hr)) hr = m_FaceRender.SetPosition(&facePosition);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

HRESULT CTWork_AdvWindow::SetPosition(const POINT& position) {
    m_X = position.x;
    m_Y = position.y;
    return Relayout();
}

// Zero is a valid size and is kept. Relayout then leaves the message field's size alone until both
// sides are above 0. The default size needs a skin, and without one the call fails with the old
// size still in place.
HRESULT CTWork_AdvWindow::SetSize(const SIZE* size) {
    if (size && size->cx >= 0 && size->cy >= 0) {
        m_Width = size->cx;
        m_Height = size->cy;
    } else {
        const CWindowSkinInfo* message = InrInfo(this, false);
        if (!message) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error");
        SIZE defaultSize{};
        message->GetDefaultSize(&defaultSize);
        m_Width = defaultSize.cx;
        m_Height = defaultSize.cy;
    }
    return Relayout();
}

// With a name, the first record is the speaker and the rest are the message; startRecord and
// startOffset are passed for the message records alone. Name and message get the same colour
// table, while font, ruby, link and indent tables go only to the message.
HRESULT CTWork_AdvWindow::SetText(INT messageNumber, WORD startRecord, DWORD startOffset, bool hasName,
                                  DWORD count, const BYTE* records, const CTextFontInfoBuffer* font,
                                  const CTextRubyInfoBuffer* ruby, const CTextHyperlinkInfoBuffer* hyperlink,
                                  const CTextIndentInfoBuffer* indent,
                                  const CTextCharDefColorInfoBuffer* colour, BYTE typingMode) {
    // The old page stays on screen until the next text arrives. The flag is dropped with the wipe,
    // so further texts for the same page do not clear it again.
    if (m_Flags & ADV_WINDOW_NEW_PAGE) {
        m_Name.Clear();
        m_Message.Clear();
        m_Flags &= ~(ADV_WINDOW_NEW_PAGE | ADV_WINDOW_NAME);
    }
    HRESULT hr = S_OK;
    if (hasName && count > 0 && records) {
        m_Flags |= ADV_WINDOW_NAME;
        m_Name.Clear();
        m_Name.SetCharStyleFlags(1);
        // The name gets a speed of 0, while the message gets the typing speed worked out below.
        hr = m_Name.StartText(static_cast<DWORD>(-1), 1, records, 0, 0, 0, nullptr, nullptr, nullptr, nullptr,
                              colour);
        if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        records = NextRecord(records);
        --count;
    } else {
        // Without a speaker the name window is not drawn, even if the name text still holds an
        // earlier name.
        m_Flags &= ~ADV_WINDOW_NAME;
    }
    m_Flags |= ADV_WINDOW_IN_USE;
    hr = m_Message.SetTypingMode(typingMode);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // A lone name record, a count of 1 with hasName, ends here: the name has changed, the typing
    // mode is set and the message text is as it was.
    if (count == 0) return S_OK;
    m_Message.SetCharStyleFlags(0);
    const CWindowSkinInfo* message = InrInfo(this, false);
    // A skin feed time of 0 or more wins over the player's setting. A negative one, or no skin,
    // falls back to the system text speed, so 0 is a real speed and not a missing one.
    const SHORT feed = message ? message->TextInfo().charFeedTime : -1;
    const DWORD speed = feed >= 0 ? static_cast<DWORD>(feed) : g_SystemInf.GetTextSpeed();
    // The text logs its own refusals, once.
    return m_Message.StartText(static_cast<DWORD>(messageNumber), count, records, startRecord, startOffset,
                               speed, font, ruby, hyperlink, indent, colour);
}

// Sets the wish on both texts, but refreshes only a text whose applied style differs, so repeating
// the same value costs no new styling.
HRESULT CTWork_AdvWindow::SetPlainTextStyle(bool plain) {
    for (CAdvText* text : {&m_Name, &m_Message}) {
        text->SetPlainStyle(plain);
        if (text->IsPlainStyleApplied() != plain) {
            const HRESULT hr = text->RefreshStyle(false);
            if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
        }
    }
    return S_OK;
}

// The motion is ended first, since a fade left running would overwrite the full opacity at the
// next Move. A failed Relayout is returned, but the window is shown all the same.
HRESULT CTWork_AdvWindow::ShowNow() {
    StopMotion();
    for (CWindowRender* render : {&m_MessageRender, &m_NameRender, &m_FaceRender})
        render->SetOpacity(255);
    m_Name.SetOpacity(255);
    m_Message.SetOpacity(255);
    const HRESULT hr = Relayout();
    m_Name.SetItemEnabled(true);
    m_Message.SetItemEnabled(true);
    m_Flags |= ADV_WINDOW_SHOWN;
    if (IsTaskAlive(m_pTask)) m_pTask->Show();
    return hr;
}

// Leaves the task itself as it is. With ADV_WINDOW_SHOWN gone and no motion left, GetOpacity gives
// 0, and Draw skips the screen copy.
void CTWork_AdvWindow::HideNow() {
    StopMotion();
    for (CWindowRender* render : {&m_MessageRender, &m_NameRender, &m_FaceRender})
        render->SetOpacity(0);
    m_Name.SetOpacity(0);
    m_Message.SetOpacity(0);
    m_Name.SetItemEnabled(false);
    m_Message.SetItemEnabled(false);
    m_Flags &= ~ADV_WINDOW_SHOWN;
}

void CTWork_AdvWindow::StopMotion() {
    if (!m_pMotion) return;
    // Finishing before deleting brings all five targets to their end opacity. Deleting alone would
    // leave them half transparent, with nothing to move them on.
    if (!m_pMotion->IsFinished()) m_pMotion->Finish();
    m_pMotion.reset();
}

// Ends the running motion first, so two motions never drive the same targets.
HRESULT CTWork_AdvWindow::StartMotion(DWORD kind, DWORD duration) {
    if (kind > ADV_MOTION_SLIDE_OUT) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    StopMotion();
    const bool in = kind == ADV_MOTION_FADE_IN || kind == ADV_MOTION_SLIDE_IN;
    // The flag tells where the motion is heading and changes at its start. While a fade runs,
    // GetOpacity reads the fade and not this flag.
    m_Flags = in ? (m_Flags | ADV_WINDOW_SHOWN) : (m_Flags & ~ADV_WINDOW_SHOWN);
    if (kind == ADV_MOTION_SLIDE_IN || kind == ADV_MOTION_SLIDE_OUT) {
        m_MotionPhase = in ? ADV_PHASE_SHOWING : ADV_PHASE_HIDING;
        return E_NOTIMPL;
    }
    auto fade = std::unique_ptr<CAdvWindowMotion_Fade>(new (std::nothrow) CAdvWindowMotion_Fade);
    if (!fade) return LogHr(E_OUTOFMEMORY, SRC_LOC, LOG_ERROR, u"error");
    const SAdvWindowFadeStart start{static_cast<BYTE>(in ? 1 : 0),
                                    duration,
                                    &m_FaceRender,
                                    &m_NameRender,
                                    &m_MessageRender,
                                    &m_Name,
                                    &m_Message};
    const HRESULT hr = fade->Start(&start);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    // Only a fade that has started is stored. GetOpacity relies on this: a fade not yet started
    // holds -1, which would turn into a huge unsigned value there.
    m_pMotion = std::move(fade);
    // Fades in both directions wait in this phase, since Move treats showing and hiding alike.
    m_MotionPhase = ADV_PHASE_SHOWING;
    // A window hidden with its task (a restored text) comes back with the fade.
    if (in && IsTaskAlive(m_pTask) && !(m_pTask->GetStateFlags() & TASK_SHOWN)) m_pTask->Show();
    return Relayout();
}

// The first call after StartMotion only advances the phase, and its elapsed time is not counted,
// so the start opacity lasts one frame. With a duration of 256 ms and frames of 16 ms, the first
// call leaves a fade in at 0 and the second brings it to 16.
HRESULT CTWork_AdvWindow::Move(DWORD elapsed) {
    switch (m_MotionPhase) {
        case ADV_PHASE_SHOWING:
        case ADV_PHASE_HIDING:
            m_MotionPhase = ADV_PHASE_MOTION;
            break;
        case ADV_PHASE_MOTION:
            if (m_pMotion) {
                const HRESULT hr = m_pMotion->Update(elapsed);
                if (FAILED(hr))
                    return LogHr(hr, SRC_LOC, LOG_ERROR, u"message window: its show or hide motion failed");
                // Leaves the switch, not the method: the texts below go on typing while the window
                // fades.
                if (!m_pMotion->IsFinished()) break;
                m_pMotion.reset();
            }
            // Also reached when StopMotion has already deleted the motion, so the phase returns to
            // idle by itself.
            m_MotionPhase = ADV_PHASE_IDLE;
            break;
        default:
            break;
    }
    HRESULT hr = m_Message.Update(elapsed);
    if (SUCCEEDED(hr)) hr = m_Name.Update(elapsed);
    if (FAILED(hr))
        return LogHr(hr, SRC_LOC, LOG_ERROR, u"message window: its message or name text could not advance");
    return S_OK;
}

// With no face chosen or no face texture there is nothing to load, which counts as success. The
// image size is kept because the image may fill only part of the texture; Draw uses it as the
// source rectangle.
HRESULT CTWork_AdvWindow::LoadFaceTexture() {
    if (m_FaceId == 0 || !m_pFace) return S_OK;
    DWORD size[2] = {};
    HRESULT hr = LoadFaceImage(&m_FaceSource, m_FaceId, false, size);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    m_FaceWidth = static_cast<LONG>(size[0]);
    m_FaceHeight = static_cast<LONG>(size[1]);
    hr = m_pFace->Upload(true);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

DWORD CTWork_AdvWindow::GetOpacity() const {
    // A fade counts up to 256, one more than the range promised here, so its end is cut to 255.
    // Without a fade the window is either fully there or not at all.
    if (const auto* fade = dynamic_cast<const CAdvWindowMotion_Fade*>(m_pMotion.get()))
        return fade->GetOpacity() > 255 ? 255 : static_cast<DWORD>(fade->GetOpacity());
    return (m_Flags & ADV_WINDOW_SHOWN) ? 255 : 0;
}

HRESULT CTWork_AdvWindow::Draw() {
    HRESULT hr = S_OK;
    // The screen under the window at half size, for a skin layer that would read it. Without the
    // shared texture, or before the device has made it again after a reset, there is nothing to copy;
    // a window faded out draws no layer that could read it, and spares the frame the copy.
    if (g_SharedScreenTexture && GetOpacity() != 0) {
        hr = CaptureScreenHalf(g_SharedScreenTexture, nullptr);
        if (hr == E_PENDING) hr = S_OK;
    }
    // Frame before text in each pair, and message before name before face, so later parts lie on
    // top where they overlap. The first failure stops the rest of the drawing.
    if (SUCCEEDED(hr) && (m_Flags & ADV_WINDOW_IN_USE)) {
        hr = m_MessageRender.Draw(&g_Graphics, nullptr);
        if (SUCCEEDED(hr)) hr = m_Message.Draw();
    }
    if (SUCCEEDED(hr) && (m_Flags & ADV_WINDOW_NAME)) {
        hr = m_NameRender.Draw(&g_Graphics, nullptr);
        if (SUCCEEDED(hr)) hr = m_Name.Draw();
    }
    if (SUCCEEDED(hr) && (m_Flags & ADV_WINDOW_FACE) && m_Skin.face) {
        hr = m_FaceRender.Draw(&g_Graphics, nullptr);
        // The width stays 0 until an image has been loaded, so an empty face texture is not drawn.
        if (SUCCEEDED(hr) && m_pFace && m_FaceWidth > 0) {
            const POINT at{CalcAnchoredPos(m_X, m_X + m_Width, m_Skin.face->positionX),
                           CalcAnchoredPos(m_Y, m_Y + m_Height, m_Skin.face->positionY)};
            const RECT source{0, 0, m_FaceWidth, m_FaceHeight};
            // Two anchors meet here: a point on the window, and a point within the picture that is
            // laid on it. With the first at x 500 and the second 100 into a picture 200 wide, the
            // picture starts at 400. It belongs to no renderer, so the window's opacity is passed
            // in by hand to make it fade along.
            hr = DrawTexture(&g_Graphics, nullptr, at.x - CalcAnchoredPos(0, m_FaceWidth, m_Skin.face->faceX),
                             at.y - CalcAnchoredPos(0, m_FaceHeight, m_Skin.face->faceY), m_pFace, &source,
                             0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0xFFFFFF, static_cast<WORD>(GetOpacity()), 0);
        }
    }
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error");
    return S_OK;
}

}  // namespace AdvWindow
