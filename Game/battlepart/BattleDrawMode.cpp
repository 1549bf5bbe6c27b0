/*
 * Runs a timed battle banner as a sub-task: bands scroll, a plate and caption appear with the
 * letters, a hold follows, and everything fades out with the letters merged into one word.
 * StartBattleDrawMode picks a table entry by mode; the task's first move loads the images, and
 * later moves call Step, which advances the ramps and tweens through start, intro, hold and out.
 * Drawing changes no animation state: CollectDraw turns the current values into a back-to-front
 * list of items and Draw sends them to the device. The entry's flag chooses between two styles,
 * and m_SecondHalf changes how the same letter ramps are read.
 */
#include "Game/battlepart/BattleDrawMode.h"

#include <cmath>

#include "Common/DirectGraphics/DirectGraphics.h"

namespace {

constexpr const WCHAR* kSource = u"BattleDrawMode";
constexpr const WCHAR* kArchive = u"btg.arc";
constexpr const WCHAR* kPack = u"bts.vyk";
// The order matters: an item's image number indexes this list, both the 0 or 1 in the mode entries
// and the DRAW_MODE_IMAGE values for the ring and the loops.
constexpr const WCHAR* kImageNames[BATTLE_DRAW_MODE_IMAGES] = {u"parts.png", u"parts2.png", u"Ring.png",
                                                               u"ULoop.png", u"ULoop2.png"};
// The plate, letters, word, caption and ring are placed relative to this origin; the bands are
// not, their y is used as it stands.
constexpr INT kOriginX = 144;
constexpr INT kOriginY = 44;
// m_Scales holds the letters' tweens first, then one for the plate and one for the caption, so
// these two indices must stay past the last letter.
constexpr DWORD kScalePlate = BATTLE_DRAW_MODE_LETTERS;
constexpr DWORD kScaleCaption = BATTLE_DRAW_MODE_LETTERS + 1;
// Widens a 512 pixel band to about 870 pixels from x = 0; the height is left alone.
constexpr float kBandStretch = 1.7f;
constexpr float kRingDegreesPerSecond = 15.0f;

constexpr SModeCell kPlates[2] = {{0, 230, {0, 60, 512, 120}}, {0, 230, {0, 0, 512, 60}}};

constexpr SModeCell InrCell(INT x, INT y, LONG left, LONG top, LONG right, LONG bottom) {
    return {x, y, {left, top, right, bottom}};
}

// Modes 1 to 5 set two letters at (192, 239) and (322, 239), the word at (257, 239) and the
// caption at (257, 293).
constexpr SModeDisplayEntry InrPair(DWORD plate, DWORD image, bool flag, LONG left, LONG top, LONG wordRight,
                                    LONG captionTop, LONG captionRight) {
    // The second letter's source starts 130 pixels after the first, the same as the distance
    // between their places (322 - 192). The word is cut from the same strip and centred at 257, so
    // with a width of 218 its left edge is 148, just where the first letter's is (192 - 44). That
    // lets the word replace the letters without a jump.
    return {plate,
            image,
            2,
            flag,
            {InrCell(192, 239, left, top, left + 88, top + 88), InrCell(322, 239, left + 130, top, left + 218, top + 88)},
            InrCell(257, 239, left, top, wordRight, top + 88),
            InrCell(257, 293, left, captionTop, captionRight, captionTop + 31)};
}

// Indexed by mode. The columns are plate, image, letter count, flag, letter cells, word and
// caption; a letter count above the cells given would draw empty sources.
constexpr SModeDisplayEntry kEntries[BATTLE_DRAW_MODE_COUNT] = {
    {0,
     0,
     4,
     true,
     {InrCell(64, 239, 20, 120, 108, 208), InrCell(201, 239, 157, 120, 245, 208), InrCell(327, 239, 283, 120, 371, 208),
      InrCell(453, 239, 409, 120, 497, 208)},
     InrCell(258, 239, 20, 120, 496, 208),
     InrCell(258, 294, 20, 207, 496, 240)},
    InrPair(1, 0, false, 0, 240, 218, 329, 218),
    InrPair(1, 0, false, 256, 240, 474, 329, 474),
    InrPair(0, 0, true, 0, 360, 218, 449, 223),
    InrPair(0, 0, true, 256, 360, 474, 449, 474),
    InrPair(0, 1, true, 0, 0, 223, 120, 223),
};

struct SBand {
    INT y;
    LONG top, bottom;
    float speed;  // texture widths a second
};
// Each band's y follows from the one before plus its source height, for example 109 + (243 - 225)
// = 127, so the strips join without seams. The one gap, from 239 to 364, leaves room for the
// plate, which covers 274 to 334. A speed of -0.05 takes 20 seconds for one full loop.
constexpr SBand kBands[BATTLE_DRAW_MODE_BANDS] = {
    {109, 225, 243, -0.05f}, {127, 243, 261, -0.06f},  {145, 261, 294, -0.075f}, {178, 294, 320, 0.025f},
    {204, 320, 355, -0.04f}, {364, 379, 414, -0.04f},  {399, 414, 438, 0.025f},  {423, 438, 472, -0.075f},
    {457, 472, 489, -0.06f}, {474, 489, 507, -0.05f},
};

INT InrAlpha(const SFixedRamp& ramp) {
    // Ramps keep 16 fractional bits, so the shift gives the whole part: a 0 to 1 ramp reads 0
    // until it has fully arrived.
    return ramp.value >> 16;
}

// Fixed at a value: a tween that has ended there.
void InrFix(CTween& tween, float value) {
    tween.Start(0, value, value, 0);
}

STaskResult InrMove(CTaskInfo* task) {
    CWork_BattleDrawMode* work = nullptr;
    if (GetTaskWorkAs(task, &work) != S_OK) return TASK_ERROR;
    // Loading takes the whole first move, and the task is shown only after it succeeds, so no
    // frame is drawn without its images. The animation clock starts with the next move.
    if (work->m_Phase == DRAW_MODE_LOAD) {
        if (FAILED(work->LoadImages())) return TASK_ERROR;
        SetBattleSubTaskShown(task, true);
        return TASK_DONE;
    }
    if (work->Step(GetBattleStepMs()) == DRAW_MODE_END) {
        Log(SRC_LOC, LOG_REPORT, u"battle mode display : mode %u ended", work->m_Mode);
        // The work stays in place for this move; the ending is left to the task's next one.
        task->SetMoveFunc(EndBattleSubTask, nullptr);
    }
    return TASK_DONE;
}

STaskResult InrDraw(CTaskInfo* task) {
    return DrawBattleSubTaskScene<CWork_BattleDrawMode>(SRC_LOC, task, kSource,
                                                        [](CWork_BattleDrawMode& work) { return work.Draw(); });
}

}  // namespace

