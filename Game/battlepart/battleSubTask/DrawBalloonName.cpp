/*
 * Runs a battle character's speech balloon as a sub-task: a framed text that opens while it slides
 * and fades in, plays a voice line and then ends itself. StartBalloonName creates the task and
 * prepares its work; the move function then goes from InrStart to InrShow to InrHold, each
 * installing the next, and last to EndBattleSubTask. They share CWork_DrawBalloonName, whose ramp
 * and tweens the move steps advance by the battle's step time and InrDraw only reads.
 * LayoutBalloon turns the current position and scale into frame tiles and a text position. Callers
 * follow the progress through m_Shown and m_Done.
 */
#include "Game/battlepart/battleSubTask/DrawBalloonName.h"

#include <algorithm>
#include <string>

#include "Common/BackLogControl/BackLog.h"
#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/GameRes/SpeakerCategory.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SoundControl/SoundRequest.h"
#include "Game/battlepart/battlecommon/BattleChar.h"
#include "Game/battlepart/battlecommon/BattleCtrl.h"
#include "Game/battlepart/battlecommon/BattleTexture.h"

namespace {

// The point LayoutBalloon receives as cx, cy at the start and at the end of the pop-up motion.
struct SBalloonPath {
    float fromX, fromY, toX, toY;
};
// By placement index: the default place, the place beside the followed character.
constexpr SBalloonPath kStandPaths[2] = {{500, 240, 550, 220}, {300, 240, 250, 220}};
// These are offsets, to which InrDrawBalloon adds the character's screen point: for a character at
// 400, 500 the balloon of index 0 ends at 500, 400.
constexpr SBalloonPath kFollowPaths[2] = {{50, -80, 100, -100}, {-150, -80, -200, -100}};
// By edge selector: right, left.
constexpr SBalloonPath kEdgePaths[2] = {{800, 240, 800, 220}, {0, 240, 0, 220}};

// The frame's margins around the text, and its pieces in "BTL_VBaloon.png" by row and column.
constexpr INT kMarginLeft = 12;
constexpr INT kMarginRight = 24;
constexpr INT kMarginY = 12;
constexpr INT kEdge = 32;
constexpr RECT kPieces[3][3] = {
    {{0, 0, 32, 32}, {32, 0, 56, 32}, {56, 0, 88, 32}},
    {{0, 32, 32, 56}, {32, 32, 56, 56}, {56, 32, 88, 56}},
    {{0, 56, 32, 88}, {32, 56, 56, 88}, {56, 56, 88, 88}},
};
// Tile sizes: the rows' heights; the middle column's width in each row (the side columns are 32).
constexpr INT kRowTile[3] = {32, 24, 32};
constexpr INT kMiddleTile[3] = {32, 24, 32};

// Null both for a null task and for one whose work can't be fetched as this type, so callers need
// a single check.
CWork_DrawBalloonName* InrWork(CTaskInfo* task) {
    CWork_DrawBalloonName* work = nullptr;
    return task && SUCCEEDED(GetTaskWorkAs(task, &work)) ? work : nullptr;
}

// The ramp holds 16.16 fixed point: 128 is stored as 128 x 65536 and the shift gives back the
// whole part. The clamp matters because InrDrawBalloon narrows the result to a BYTE.
INT InrAlpha(const CWork_DrawBalloonName& work) {
    return std::clamp(work.m_Alpha.value >> 16, 0, 255);
}

// Advances the pop-up motion by the frame's battle time; true while any part of it runs.
bool InrStepMotion(CWork_DrawBalloonName& work) {
    const DWORD ms = GetBattleStepMs();
    const float seconds = static_cast<float>(ms) / 1000.0f;
    bool running = work.m_Alpha.Step(static_cast<INT>(ms));
    // Step stands before the || so that each tween advances in this frame even when an earlier
    // part has already reported that it runs.
    for (CTween* tween : {&work.m_X, &work.m_Y, &work.m_ScaleX, &work.m_ScaleY})
        running = tween->Step(seconds) != 0 || running;
    return running;
}

// The speaker is the one the character's name names, else the voice's own character; the voice
// then plays as that speaker's when the settings let it.
void InrPlayVoice(const CWork_DrawBalloonName& work) {
    DWORD voice = work.m_Voice;
    INT speaker = work.m_pChar ? FindSpeakerCategory(work.m_pChar->GetDisplayName()) : -1;
    if (speaker < 0 && voice) speaker = static_cast<INT>(GetVoiceCharacter(voice));
    // Only the character part of the id is exchanged, the voice number stays. A voice of 0 is left
    // alone, since it means that there is nothing to play.
    if (speaker >= 0 && voice) voice = MakeVoiceId(GetVoiceNumber(voice), static_cast<DWORD>(speaker));
    // This comes before the test for voice 0, so a balloon without a voice still fades out the one
    // that is playing.
    if (IsVoicePlaying(0)) StopAllVoices(0, BALLOON_VOICE_FADE_MS);
    RegisterDuckingVoice(voice);
    if (!voice) return;
    PlayCharacterVoice(voice);
    // The flag takes the playing state asked for after the call, not a plain true, because the
    // settings may keep the voice from starting.
    g_BattleCtrl.SetFlag(BATTLE_CTRL_VOICE_STARTED, IsVoicePlaying(static_cast<LONG>(GetVoiceNumber(voice))));
    SetDuckingVoiceState(voice, DUCKING_VOICE_STARTED);
}

// Keeps the finished balloon up until both the hold time and the voice are over: a silent one
// stays for BALLOON_HOLD_MS, a long line keeps it up longer. m_Done is raised in the step that
// installs EndBattleSubTask, so callers can see it before that function runs.
STaskResult InrHold(CTaskInfo* task) {
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    work->m_Tween.Step(static_cast<float>(GetBattleStepMs()) / 1000.0f);
    if (work->m_Tween.IsRunning() || IsVoicePlaying(0)) return TASK_DONE;
    work->m_Done = true;
    task->SetMoveFunc(EndBattleSubTask, nullptr);
    return TASK_DONE;
}

// Waits for the slowest part of the motion. The hold time starts counting only here, so it doesn't
// include the pop-up.
STaskResult InrShow(CTaskInfo* task) {
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    if (InrStepMotion(*work)) return TASK_DONE;
    work->m_Shown = true;
    work->StartWait(BALLOON_HOLD_MS, 0, 1);
    task->SetMoveFunc(InrHold, nullptr);
    return TASK_DONE;
}

// The first move step: it advances the motion once and starts the voice, so the voice is started a
// single time. With skip input active no voice starts, and one already playing isn't stopped
// either.
STaskResult InrStart(CTaskInfo* task) {
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    InrStepMotion(*work);
    if (!IsBattleSkipInput(true)) InrPlayVoice(*work);
    task->SetMoveFunc(InrShow, nullptr);
    return TASK_DONE;
}

// Measures the text, lays the frame out around it for the current motion values and draws the
// tiles before the text, which has to lie on top. Text and frame share one alpha.
HRESULT InrDrawBalloon(CWork_DrawBalloonName& work) {
    RECT bounds{};
    HRESULT hr = work.m_Label.GetImageBounds(&bounds);
    if (FAILED(hr)) return hr;
    float x = work.m_X.GetCurrent();
    float y = work.m_Y.GetCurrent();
    if (work.m_Follow && work.m_pChar) {
        // The screen point is read anew at each draw, so the balloon stays with a character that
        // moves.
        const POINT screen = work.m_pChar->GetScreenPoint();
        x += static_cast<float>(screen.x);
        y += static_cast<float>(screen.y);
    }
    const INT alpha = InrAlpha(work);
    const SBalloonLayout layout =
        LayoutBalloon(static_cast<INT>(x), static_cast<INT>(y), bounds.right - bounds.left, bounds.bottom - bounds.top,
                      work.m_ScaleX.GetCurrent(), work.m_ScaleY.GetCurrent(), static_cast<BYTE>(alpha));
    // Without its picture the balloon shows its text alone.
    if (CTexture* texture = GetBattleTexture(BATTLE_TEXTURE_BALLOON)) {
        for (const SBattleRectItem& tile : layout.tiles) {
            hr = DrawBattleRectList(texture, 1, &tile, 0, 0);
            if (FAILED(hr)) return hr;
        }
    }
    return work.m_Label.Draw(layout.textX, layout.textY, work.m_Label.GetText(), alpha, BALLOON_TEXT_COLOUR);
}

STaskResult InrDraw(CTaskInfo* task) {
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return TASK_ERROR;
    // Without a created label there is neither text nor bounds to build a frame from, so the draw
    // step passes without an error.
    if (!work->m_Label.IsCreated()) return TASK_DONE;
    const HRESULT hr = DrawInBattleScene([work] { return InrDrawBalloon(*work); });
    if (FAILED(hr)) {
        LogDxAndPass(SRC_LOC, hr);
        return TASK_ERROR;
    }
    return TASK_DONE;
}

// The text's first four lines; what follows is logged.
std::u16string InrKeptLines(const WCHAR* text) {
    std::u16string kept(text);
    size_t end = 0;
    // Each pass moves end to the next line break, and npos means that the text fits. With a limit
    // of four, "a\nb\nc\nd\ne" stops at the break at index 7: "e" is logged and the first seven
    // characters are kept. A break that closes the last permitted line is cut off too.
    for (DWORD line = 0; line < BALLOON_MAX_LINES && end != std::u16string::npos; ++line)
        end = kept.find(u'\n', line ? end + 1 : 0);
    if (end != std::u16string::npos) {
        Log(SRC_LOC, LOG_WARNING, u"balloon : only %u lines shown, left out: \"%s\"", BALLOON_MAX_LINES,
            kept.substr(end + 1).c_str());
        kept.resize(end);
    }
    return kept;
}

HRESULT InrPrepareLabel(CBattleTextLabel& label, const WCHAR* text) {
    // Creation and font set-up happen once per label; a later text on the same label goes straight
    // to SetText.
    if (!label.IsCreated()) {
        const SIZE size{BALLOON_GLYPH_TEXTURE_SIZE, BALLOON_GLYPH_TEXTURE_SIZE};
        HRESULT hr = label.Create(&g_Graphics, nullptr, 1, &size);
        if (FAILED(hr)) return hr;
        // Black text, larger than the battle's other labels, without an edge.
        label.SetFontSize(BALLOON_FONT_SIZE);
        label.SetEdgeColour(0xFF000000);
        label.SetEdgeLevel(0);
    }
    const DWORD colour = BALLOON_TEXT_COLOUR;
    return label.SetText(InrKeptLines(text).c_str(), &colour);
}

}  // namespace

