/*
 * Runs and draws the sliding warning banners, with one table row per kind giving sound, path, edge
 * and plate. Opening stores the kind, starts the tweens and installs the plain step callback;
 * closing starts the fades and swaps in a callback that ends the task when the motion has stopped.
 * Both callbacks share the same Step, whose result only the closing one uses. The draw callback
 * reads the current tween and ramp values and changes no banner state.
 */
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"

#include "Common/SoundControl/SoundBank.h"
#include "Game/battlepart/battlecommon/BattleQuadDraw.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

// One row of the table: the slide runs from fromX to toX, and leftEdge chooses the side and colour
// of the glow band.
struct SWarningKind {
    ESystemSe sound;
    INT fromX, toX;
    bool leftEdge;
    LONG plateX, plateY;  // in Btl_Base.png
};
// The kind is the index, so the row order must match the kind constants. The plates from the right
// stop at 604, where 604 + 196 meets the edge at 800; the one from the left starts at -196, just
// out of view.
constexpr SWarningKind kKinds[BATTLE_WARNING_KINDS] = {
    {SYSTEM_SE_PLACED, -BATTLE_WARNING_WIDTH, 0, true, 805, 0},
    {SYSTEM_SE_POPUP, 800, 604, false, 805, 44},
    {SYSTEM_SE_POPUP, 800, 604, false, 805, 88},
    {SYSTEM_SE_POPUP, 800, 604, false, 669, 900},
    {SYSTEM_SE_REFUSED, 800, 604, false, 293, 167},
};

RECT InrPlateSource(const SWarningKind& kind) {
    // Kind 1, at 805, 44, gives the rectangle 805, 44, 1001, 88.
    return {kind.plateX, kind.plateY, kind.plateX + BATTLE_WARNING_WIDTH, kind.plateY + BATTLE_WARNING_HEIGHT};
}

constexpr INT kBandWidth = 300;
constexpr INT kBandHeight = 50;
// The band colours carry no alpha; the draw code puts the current one into the top byte.
constexpr D3DCOLOR kBandRed = 0xC40000;
constexpr D3DCOLOR kBandGrey = 0xC4C4C4;
// A partner's face: its battle face at rest (the fighter's texture 1, 128 x 128) at 64 x 64.
constexpr DWORD kFaceTexture = 1;
constexpr LONG kFaceSource = 128;
constexpr INT kFaceSize = 64;
// Offsets from the plate's corner. They are 31 pixels apart while a face is 64 wide, so neighbours
// overlap and the later one is drawn over the earlier.
constexpr POINT kFaceOffsets[BATTLE_WARNING_PARTNERS] = {{11, 2}, {42, 2}, {73, 2}};

HRESULT InrWork(CTaskInfo* task, CWork_BattleESkillWarning** out) {
    *out = nullptr;
    // Success guarantees a non-null object, so the callers test just the result.
    if (!task || FAILED(GetTaskWorkAs(task, out)) || !*out) return E_INVALIDARG;
    return S_OK;
}

STaskResult InrStep(CTaskInfo* task) {
    CWork_BattleESkillWarning* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    work->Step(static_cast<INT>(GetBattleStepMs()));
    return TASK_DONE;
}

STaskResult InrStepClosing(CTaskInfo* task) {
    CWork_BattleESkillWarning* work = nullptr;
    if (FAILED(InrWork(task, &work))) return TASK_ERROR;
    // The task isn't ended inside its own step: the end function takes over as the move callback
    // and runs at the next move.
    if (!work->Step(static_cast<INT>(GetBattleStepMs()))) task->SetMoveFunc(EndBattleSubTask, nullptr);
    return TASK_DONE;
}