const SModeDisplayEntry* GetModeDisplayEntry(DWORD mode) {
    return mode < BATTLE_DRAW_MODE_COUNT ? &kEntries[mode] : nullptr;
}

CWork_BattleDrawMode::~CWork_BattleDrawMode() {
    ReleaseImages();
}

void CWork_BattleDrawMode::ReleaseImages() {
    for (CVGSQWTexture& image : m_Images) image.Release();
}

bool CWork_BattleDrawMode::SetMode(DWORD mode) {
    // The entry points into the constant table, so it needs no release. A mode out of range leaves
    // it null, which Step and CollectDraw both check.
    m_pEntry = GetModeDisplayEntry(mode);
    if (!m_pEntry) return false;
    m_Mode = mode;
    return true;
}

HRESULT CWork_BattleDrawMode::LoadImages() {
    // Drops whatever an earlier load left, so a repeated call starts from empty images. On failure
    // the phase stays at load and the images loaded so far are kept until the next release.
    ReleaseImages();
    for (DWORD i = 0; i < BATTLE_DRAW_MODE_IMAGES; ++i) {
        HRESULT hr = m_Images[i].Load(kArchive, kPack, kImageNames[i]);
        if (SUCCEEDED(hr)) hr = m_Images[i].CreateVideoTexture();
        if (FAILED(hr)) return BattleReportError(SRC_LOC, 0, hr, kSource, u"Error. [%s]", kImageNames[i]);
    }
    StartRingAndBands();
    m_Phase = DRAW_MODE_START;
    return S_OK;
}

void CWork_BattleDrawMode::StartRingAndBands() {
    m_RingAngle = 0;
    m_RingAlpha.Set(600, 0, 255);
    m_RingScaleX.StartMs(600, 0, 1, 1);
    m_RingScaleY.StartMs(600, 0, 1, 1);
    for (float& offset : m_BandOffsets) offset = 0;
    m_BandAlpha.Set(1200, 0, 255);
}