// m_Label, m_Follow and m_Edge are left as they are: the label can be used again, and
// StartBalloonName sets the other two before Start, which calls this.
void CWork_DrawBalloonName::Reset() {
    m_pChar = nullptr;
    m_Index = 0;
    m_Voice = 0;
    m_Shown = false;
    m_Done = false;
    m_Alpha = SFixedRamp{};
    m_X = m_Y = m_ScaleX = m_ScaleY = m_Tween = CTween{};
}

HRESULT CWork_DrawBalloonName::Start(CBattleChar* character, DWORD index, DWORD voice, const WCHAR* text) {
    // The index selects an entry in path tables of two, so anything above 1 is refused before the
    // work is touched.
    if (!character || !text || index >= 2)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, u"", u"Invalid Argument.");
    Reset();
    m_pChar = character;
    m_Index = index;
    m_Voice = voice;
    const HRESULT hr = InrPrepareLabel(m_Label, text);
    if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, u"", u"Error.");

    m_Alpha.Set(BALLOON_MOTION_MS, 0, 255);
    // An edge selector of 0 or 1 wins over following, and following wins over the default place;
    // any other selector value counts as no edge.
    const SBalloonPath& path = m_Edge >= 0 && m_Edge < 2 ? kEdgePaths[m_Edge]
                               : m_Follow                ? kFollowPaths[index]
                                                         : kStandPaths[index];
    m_X.StartMs(BALLOON_MOTION_MS, path.fromX, path.toX, -1);
    m_Y.StartMs(BALLOON_MOTION_MS, path.fromY, path.toY, -1);
    // The width has its full size from the beginning and only the height grows, so the balloon
    // unfolds vertically.
    m_ScaleX.StartMs(BALLOON_MOTION_MS, 1, 1, -1);
    m_ScaleY.StartMs(BALLOON_MOTION_MS, 0, 1, -1);
    return S_OK;
}

