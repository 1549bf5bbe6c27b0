/*
 * Shows one ranking table over a field scene that scrolls sideways, and closes itself after a skip
 * input. Setup makes the given parameters the running ones, loads the picture, starts the rows and
 * lets the common script choose the field before the scene is loaded. From then on the move
 * function drives StepPhase through appearing, waiting and fading out, and hands the task to
 * EndBattleSubTask when that is done. Each frame draws the scene first, then the table, then the
 * black fade over both. Release undoes the loading and gives up the running parameters.
 */
#include "Game/battlepart/battleSubTask/BattleDrawRunking.h"

#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Game/GameMain/GameObjects.h"
#include "Game/battlepart/BattleTask.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battleSubTask/DigitSprite.h"
#include "Platform/gfx/D3DX.h"

namespace {

constexpr const WCHAR* kSource = u"BattleDrawRunking";
constexpr const WCHAR* kArchive = u"btg.arc";
constexpr const WCHAR* kPack = u"bts.vyk";
constexpr const WCHAR* kPicture = u"BTL_Runking.png";
constexpr const WCHAR* kFieldArchive = u"btf.arc";
constexpr const WCHAR* kCommonScript = u"BtlCom";
constexpr const WCHAR* kFieldLabel = u"EM_Start_BG";

constexpr INT kRowX = 14;
constexpr INT kRowY = 106;
constexpr INT kRowStep = 47;
// Right ends of the numbers, relative to the row: with the row at x 14 the first column ends at
// 335.
constexpr INT kValueRight[BATTLE_RANKING_COLUMNS] = {321, 491, 701};
constexpr INT kValueTop = 2;

// Table pieces in "BTL_Runking.png" (place relative to the screen or the row, size, source).
constexpr SBattleRectItem kHeaders[BATTLE_RANKING_COLUMNS] = {
    {102, 73, 268, 36, {0, 720, 268, 756}, 0xFFFFFF, 255},
    {370, 73, 268, 36, {0, 756, 268, 792}, 0xFFFFFF, 255},
    {570, 73, 268, 36, {0, 792, 268, 828}, 0xFFFFFF, 255},
};
constexpr SBattleRectItem kSuffix{732, 2, 32, 42, {596, 42, 628, 84}, 0xFFFFFF, 255};
constexpr SBattleRectItem kSeparator{-20, 45, 800, 4, {0, 1020, 800, 1024}, 0xFFFFFF, 255};

// Digit glyphs from the ranking picture itself, right of the titles: digit 2 covers x 668 to 700
// in the top 42 rows.
CDigitSprite InrDigits() {
    SDigitGlyph glyphs[DIGIT_GLYPH_COUNT] = {};
    for (INT d = 0; d < 10; ++d) glyphs[d] = {596 + 36 * d, 0, 628 + 36 * d, 42, 28};
    CDigitSprite digits;
    digits.SetGlyphs(glyphs);
    return digits;
}

STaskResult InrMove(CTaskInfo* task) {
    CWork_BattleDrawRunking* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    const DWORD dt = GetBattleStepMs();
    // The ready flag is set last in Setup, long after the parameter pointer, so the pointer is set
    // whenever this test gets to it. The task only keeps the pointer, so the parameters have to
    // outlive it.
    if (work->m_SceneReady && CWork_BattleDrawRunking::FieldHasMotion(work->m_pParam->GetField())) {
        const HRESULT hr = work->m_Scene.UpdateMotion(static_cast<INT>(dt));
        if (FAILED(hr)) {
            BattleReportError(SRC_LOC, 0, hr, kSource, u"BG Script Error.");
            return TASK_ERROR;
        }
    }
    if (work->StepPhase(dt, IsBattleSkipInput(false)) == BATTLE_RANKING_DONE) {
        Log(SRC_LOC, LOG_REPORT, u"battle : ranking closed");
        // From the next move on the task ends itself, so StepPhase is not called again after the
        // done phase.
        task->SetMoveFunc(EndBattleSubTask, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_BattleDrawRunking* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    HRESULT hr = DrawInBattleScene([&] { return work->DrawScene(); });
    // A separate pass after the scene, so the table lies over it. It is skipped when the scene
    // fails.
    if (SUCCEEDED(hr)) hr = DrawInBattleScene([&] { return work->DrawTable(); });
    if (FAILED(hr)) {
        BattleReportError(SRC_LOC, 0, hr, kSource, u"Error.");
        return TASK_ERROR;
    }
    return TASK_DONE;
}

}  // namespace

CWork_BattleDrawRunking::~CWork_BattleDrawRunking() {
    Release();
}

// Runs from the destructor and at the start of Setup, so it must also work when nothing has been
// loaded. The running parameters are cleared only while they are still the ones set here; a block
// that someone else has made current since then stays.
void CWork_BattleDrawRunking::Release() {
    m_Texture.Release();
    m_Scene.Unload();
    m_SceneReady = false;
    // The parameters were made the current ones for the display only.
    if (m_pParam && GetRunningBattleParam() == m_pParam) SetRunningBattleParam(nullptr);
}

// Needs the category that Setup stores first. Each entry starts as zeros, so a value the
// parameters leave unset counts to 0.
void CWork_BattleDrawRunking::StartRows(const CBattleParam& param) {
    for (DWORD i = 0; i < BATTLE_RANKING_ENTRIES; ++i) {
        INT entry[BATTLE_RANKING_COLUMNS] = {};
        param.GetRankingEntry(static_cast<DWORD>(m_Category), i, &entry[0], &entry[1], &entry[2]);
        SRankingRow& row = m_Rows[i];
        for (DWORD c = 0; c < BATTLE_RANKING_COLUMNS; ++c)
            row.values[c].StartMs(BATTLE_RANKING_COUNT_MS, 0.0f, static_cast<float>(entry[c]), 0);
        // Row 3, for example, stands at 106 + 3 * 47 = 247. Start and end of its movement are the
        // same point, so the row stays in place.
        const INT y = kRowY + kRowStep * static_cast<INT>(i);
        row.position.Start(0, kRowX, y, 0, kRowX, y, 0, 0);
    }
    // From opaque to clear: the display opens out of black.
    m_Fade.Set(BATTLE_RANKING_FADE_MS, 255, 0);
    m_Phase = BATTLE_RANKING_APPEAR;
}

// Each failing step is reported and ends the setup with the ready flag still false. The release
// comes first because it compares the running parameters with the old pointer, which the next line
// overwrites.
HRESULT CWork_BattleDrawRunking::Setup(CTaskInfo* task, CBattleParam* param) {
    Release();
    m_pParam = param;
    m_Category = param->GetRankingIndex();
    SetRunningBattleParam(param);

    HRESULT hr = m_Texture.Load(kArchive, kPack, kPicture);
    if (SUCCEEDED(hr)) hr = m_Texture.CreateVideoTexture();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, kSource, u"Error.");
    StartRows(*param);

    // The common script's stage label names the field scene in the parameters.
    hr = g_BattleCtrl.LoadCommonScript(kCommonScript);
    if (SUCCEEDED(hr)) hr = g_BattleCtrl.RunCommonScript(task, this, kFieldLabel);
    // Done before the result is tested, so the script is let go after a failed run as well.
    g_BattleCtrl.ReleaseCommonScript();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, kSource, u"Error.");