void CWork_BattleDrawMode::StartPieces() {
    const SModeDisplayEntry& entry = *m_pEntry;
    for (DWORD i = 0; i < entry.letters; ++i) {
        if (entry.flag) {
            // Flag letters arrive one after another: letter 3 waits 600 ms, then shrinks from 2.5
            // to 1 in 400 ms. Their alpha ramp runs down from 255 because CollectDraw inverts it
            // for the letter and uses it directly for the glow.
            m_LetterDelay[i].Set(static_cast<INT>(i * 200), 0, 1);
            m_LetterAlpha[i].Set(400, 255, 0);
            m_Scales[i].StartMs(400, 2.5f, 1.0f, -1);
        } else {
            m_LetterDelay[i].Set(0, 0, 1);
            m_LetterAlpha[i].Set(800, 0, 255);
            InrFix(m_Scales[i], 1.0f);
        }
    }
    if (entry.flag) {
        m_Scales[kScalePlate].StartMs(500, 0.0f, 1.0f, 0);
        // The caption grows for as long as the letters take to start: 800 ms with four letters,
        // 400 ms with two.
        m_Scales[kScaleCaption].StartMs(entry.letters * 200, 0.0f, 1.0f, 1);
    } else {
        InrFix(m_Scales[kScalePlate], 1.0f);
        m_Scales[kScaleCaption].StartMs(800, 0.8f, 1.0f, 0);
    }
}

void CWork_BattleDrawMode::StartPiecesOut() {
    const SModeDisplayEntry& entry = *m_pEntry;
    InrFix(m_Scales[kScalePlate], 1.0f);
    // The delays are not restarted: they have already run out, so StepPieces goes on stepping
    // every letter. Letter 0's alpha and scale also drive the word, which in a flag mode grows to
    // 1.5 while it fades.
    for (DWORD i = 0; i < entry.letters; ++i) {
        m_LetterAlpha[i].Set(800, 255, 0);
        if (entry.flag)
            m_Scales[i].StartMs(800, 1.0f, 1.5f, 0);
        else
            InrFix(m_Scales[i], 1.0f);
    }
    InrFix(m_Scales[kScaleCaption], 1.0f);
}

bool CWork_BattleDrawMode::IsLetterShown(DWORD letter) const {
    // True once the delay ramp has reached its end value of 1, not while it is on the way.
    return letter < BATTLE_DRAW_MODE_LETTERS && InrAlpha(m_LetterDelay[letter]) >= 1;
}

bool CWork_BattleDrawMode::StepPieces(DWORD dtMs) {
    const INT dt = static_cast<INT>(dtMs);
    const float seconds = static_cast<float>(dtMs) / 1000.0f;
    bool running = m_Scales[kScalePlate].Step(seconds) != 0;
    for (DWORD i = 0; i < m_pEntry->letters; ++i) {
        // The Step call stands before the || here and below so that it is always made; the other
        // way round, one running piece would freeze the ones after it.
        running = m_LetterDelay[i].Step(dt) || running;
        if (!IsLetterShown(i)) {
            // A letter still waiting counts as running, and its alpha and scale stay at their
            // start values until its delay is over.
            running = true;
            continue;
        }
        running = m_LetterAlpha[i].Step(dt) || running;
        running = m_Scales[i].Step(seconds) != 0 || running;
    }
    running = m_Scales[kScaleCaption].Step(seconds) != 0 || running;
    return running;
}

EBattleDrawModePhase CWork_BattleDrawMode::Step(DWORD dtMs) {
    if (m_Phase == DRAW_MODE_LOAD || m_Phase == DRAW_MODE_END || !m_pEntry) return m_Phase;
    const INT dt = static_cast<INT>(dtMs);
    const float seconds = static_cast<float>(dtMs) / 1000.0f;
    // The ring and bands advance before the phase is handled, so a ramp restarted below for the
    // way out keeps its full length and first moves on the next step.
    m_RingAngle += kRingDegreesPerSecond * seconds;
    m_RingAlpha.Step(dt);
    m_RingScaleX.Step(seconds);
    m_RingScaleY.Step(seconds);
    for (DWORD i = 0; i < BATTLE_DRAW_MODE_BANDS; ++i) m_BandOffsets[i] += kBands[i].speed * seconds;
    m_BandAlpha.Step(dt);

    switch (m_Phase) {
    case DRAW_MODE_START:
        StartPieces();
        m_Phase = DRAW_MODE_INTRO;
        break;
    case DRAW_MODE_INTRO:
        if (!StepPieces(dtMs)) {
            // Used purely as a timer for the hold; the tween's value is not read here.
            m_Tween.StartMs(BATTLE_DRAW_MODE_HOLD_MS, 0, 255, 0);
            m_Phase = DRAW_MODE_HOLD;
        }
        break;
    case DRAW_MODE_HOLD:
        StepPieces(dtMs);
        if (!m_Tween.Step(seconds)) {
            // Must change together with StartPiecesOut. At the end of a flag intro the ramp is 0
            // and shows as 255 - 0 = 255; afterwards it restarts at 255 and is read directly.
            // Changing only one of them would make the banner vanish for a moment.
            m_SecondHalf = true;
            m_RingAlpha.Set(BATTLE_DRAW_MODE_OUT_MS, 255, 0);
            if (m_pEntry->flag) {
                m_RingScaleX.StartMs(BATTLE_DRAW_MODE_OUT_MS, 1.0f, 1.5f, 0);
                m_RingScaleY.StartMs(BATTLE_DRAW_MODE_OUT_MS, 1.0f, 1.5f, 0);
            } else {
                InrFix(m_RingScaleX, 1.0f);
                InrFix(m_RingScaleY, 1.0f);
            }
            m_BandAlpha.Set(BATTLE_DRAW_MODE_OUT_MS, 255, 0);
            StartPiecesOut();
            m_Phase = DRAW_MODE_OUT;
        }
        break;
    case DRAW_MODE_OUT:
        // The pieces alone decide the end, after 800 ms; the ring and band ramps are not asked.
        if (!StepPieces(dtMs)) m_Phase = DRAW_MODE_END;
        break;
    default:
        break;
    }
    return m_Phase;
}