HRESULT StartBalloonName(CTaskInfo* parent, CTaskInfo** slot, CBattleChar* character, DWORD index, DWORD voice,
                         const WCHAR* text) {
    const SBattleSubTaskDesc desc{.what = u"name balloon",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = GetBattleSubTaskPriority(BATTLE_SUBTASK_NAME_BALLOON).move,
                                  .drawPriority = GetBattleSubTaskPriority(BATTLE_SUBTASK_NAME_BALLOON).draw,
                                  .move = InrStart,
                                  .draw = InrDraw,
                                  .shown = true};
    HRESULT hr = CreateBattleSubTask<CWork_DrawBalloonName>(SRC_LOC, desc);
    if (FAILED(hr)) return hr;
    CTaskInfo* task = *slot;
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return BattleReportError(SRC_LOC, 0, E_FAIL, u"", u"Error.");
    // Both fields must be set before Start, which picks the path from them.
    work->m_Follow = g_BattleCtrl.IsFlag(BATTLE_CTRL_SCRIPT_POSITIONS);
    work->m_Edge = GetBattleScriptPosition(BATTLE_SCRIPT_POSITION_EDGE);
    hr = work->Start(character, index, voice, text);
    if (FAILED(hr)) return hr;
    task->SetMoveFunc(InrStart, nullptr);
    task->SetDrawFunc(InrDraw, nullptr);
    return S_OK;
}