    // Must be read after the script has run, because the script is what names the field.
    const WCHAR* name = param->GetFieldName(0);
    m_Scene.SetBloomTargets(&g_BloomTexture[0], &g_BloomTexture[1]);
    m_Scene.SetScreenSize(800, 600);
    hr = m_Scene.Load(kFieldArchive, name, g_Graphics.IsHardwareVertexProcessing(), true);
    if (SUCCEEDED(hr)) hr = m_Scene.CreateTextures();
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, kSource, u"Failed of Load Scene. [%s]", name);
    m_Scene.Prepare();
    m_Scene.SetRepeatCount(2, 1, 1);
    // Eye and target share x 0 and height 40, so the view is level along z. The sideways movement
    // comes from shifting the scene in DrawScene, not from the camera.
    if (CVGSCamera* camera = m_Scene.GetCamera(-1)) {
        camera->SetEye(0.0f, 40.0f, -750.0f);
        camera->SetOffset(0.0f, 128.0f, 0.0f);
        camera->SetTarget(0.0f, 40.0f, 0.0f);
        camera->SetRoll(0.0f);
    }
    // Set only once everything is loaded. Until then the motion update, the scroll limits and
    // DrawScene all leave the scene alone.
    m_SceneReady = true;
    return S_OK;
}

// Carries the overshoot to the other end, so the scroll goes on without a hitch. With limits -1000
// and 1000, an offset of 1003 becomes -997 and -1004 becomes 996. The limit's fraction is dropped
// from the overshoot, and an offset on a limit stays. It wraps once per call, so a step has to be
// shorter than the range.
float CWork_BattleDrawRunking::WrapScroll(float offset, float min, float max) {
    if (offset < min) return max + (offset - std::trunc(min));
    if (offset > max) return min + (offset - std::trunc(max));
    return offset;
}