// Fills the list back to front: bands, ring, plate, letters with their glow or the word, then the
// caption. Returns the number written, and items beyond the capacity are dropped silently.
DWORD CWork_BattleDrawMode::CollectDraw(SModeDrawItem* items, DWORD capacity) const {
    if (!m_pEntry || !items) return 0;
    const SModeDisplayEntry& entry = *m_pEntry;
    DWORD count = 0;
    const auto add = [&](const SModeDrawItem& item) {
        if (count < capacity) items[count++] = item;
    };
    const DWORD loop = entry.flag ? DRAW_MODE_IMAGE_LOOP : DRAW_MODE_IMAGE_LOOP2;
    for (DWORD i = 0; i < BATTLE_DRAW_MODE_BANDS; ++i) {
        const SBand& band = kBands[i];
        add({loop, 0, static_cast<float>(band.y), {0, band.top, 512, band.bottom}, kBandStretch, 1.0f, 0,
             InrAlpha(m_BandAlpha), false, false, true, m_BandOffsets[i]});
    }
    const float ox = static_cast<float>(kOriginX), oy = static_cast<float>(kOriginY);
    if (entry.flag) {
        add({DRAW_MODE_IMAGE_RING, ox + 256, oy + 256, {0, 0, 512, 512}, m_RingScaleX.GetCurrent(),
             m_RingScaleY.GetCurrent(), static_cast<INT>(m_RingAngle), InrAlpha(m_RingAlpha), true, false, false, 0});
    }
    // Letter 0's ramp leads the plate and the caption; the first half of a flag mode shows it
    // inverted, so that they fade in as the letters shrink into place.
    const bool inverted = entry.flag && !m_SecondHalf;
    // With the ramp at 200 a flag letter shows at 55 while its glow, which skips this step, is at
    // 200; the glow is gone when the letter is solid.
    const auto shown = [&](INT alpha) { return inverted ? 255 - alpha : alpha; };
    const INT alpha0 = InrAlpha(m_LetterAlpha[0]);
    const auto at = [&](const SModeCell& cell) { return std::pair{ox + static_cast<float>(cell.x), oy + static_cast<float>(cell.y)}; };

    const SModeCell& plate = kPlates[entry.plate];
    const auto [plateX, plateY] = at(plate);
    add({entry.image, plateX, plateY, plate.source, 1.0f, m_Scales[kScalePlate].GetCurrent(), 0, shown(alpha0), false,
         false, false, 0});
    if (!m_SecondHalf) {
        for (DWORD i = 0; i < entry.letters; ++i) {
            if (!IsLetterShown(i)) continue;
            const auto [x, y] = at(entry.letterCells[i]);
            const float scale = m_Scales[i].GetCurrent();
            add({entry.image, x, y, entry.letterCells[i].source, scale, scale, 0, shown(InrAlpha(m_LetterAlpha[i])),
                 true, false, false, 0});
        }
        if (entry.flag) {
            // Two slightly larger additive copies of each letter, drawn after all the plain ones
            // so that the blend state changes only once for the group.
            for (const float grow : {0.05f, 0.1f}) {
                for (DWORD i = 0; i < entry.letters; ++i) {
                    if (!IsLetterShown(i)) continue;
                    const auto [x, y] = at(entry.letterCells[i]);
                    const float scale = m_Scales[i].GetCurrent() + grow;
                    add({entry.image, x, y, entry.letterCells[i].source, scale, scale, 0,
                         InrAlpha(m_LetterAlpha[i]), true, true, false, 0});
                }
            }
        }
    } else {
        const auto [x, y] = at(entry.word);
        const float scale = m_Scales[0].GetCurrent();
        add({entry.image, x, y, entry.word.source, scale, scale, 0, alpha0, true, false, false, 0});
    }
    const auto [captionX, captionY] = at(entry.caption);
    const float captionScale = m_Scales[kScaleCaption].GetCurrent();
    add({entry.image, captionX, captionY, entry.caption.source, captionScale, captionScale, 0, shown(alpha0), true,
         false, false, 0});
    return count;
}