// Stays true through the hold, as m_Shown isn't lowered again before a new Start. A task whose
// work can't be fetched answers false.
bool IsBalloonShown(CTaskInfo* task) {
    const CWork_DrawBalloonName* work = task ? InrWork(task) : nullptr;
    return !task || (work && work->m_Shown);
}

bool IsBalloonDone(CTaskInfo* task) {
    const CWork_DrawBalloonName* work = task ? InrWork(task) : nullptr;
    return !task || (work && work->m_Done);
}

// Brings the values to their end but leaves m_Shown alone: InrShow raises it in its next step,
// when it finds nothing running. If InrStart hasn't run yet, it still runs first.
void SkipBalloonMotion(CTaskInfo* task) {
    CWork_DrawBalloonName* work = InrWork(task);
    if (!work) return;
    work->m_Alpha.remaining = 0;
    work->m_Alpha.value = work->m_Alpha.target * 65536;
    // Stepping by the time that is left lets the tween end in its regular way; the lower bound
    // keeps a tween past its end from being stepped backwards.
    for (CTween* tween : {&work->m_X, &work->m_Y, &work->m_ScaleX, &work->m_ScaleY})
        tween->Step(std::max(tween->GetDuration() - tween->GetElapsed(), 0.0f));
}

// The frame is sized from the scaled text box, the text is placed from the unscaled one, so the
// text stands still while the frame opens around it. At scaleY 0 the frame is only its two
// vertical margins high: 24 pixels, split into rows of 12, 0 and 12.
SBalloonLayout LayoutBalloon(INT cx, INT cy, INT w, INT h, float scaleX, float scaleY, BYTE alpha) {
    SBalloonLayout layout;
    const INT width = static_cast<INT>(static_cast<float>(w) * scaleX);
    const INT height = static_cast<INT>(static_cast<float>(h) * scaleY);
    INT x = cx - (width >> 1);
    const INT y = cy - (height >> 1);
    // The test and the stop position use the text width without the margins.
    if (x + width > BALLOON_RIGHT_LIMIT) x = BALLOON_RIGHT_STOP - width;

    // Two 32-pixel sides around a middle that takes the rest, or two halves when there is no rest.
    const auto split = [](INT total, INT sides[3]) {
        // A total of 100 gives 32, 36, 32 and a total of 50 gives 25, 0, 25. In the halved case an
        // odd total loses one pixel: 51 also gives 25, 0, 25.
        sides[0] = sides[2] = total - 2 * kEdge < 0 ? total / 2 : kEdge;
        sides[1] = std::max(total - 2 * kEdge, 0);
    };
    INT columns[3];
    INT rows[3];
    split(width + kMarginLeft + kMarginRight, columns);
    split(height + 2 * kMarginY, rows);

    INT top = y;
    for (int row = 0; row < 3; ++row) {
        // The last strip of a row is cut to what is left: a middle row of 36 pixels gives strips
        // of 24 and 12. A row of height 0 adds no tiles.
        for (INT down = 0; down < rows[row]; down += kRowTile[row]) {
            const INT strip = std::min(kRowTile[row], rows[row] - down);
            // The left limit is applied here and again for textX below, so that the text moves
            // along with a frame pushed in from the left.
            INT left = std::max(x, BALLOON_LEFT_LIMIT);
            for (int column = 0; column < 3; ++column) {
                const INT tile = column == 1 ? kMiddleTile[row] : kEdge;
                for (INT across = 0; across < columns[column]; across += tile)
                    layout.tiles.push_back({left + across, top + down, std::min(tile, columns[column] - across), strip,
                                            kPieces[row][column], 0xFFFFFF, alpha});
                left += columns[column];
            }
        }
        top += rows[row];
    }

    INT textX = cx - w / 2;
    if (w + textX > BALLOON_RIGHT_LIMIT) textX = BALLOON_RIGHT_STOP - w;
    layout.textX = textX < BALLOON_LEFT_LIMIT ? BALLOON_LEFT_LIMIT + kMarginLeft : textX + kMarginLeft;
    layout.textY = cy - h / 2 + kMarginY;
    return layout;
}