// Fields 0 to 14, 18 and 21 to 27. For others, such as 15 or 20, the move function leaves the
// scene's motion untouched.
bool CWork_BattleDrawRunking::FieldHasMotion(LONG field) {
    return (field >= 0 && field <= 14) || field == 18 || (field >= 21 && field <= 27);
}

// Advances the scroll in each phase, so the field keeps moving during the fades, and then takes at
// most one phase change per call. Without a loaded scene there are no limits, and the offset is
// not wrapped.
EBattleRankingPhase CWork_BattleDrawRunking::StepPhase(DWORD dtMs, bool skip) {
    const INT dt = static_cast<INT>(dtMs);
    m_Scroll += static_cast<float>(dtMs) * BATTLE_RANKING_SCROLL_SPEED / 1000.0f;
    if (m_SceneReady) {
        float min = 0, max = 0;
        m_Scene.GetBoundsX(&min, &max);
        m_Scroll = WrapScroll(m_Scroll, min, max);
    }
    switch (m_Phase) {
    case BATTLE_RANKING_APPEAR: {
        bool running = m_Fade.Step(dt);
        for (SRankingRow& row : m_Rows) {
            // The step comes before the "or" so that each value moves on in each call, even when
            // the fade is still running.
            for (CTween& value : row.values) running = value.Step(dtMs / 1000.0f) != 0 || running;
            running = row.position.Step(dtMs) || running;
        }
        // Waiting begins only when the fade, all values and all row positions have ended. A skip
        // input before that has no effect, so the count cannot be cut short here.
        if (!running) m_Phase = BATTLE_RANKING_WAIT;
        break;
    }
    case BATTLE_RANKING_WAIT:
        m_Fade.Step(dt);
        if (skip) {
            // The same fade in reverse, from clear to black. Its first step follows in the next
            // call.
            m_Fade.Set(BATTLE_RANKING_FADE_MS, 0, 255);
            m_Phase = BATTLE_RANKING_FADE_OUT;
        }
        break;
    case BATTLE_RANKING_FADE_OUT:
        // The phase turns to done in the very step that completes the black, and the move function
        // reacts to it in the same frame.
        if (!m_Fade.Step(dt)) m_Phase = BATTLE_RANKING_DONE;
        break;
    case BATTLE_RANKING_DONE:
        break;
    }
    return m_Phase;
}

// Answers 0 for a row or column outside the table, and cuts off the fraction of a value still
// counting.
INT CWork_BattleDrawRunking::GetShownValue(DWORD row, DWORD column) const {
    if (row >= BATTLE_RANKING_ENTRIES || column >= BATTLE_RANKING_COLUMNS) return 0;
    return static_cast<INT>(m_Rows[row].values[column].GetCurrent());
}

HRESULT CWork_BattleDrawRunking::DrawScene() {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    if (!m_SceneReady || !device) return S_OK;
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.ApplyDefaultStates();
    D3DXMATRIX world;
    // Moves the world along x and leaves the camera where it is.
    D3DXMatrixTranslation(&world, m_Scroll, 0.0f, 0.0f);
    HRESULT hr = S_OK;
    if (CVGSCamera* camera = m_Scene.GetCamera(-1)) hr = camera->Apply(device);
    if (SUCCEEDED(hr)) hr = m_Scene.Draw(true, &world);
    // The table is drawn next with screen coordinates, so the camera's transforms and the scene's
    // states must not linger. This also runs after a failed draw, since the result is returned
    // only at the end.
    g_Graphics.ResetViewport();
    g_Graphics.SetDefaultTransforms();
    g_Graphics.ApplyDefaultStates();
    return hr;
}