HRESULT CWork_BattleDrawMode::Draw() {
    IDirect3DDevice9* device = g_Graphics.m_pDevice;
    if (!device) return S_OK;
    // The scrolling bands read u from u0 to u0 + 1, which leaves the 0 to 1 range as the offset
    // grows, so the texture has to wrap.
    HRESULT hr = device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    if (SUCCEEDED(hr)) hr = device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
    if (SUCCEEDED(hr)) hr = g_BattleQuadDraw.SetBlendStates();
    if (FAILED(hr)) return hr;
    // The fullest case, the four-letter flag mode, needs 25 items: ten bands, ring, plate, four
    // letters, eight glow copies and the caption.
    SModeDrawItem items[64];
    const DWORD count = CollectDraw(items, 64);
    bool additive = false;
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        const SModeDrawItem& item = items[i];
        // The state is switched only when the kind of item changes; the tracked value starts as
        // false to match the blend states set above.
        if (item.additive != additive) {
            additive = item.additive;
            hr = additive ? g_BattleQuadDraw.SetAddBlendStates() : g_BattleQuadDraw.SetBlendStates();
            if (FAILED(hr)) break;
        }
        CTexture* texture = m_Images[item.image].GetVideoTexture();
        if (!texture) continue;
        const D3DCOLOR color = (static_cast<D3DCOLOR>(item.alpha & 0xFF) << 24) | 0xFFFFFF;
        g_BattleQuadDraw.SetColors(color, color, color, color);
        if (item.band) {
            g_BattleQuadDraw.SetPivot(0, 0);
            // The u range comes from the scroll offset, while v is the source rows divided by 512,
            // the image height assumed here.
            hr = g_BattleQuadDraw.DrawQuadUV(item.x, item.y, texture, &item.source, item.u0,
                                         static_cast<float>(item.source.top) / 512.0f, item.u0 + 1.0f,
                                         static_cast<float>(item.source.bottom) / 512.0f, item.scaleX, item.scaleY, 0);
        } else if (item.centred) {
            hr = g_BattleQuadDraw.DrawQuadCentered(item.x, item.y, texture, &item.source, item.scaleX, item.scaleY,
                                                   item.angle);
        } else {
            hr = g_BattleQuadDraw.DrawQuad(item.x, item.y, texture, &item.source, item.scaleX, item.scaleY, item.angle);
        }
    }
    // Normal blending is put back even after a failed draw, so additive blending does not leak
    // into what is drawn next. The first failure is the one returned.
    const HRESULT normal = g_BattleQuadDraw.SetBlendStates();
    return FAILED(hr) ? hr : normal;
}

HRESULT StartBattleDrawMode(CTaskInfo* parent, CTaskInfo** slot, DWORD movePriority, DWORD drawPriority, DWORD mode) {
    if (mode >= BATTLE_DRAW_MODE_COUNT)
        return BattleReportError(SRC_LOC, 0, E_INVALIDARG, kSource, u"Invalid Argument. : mode=%u", mode);
    // Read before the creation, which may fill the slot; a slot that already held a task then gets
    // no start log for this mode.
    const bool filled = slot && *slot;
    const SBattleSubTaskDesc desc{.what = u"battle mode display",
                                  .parent = parent,
                                  .slot = slot,
                                  .movePriority = movePriority,
                                  .drawPriority = drawPriority,
                                  .move = InrMove,
                                  .draw = InrDraw};
    const HRESULT hr = CreateBattleSubTask<CWork_BattleDrawMode>(
        SRC_LOC, desc, nullptr, [mode](CTaskInfo*, CWork_BattleDrawMode* work) { return work->SetMode(mode) ? S_OK : E_INVALIDARG; });
    if (SUCCEEDED(hr) && !filled) Log(SRC_LOC, LOG_REPORT, u"battle mode display : mode %u", mode);
    return hr;
}
