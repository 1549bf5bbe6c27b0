/*
 * Fades honeycomb tiles in and out at randomly picked grid positions. Setup must come first, since
 * it builds the cell list that the other methods work on. Update then runs on elapsed
 * milliseconds: it moves a cell from the free list into its fade-in, hold and fade-out, and puts
 * it back when it is dark again. Draw only reads the states and alphas that Update left.
 */
#include "Game/StaffRole/RaudomHoneycomb.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/DirectGraphics/DrawQuad.h"
#include "Lib/app/Log.h"
#include "Platform/win/Random.h"

// Columns are 95 apart and every second one sits half a step lower: 135 lies midway between 80 and
// 190. The negative x ends the list.
const SHoneycombPoint kStaffRollHoneycombGrid[] = {
    {0, 80},    {0, 190},   {0, 300},   {0, 410},   {95, 135},  {95, 245},  {95, 355},  {190, 80},
    {190, 190}, {190, 300}, {190, 410}, {285, 135}, {285, 245}, {285, 355}, {380, 80},  {380, 190},
    {380, 300}, {380, 410}, {475, 135}, {475, 245}, {475, 355}, {570, 80},  {570, 190}, {570, 300},
    {570, 410}, {665, 135}, {665, 245}, {665, 355}, {-1, -1},
};

// Bad arguments are refused before Clear, so an earlier setup survives them.
HRESULT CRaudomHoneycomb::Setup(CVTexture* tile, const RECT* tileRect, const SHoneycombPoint* cells) {
    if (!tile || !tileRect || !cells) return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR, u"error");
    Clear();
    m_pTile = tile;
    m_TileRect = *tileRect;
    for (const SHoneycombPoint* cell = cells; cell->x >= 0; ++cell)
        m_Cells.push_back({cell->x, cell->y, 0, HONEYCOMB_FREE, 0});
    // The free list holds addresses of elements in m_Cells, so it is filled only once that list is
    // complete.
    ResetCells();
    return S_OK;
}

void CRaudomHoneycomb::ResetCells() {
    m_Free.clear();
    for (SHoneycombCell& cell : m_Cells) {
        cell.state = HONEYCOMB_FREE;
        cell.alpha = 0;
        m_Free.push_back(&cell);
    }
}

void CRaudomHoneycomb::Clear() {
    m_PickTimer = 0;
    m_Free.clear();
    m_Cells.clear();
}

void CRaudomHoneycomb::PickCell() {
    // Cells not in the free list are the busy ones: 28 cells with 25 free means 3 busy.
    if (m_Free.empty() || m_Cells.size() - m_Free.size() >= HONEYCOMB_MAX_BUSY) return;
    const size_t index = static_cast<size_t>(Platform::rand()) % m_Free.size();
    SHoneycombCell* cell = m_Free[index];
    m_Free.erase(m_Free.begin() + static_cast<std::ptrdiff_t>(index));
    cell->state = HONEYCOMB_FADE_IN;
    cell->timer = 0;
    cell->alpha = 0;
}

void CRaudomHoneycomb::Update(DWORD ms) {
    m_PickTimer += ms;
    if (m_PickTimer >= HONEYCOMB_PICK_MS) {
        // Time beyond the interval is dropped, so a long frame still starts at most one cell.
        m_PickTimer = 0;
        PickCell();
    }
    for (SHoneycombCell& cell : m_Cells) {
        switch (cell.state) {
            case HONEYCOMB_FADE_IN:
                cell.timer += ms;
                if (cell.timer >= HONEYCOMB_FADE_MS) {
                    cell.timer = 0;
                    cell.state = HONEYCOMB_SHOWN;
                    cell.alpha = 255;
                } else {
                    // Halfway through the fade this gives 127; the fade-out gives 128 there.
                    cell.alpha = static_cast<WORD>(255 * cell.timer / HONEYCOMB_FADE_MS);
                }
                break;
            case HONEYCOMB_SHOWN:
                cell.timer += ms;
                cell.alpha = 255;
                if (cell.timer >= HONEYCOMB_SHOW_MS) {
                    cell.timer = 0;
                    cell.state = HONEYCOMB_FADE_OUT;
                }
                break;
            case HONEYCOMB_FADE_OUT:
                cell.timer += ms;
                if (cell.timer >= HONEYCOMB_FADE_MS) {
                    cell.timer = 0;
                    cell.state = HONEYCOMB_FREE;
                    cell.alpha = 0;
                    m_Free.push_back(&cell);
                } else {
                    cell.alpha = static_cast<WORD>(255 - 255 * cell.timer / HONEYCOMB_FADE_MS);
                }
                break;
            default:
                break;
        }
    }
}

HRESULT CRaudomHoneycomb::Draw(DWORD alpha) {
    g_Graphics.ApplyDefaultStates();
    for (const SHoneycombCell& cell : m_Cells) {
        if (cell.state == HONEYCOMB_FREE || cell.alpha == 0) continue;
        // Both alphas scale together: 128 and 128 give 64.
        const HRESULT hr =
            DrawTexture(&g_Graphics, nullptr, cell.x, cell.y, m_pTile, &m_TileRect, 0.0f, 0.0f, 1.0f, 1.0f,
                        0.0f, RGB(255, 255, 255), static_cast<WORD>(cell.alpha * alpha / 255), 0);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}