HRESULT CWork_BattleDrawRunking::DrawTable() {
    CTexture* texture = m_Texture.GetVideoTexture();
    if (texture) {
        const LONG k = m_Category;
        // The titles are stacked 48 pixels high by category: category 2 uses source rows 96 to
        // 144. OpenBattleRanking checks the range beforehand.
        const SBattleRectItem title{145, 15, 512, 48, {0, 48 * k, 512, 48 * k + 48}, 0xFFFFFF, 255};
        BATTLE_RETURN_IF_FAILED(DrawBattleRectList(texture, 1, &title, 0, 0));
        BATTLE_RETURN_IF_FAILED(DrawBattleRectList(texture, BATTLE_RANKING_COLUMNS, kHeaders, 0, 0));
        const CDigitSprite digits = InrDigits();
        for (DWORD i = 0; i < BATTLE_RANKING_ENTRIES; ++i) {
            const SRankingRow& row = m_Rows[i];
            const INT x = static_cast<INT>(row.position.x.GetCurrent());
            const INT y = static_cast<INT>(row.position.y.GetCurrent());
            // The rank pictures are stacked 32 pixels high: the fourth row takes source rows 96 to
            // 128.
            const LONG top = 32 * static_cast<LONG>(i);
            const SBattleRectItem pieces[] = {{3, 14, 84, 32, {512, top, 596, top + 32}, 0xFFFFFF, 255}, kSuffix,
                                              kSeparator};
            BATTLE_RETURN_IF_FAILED(DrawBattleRectList(texture, 3, pieces, x, y));
            for (DWORD c = 0; c < BATTLE_RANKING_COLUMNS; ++c)
                BATTLE_RETURN_IF_FAILED(digits.DrawNumber(&g_BattleQuadDraw, texture, x + kValueRight[c],
                                                          y + kValueTop, GetShownValue(i, c), 255,
                                                          DIGIT_ALIGN_RIGHT));
        }
    }
    // Outside the texture test and after the table, so the fade covers everything and works
    // without the picture too.
    const INT fade = GetFadeAlpha();
    if (fade == 0) return S_OK;
    // The fade goes into the alpha byte over black: 128 gives 0x80000000.
    const D3DCOLOR black = static_cast<D3DCOLOR>(fade & 0xFF) << 24;
    g_BattleQuadDraw.SetColors(black, black, black, black);
    return g_BattleQuadDraw.DrawRect({0, 0, 800, 600}, nullptr, nullptr);
}

HRESULT OpenBattleRanking(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority,
                          CBattleParam* param) {
    // Checked before a task exists, because the category selects both the table and the title
    // picture. Missing parameters are logged as category -1.
    if (!param || param->GetRankingIndex() < 0 ||
        param->GetRankingIndex() >= static_cast<LONG>(BATTLE_RANKING_TABLES)) {
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, kSource, u"Invalid Argument. : category %d",
                                 param ? param->GetRankingIndex() : -1);
    }
    const SBattleSubTaskDesc desc{.what = u"battle ranking",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = movePriority,
                                  .drawPriority = drawPriority,
                                  .move = InrMove,
                                  .draw = InrDraw,
                                  .shown = true};
    const bool filled = slot && *slot;
    const HRESULT hr = CreateBattleSubTask<CWork_BattleDrawRunking>(
        SRC_LOC, desc, nullptr, [param](CTaskInfo* task, CWork_BattleDrawRunking* work) { return work->Setup(task, param); });
    // An already filled slot also succeeds, but the ranking in it stays as it is and the new
    // parameters are not used, so nothing is logged as opened.
    if (SUCCEEDED(hr) && !filled)
        Log(SRC_LOC, LOG_REPORT, u"battle : ranking of category %d opened", param->GetRankingIndex());
    return hr;
}

// Looks at the pointer alone, not at the task's state: a ranking that is still fading out counts
// as unfinished.
bool IsTaskFinished(const CTaskInfo* task) {
    return task == nullptr;
}