HRESULT InrDrawBanner(const CWork_BattleESkillWarning& work) {
    const SWarningKind& kind = kKinds[work.m_Kind];
    const INT x = static_cast<INT>(work.m_X.GetCurrent());
    const INT y = static_cast<INT>(work.m_Y.GetCurrent());
    // The ramp holds 16 fractional bits, so the shift by 16 yields the whole alpha: 128 becomes
    // 0x80000000.
    const D3DCOLOR band = static_cast<D3DCOLOR>(work.m_BandAlpha.value >> 16) << 24;
    // The edge corners get the colour and the inner ones stay black. Black adds nothing under
    // additive blending, so the glow fades out towards the middle of the screen.
    const D3DCOLOR edge = band | (kind.leftEdge ? kBandRed : kBandGrey);
    const INT bandX = kind.leftEdge ? 0 : 500;

    HRESULT hr = g_BattleQuadDraw.SetAddBlendStates();
    if (kind.leftEdge)
        g_BattleQuadDraw.SetColors(edge, band, edge, band);
    else
        g_BattleQuadDraw.SetColors(band, edge, band, edge);
    // The band reaches from 5 pixels above the plate to 1 below it: 50 high against 44.
    if (SUCCEEDED(hr))
        hr = g_BattleQuadDraw.DrawRect({bandX, y - 5, bandX + kBandWidth, y - 5 + kBandHeight}, nullptr, nullptr);
    // The quad drawer is shared, so normal blending and white corners are restored even after a
    // failed draw. The first failure is the one returned.
    const HRESULT normal = g_BattleQuadDraw.SetBlendStates();
    if (SUCCEEDED(hr)) hr = normal;
    g_BattleQuadDraw.SetColors(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    if (FAILED(hr)) return hr;

    CTexture* base = GetBattleTexture(BATTLE_TEXTURE_BASE);
    if (!base) return S_OK;
    const BYTE alpha = static_cast<BYTE>(work.m_PlateAlpha.value >> 16);
    const SBattleRectItem plate{
        0, 0, BATTLE_WARNING_WIDTH, BATTLE_WARNING_HEIGHT, InrPlateSource(kind), 0xFFFFFF, alpha};
    hr = DrawBattleRectList(base, 1, &plate, x, y);
    // Faces belong to the chain partner kind alone; they take the plate's position and alpha and
    // so slide and fade with it.
    if (FAILED(hr) || work.m_Kind != BATTLE_WARNING_CHAIN_PARTNERS) return hr;
    for (DWORD i = 0; i < BATTLE_WARNING_PARTNERS; ++i) {
        CBattleChar* partner = work.m_Partners[i];
        CTexture* face = partner ? partner->GetTexture(kFaceTexture)->GetVideoTexture() : nullptr;
        if (!face) continue;
        const SBattleRectItem item{kFaceOffsets[i].x, kFaceOffsets[i].y, kFaceSize, kFaceSize,
                                   {0, 0, kFaceSource, kFaceSource}, 0xFFFFFF, alpha};
        hr = DrawBattleRectList(face, 1, &item, x, y);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleESkillWarning>(SRC_LOC, task, u"BattleESkillWarning", InrDrawBanner);
}

}  // namespace

// Needs m_Kind set beforehand, since it picks the path. The y tween starts and ends at the same
// height, so the motion is purely sideways.
void CWork_BattleESkillWarning::StartOpening() {
    const SWarningKind& kind = kKinds[m_Kind];
    m_X.Start(0.2f, static_cast<float>(kind.fromX), static_cast<float>(kind.toX), -1);
    m_Y.Start(0.2f, static_cast<float>(BATTLE_WARNING_Y), static_cast<float>(BATTLE_WARNING_Y), -1);
    m_PlateAlpha.Set(0, 255, 255);
    m_Closing = 0;
    m_BandAlpha.Set(200, 0, 255);
}

void CWork_BattleESkillWarning::StartClosing() {
    m_PlateAlpha.Set(100, 255, 0);
    m_Closing = 1;
    // Starting from the present whole alpha avoids a jump when the band is closed halfway through
    // its flash.
    m_BandAlpha.Set(200, m_BandAlpha.value >> 16, 0);
}

INT CWork_BattleESkillWarning::Step(INT ms) {
    const float dt = static_cast<float>(ms) / 1000.0f;
    // Both tweens are stepped in statements of their own; inside the `||` a running x would keep y
    // from advancing.
    const int x = m_X.Step(dt);
    const int y = m_Y.Step(dt);
    const bool sliding = x || y;
    m_PlateAlpha.Step(ms);
    if (m_BandAlpha.Step(ms)) return 1;
    // The plate's fade isn't waited for, but its 100 ms end before the band's 200 ms. After an
    // ordinary flash, 200 ms up and 400 ms down, this also answers 0, which InrStep ignores, so
    // the banner stays open.
    if (m_Closing) return sliding ? 1 : 0;
    // The band has lit up: it goes dark again, slower.
    m_Closing = 1;
    m_BandAlpha.Set(400, 255, 0);
    return 1;
}

HRESULT OpenBattleWarning(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, INT kind) {
    // The kind indexes the table here and in the draw code, so it is checked before it is stored.
    if (kind < 0 || kind >= BATTLE_WARNING_KINDS)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"BattleESkillWarning", u"Invalid Argument.");
    const SBattleSubTaskDesc desc{.what = u"battle warning banner",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = movePriority,
                                  .drawPriority = drawPriority,
                                  .move = InrStep,
                                  .draw = InrDraw,
                                  .shown = true};
    const HRESULT hr = CreateBattleSubTask<CWork_BattleESkillWarning>(SRC_LOC, desc);
    if (FAILED(hr)) return hr;
    CWork_BattleESkillWarning* work = nullptr;
    if (FAILED(InrWork(*slot, &work)))
        return BattleReportError(SRC_LOC, 0, E_FAIL, u"BattleESkillWarning", u"Error.");
    work->m_Kind = kind;
    PlaySystemSe(kKinds[kind].sound);
    // A reopened banner may be in the middle of closing: this clears m_Closing, and the callbacks
    // set below replace the one that would end the task.
    work->StartOpening();
    (*slot)->SetMoveFunc(InrStep, nullptr);
    (*slot)->SetDrawFunc(InrDraw, nullptr);
    return S_OK;
}

HRESULT CloseBattleWarning(CTaskInfo* task, bool animate) {
    if (!task) return S_OK;
    CWork_BattleESkillWarning* work = nullptr;
    // Without a usable work object there is nothing to animate, so the end is requested directly.
    if (!animate || FAILED(InrWork(task, &work))) return RequestEndBattleSubTask(task);
    work->StartClosing();
    task->SetMoveFunc(InrStepClosing, nullptr);
    return S_OK;
}

HRESULT SetBattleWarningPartner(CTaskInfo* task, DWORD index, CBattleChar* partner) {
    CWork_BattleESkillWarning* work = nullptr;
    if (index >= BATTLE_WARNING_PARTNERS || !partner || FAILED(InrWork(task, &work)))
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"BattleESkillWarning", u"Invalid Argument.");
    // The pointer is kept for later draws, so the partner must stay alive while the banner can be
    // drawn.
    work->m_Partners[index] = partner;
    return S_OK;
}

std::vector<RECT> GetWarningBasePieces() {
    std::vector<RECT> pieces;
    // Uses the same helper as the draw code, so a changed or added table row is covered here
    // without further edits.
    for (const SWarningKind& kind : kKinds)
        pieces.push_back(InrPlateSource(kind));
    return pieces;
}
