/*
 * Runs a vertical pop-up menu whose entries are focusable items of the UI control, and supplies
 * the entry lists for the skill deck. Create copies the entries and builds disabled items; Open
 * enables them and focuses the first. While the menu is open, item notifications arrive at
 * InrItemProc and change focus, press state and choice, while Update handles cancelling and the
 * blink and Draw paints the result. The caller polls GetResult, which stays pending until an entry
 * is chosen or the menu is cancelled.
 */
#include "Game/StatusWindow/DeckMenu.h"

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/TaskSystem/TaskFrameInput.h"
#include "Game/StatusWindow/StatusWindow.h"
#include "Game/StatusWindow/StatusWindowResource.h"
#include "Lib/app/Log.h"
#include "Lib/dx/InputActions.h"

using namespace GsUIF;

namespace StatusWindow {

namespace {

constexpr RECT kPlate = {855, 989, 1024, 1024};
constexpr RECT kHighlight = {693, 780, 862, 815};
// Items sit where their labels are drawn; plate and highlight, both 169 by 35, start this far to
// the left and above.
constexpr INT kPlateOffsetX = 20;
constexpr INT kPlateOffsetY = 5;
// Tint for the label of a disabled entry, in place of white.
constexpr COLORREF kDisabledLabel = 0x202020;

// Turns a position and size into edges: {693, 815, 97, 25} becomes 693..790 by 815..840.
RECT ImageRect(const SDeckMenuImage& image) {
    return {image.x, image.y, image.x + image.width, image.y + image.height};
}

}  // namespace

CDeckMenu::CDeckMenu() = default;

CDeckMenu::~CDeckMenu() {
    m_Sprite.Release();
}

// Entries are copied into the menu's arrays, hence the upper limit on count. parentItem may be
// null, since it is passed on unchecked. The menu stays closed until Open.
HRESULT CDeckMenu::Create(const SDeckMenuEntry* entries, DWORD count, CStatusWindowResource* resource,
                          CControl* control, CItem* parentItem, WORD baseItemId) {
    if (!entries || count < 1 || count > DECK_MENU_MAX_ENTRIES || !resource || !control)
        return LogHr(E_INVALIDARG, SRC_LOC, LOG_ERROR,
                     u"error : deck menu of %u entries, resource %s, control %s", count,
                     resource ? u"set" : u"none", control ? u"set" : u"none");
    HRESULT hr = m_Sprite.Create(DECK_MENU_QUADS);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck menu sprite : hr=0x%08x", hr);
    m_pResource = resource;
    m_pControl = control;
    m_pParentItem = parentItem;
    m_BaseItemId = baseItemId;
    // The base item keeps this as its user pointer, so the menu must not move in memory or go away
    // while the item can still receive messages.
    hr = CreatePlainItem(&m_pBaseItem, control, parentItem, baseItemId, 0, 0, InrItemProc, this,
                         UIF_ITEM_KEEP_ENABLED);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck menu base item %u : hr=0x%08x", baseItemId, hr);
    INT y = 0;
    for (DWORD i = 0; i < count; ++i) {
        m_Entries[i] = entries[i];
        // The caller's positions are dropped and the entries stacked by height: three of height 25
        // land at y 0, 25 and 50.
        m_Entries[i].x = 0;
        m_Entries[i].y = y;
        y += entries[i].height;
    }
    m_Count = count;
    m_Open = 0;
    m_Closed = 0;
    m_Chosen = -1;
    m_Focused = -1;
    return BuildItems();
}

HRESULT CDeckMenu::BuildItems() {
    if (!m_pControl || !m_pBaseItem) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck menu not created");
    for (DWORD i = 0; i < m_Count; ++i) {
        const SDeckMenuEntry& entry = m_Entries[i];
        SUIFItemDesc desc{};
        // The item id is the index in the menu, not the entry's own id, which only SetEntryEnabled
        // and GetResult deal in.
        desc.id = static_cast<WORD>(i);
        desc.flags = UIF_ITEM_FOCUSABLE | UIF_ITEM_WALK_FIRST_STOP;
        desc.x = entry.x + m_OriginX;
        desc.y = entry.y + m_OriginY;
        desc.width = entry.width;
        desc.height = entry.height;
        desc.linkUp = UIF_LINK_PREVIOUS;
        desc.linkDown = UIF_LINK_NEXT;
        desc.linkLeft = UIF_LINK_NEXT;
        desc.linkRight = UIF_LINK_NEXT;
        // Clears the state and disabled marks too, so SetEntryEnabled belongs after Create.
        m_Items[i] = SItem{};
        const HRESULT hr = m_pControl->CreateItem(&m_Items[i].item, m_pBaseItem, u"Button", &desc, nullptr);
        if (FAILED(hr))
            return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck menu entry %u (id %u) : hr=0x%08x", i,
                         static_cast<DWORD>(entry.id), hr);
        // Points into m_Entries, the menu's own copy, so the caller's array need not outlive
        // Create.
        m_Items[i].images = entry.images;
    }
    EnableAll(false);
    return S_OK;
}

// Shifts each item by the difference to the last origin: going from x 100 to 130 moves an item at
// 150 to 180. With no items yet, only the origin is stored, and BuildItems adds it later.
void CDeckMenu::MoveTo(INT x, INT y) {
    const INT dx = x - m_OriginX, dy = y - m_OriginY;
    for (DWORD i = 0; i < m_Count; ++i) {
        CItem* item = m_Items[i].item;
        if (item) item->SetPosition(item->GetDesc().x + dx, item->GetDesc().y + dy);
    }
    m_OriginX = x;
    m_OriginY = y;
}

// Clearing m_Chosen and m_Closed sets GetResult back to pending, so a menu can be opened again
// after an earlier answer.
void CDeckMenu::Open() {
    m_Open = 1;
    EnableAll(true);
    m_Chosen = -1;
    m_Closed = 0;
    if (m_Count > 0 && m_Items[0].item) m_Items[0].item->SetFocus(0);
    Log(SRC_LOC, LOG_REPORT, u"side menu : open with %u entries", m_Count);
}

void CDeckMenu::EnableAll(bool enable) {
    if (m_pBaseItem) m_pBaseItem->Enable(enable);
    for (DWORD i = 0; i < m_Count; ++i)
        if (m_Items[i].item) m_Items[i].item->Enable(enable);
}

// Returns 0 when the entry was found and 1 when no entry has the id. The UI item itself stays
// enabled, so a disabled entry can still take the focus; it is drawn dark and refuses to be
// chosen.
DWORD CDeckMenu::SetEntryEnabled(WORD id, bool enable) {
    for (DWORD i = 0; i < m_Count; ++i) {
        if (m_Entries[i].id != id) continue;
        m_Items[i].disabled = enable ? 0 : 1;
        return 0;
    }
    return 1;
}

DWORD CDeckMenu::GetResult() const {
    // m_Chosen is an index and is turned into the entry's id plus 2, so id 4 is reported as 6.
    if (m_Chosen >= 0) return m_Entries[m_Chosen].id + 2u;
    return m_Closed ? DECK_MENU_CANCELLED : DECK_MENU_PENDING;
}

void CDeckMenu::Update(DWORD frameTime) {
    const STaskFrameInput& input = GetFrameInput();
    if (m_Open && input.IsPressed(INPUT_CANCEL | INPUT_RIGHT_CLICK)) {
        // Records whether the mouse or a key cancelled. With both in the same frame, the mouse
        // wins.
        InrCancel(input.IsPressed(INPUT_RIGHT_CLICK) ? 1 : 0);
        return;
    }
    m_BlinkValue = m_Blink.Advance(frameTime);
}

// Paints in three passes, plates, then highlight, then labels, so that the highlight covers its
// plate but not the text. A closed menu draws nothing and reports success.
HRESULT CDeckMenu::Draw() {
    if (!m_Open || !m_pResource) return S_OK;
    CVTexture* page = m_pResource->GetPageTexture(1);
    if (!page) return LogHr(E_FAIL, SRC_LOC, LOG_ERROR, u"error : deck menu without its page");
    m_Sprite.SetTexture(page);
    HRESULT hr = m_Sprite.SetBlendMode(0);
    DWORD drawn = 0;
    for (; drawn < m_Count && SUCCEEDED(hr); ++drawn) {
        const SItem& it = m_Items[drawn];
        // Stops at the first incomplete entry. drawn then bounds the later passes, which can use
        // images and item without checking them again.
        if (!it.images || !it.item) break;
        hr = m_Sprite.AddRect(it.item->GetAbsoluteX() - kPlateOffsetX, it.item->GetAbsoluteY() - kPlateOffsetY,
                              kPlate.right - kPlate.left, kPlate.bottom - kPlate.top, &kPlate, 0xFFFFFF, 255);
    }
    if (SUCCEEDED(hr) && m_Focused >= 0 && static_cast<DWORD>(m_Focused) < drawn) {
        const SItem& it = m_Items[m_Focused];
        // A pressed entry is lit steadily; a focused one pulses, with a blink value of 0 giving
        // 127 and one of 200 giving 227.
        const WORD alpha = it.state == 2 ? 255 : static_cast<WORD>(m_BlinkValue / 2 + 127);
        hr = m_Sprite.AddRect(it.item->GetAbsoluteX() - kPlateOffsetX, it.item->GetAbsoluteY() - kPlateOffsetY,
                              kHighlight.right - kHighlight.left, kHighlight.bottom - kHighlight.top, &kHighlight,
                              0xFFFFFF, alpha);
    }
    for (DWORD i = 0; i < drawn && SUCCEEDED(hr); ++i) {
        const SItem& it = m_Items[i];
        const RECT label = ImageRect(it.images[0]);
        hr = m_Sprite.AddRect(it.item->GetAbsoluteX(), it.item->GetAbsoluteY(), it.images[0].width,
                              it.images[0].height, &label, it.disabled ? kDisabledLabel : 0xFFFFFF, 255);
    }
    if (SUCCEEDED(hr)) hr = m_Sprite.Draw(&g_Graphics, nullptr);
    if (FAILED(hr)) return LogHr(hr, SRC_LOC, LOG_ERROR, u"error : deck menu draw : hr=0x%08x", hr);
    return S_OK;
}

// Receives the base item's messages, with the menu as user. Whatever does not concern the menu's
// own entries goes to the default handler.
int CDeckMenu::InrItemProc(CItem* item, DWORD message, void* parameter, void* user) {
    auto* menu = static_cast<CDeckMenu*>(user);
    if (menu && parameter) {
        if (message == UIF_MSG_FOCUS_OFFER && menu->m_Count > 0 && menu->m_Items[0].item) {
            // Focus offered to the base item is redirected to the first entry; the default handler
            // must run afterwards so that it sees the new target.
            static_cast<SUIFFocusOffer*>(parameter)->target = menu->m_Items[0].item;
            return DefaultItemProc(item, message, parameter, user);
        }
        if (message == UIF_MSG_NOTIFY) {
            const auto* notify = static_cast<const SUIFNotify*>(parameter);
            if (notify->sender && menu->InrIndexOf(notify->sender) >= 0) return menu->InrOnNotify(notify);
        }
    }
    return DefaultItemProc(item, message, parameter, user);
}

INT CDeckMenu::InrIndexOf(const CItem* item) const {
    for (DWORD i = 0; i < m_Count; ++i)
        if (m_Items[i].item == item) return static_cast<INT>(i);
    return -1;
}

// Keeps each entry's state: 0 without focus, 1 focused, 2 pressed. The sender must be one of the
// entries, because the index is used unchecked; InrItemProc makes sure of that.
int CDeckMenu::InrOnNotify(const SUIFNotify* notify) {
    const INT index = InrIndexOf(notify->sender);
    SItem& it = m_Items[index];
    switch (notify->code) {
        case UIF_NOTIFY_FOCUS_POINTER:
        case UIF_NOTIFY_FOCUS_KEY:
            it.state = 1;
            m_Focused = index;
            PlaySystemSe(SYSTEM_SE_FOCUS);
            return 0;
        case UIF_NOTIFY_PRESSED:
            if (it.state != 1) m_Blink.SetPhase(0.5f);
            it.state = 2;
            return 0;
        case UIF_NOTIFY_LEFT_PRESSED:
            it.state = 1;
            m_Blink.SetPhase(0.5f);
            return 0;
        case UIF_NOTIFY_FOCUS_LOST:
            it.state = 0;
            m_Focused = -1;
            return 0;
        case UIF_NOTIFY_INPUT: {
            // Only this code carries the longer input structure, so the cast is valid in this case
            // alone.
            const auto* input = reinterpret_cast<const SUIFInputNotify*>(notify);
            // Right closes the menu like a cancel by key, and 1 is returned for it; every other
            // path here returns 0.
            if (!(input->input.pressedOrRepeat & INPUT_RIGHT)) return 0;
            InrCancel(0);
            return 1;
        }
        case UIF_NOTIFY_CLICKED:
        case UIF_NOTIFY_DECIDE:
            it.state = 1;
            m_Blink.SetPhase(0.5f);
            // A refused entry leaves the menu open and the choice unset, so GetResult stays
            // pending.
            if (it.disabled) {
                PlaySystemSe(SYSTEM_SE_REFUSED);
                return 0;
            }
            InrChoose(static_cast<DWORD>(index), notify->code == UIF_NOTIFY_CLICKED ? 1 : 0);
            return 0;
        default:
            return 0;
    }
}

// m_Chosen is still -1 from Open, so setting m_Closed is enough for GetResult to report a cancel.
void CDeckMenu::InrCancel(BYTE mouse) {
    m_Mouse = mouse;
    EnableAll(false);
    m_Open = 0;
    m_Closed = 1;
    PlaySystemSe(SYSTEM_SE_CLOSE);
}

// Leaves m_Closed at 0, as GetResult looks at the choice first. Clearing m_Open stops both drawing
// and the cancel check in Update.
void CDeckMenu::InrChoose(DWORD index, BYTE mouse) {
    PlaySystemSe(SYSTEM_SE_DECIDE);
    m_Mouse = mouse;
    m_Chosen = static_cast<INT>(index);
    if (m_pBaseItem) m_pBaseItem->Enable(false);
    m_Focused = -1;
    m_Open = 0;
}

namespace {

constexpr INT kEntryWidth = 133;
constexpr INT kEntryHeight = 25;

// The id directly picks a row of kImages, so it must lie within 0..8. Label widths differ, but
// every entry gets the same 133 by 25 area.
SDeckMenuEntry SkillEntry(WORD id) {
    static constexpr SDeckMenuImage kImages[9][DECK_MENU_IMAGES] = {
        {{693, 815, 97, 25, {}}, {881, 600, 97, 25, {}}, {881, 600, 97, 25, {}}},
        {{693, 840, 132, 25, {}}, {838, 840, 132, 25, {}}, {881, 624, 132, 25, {}}},
        {{693, 865, 133, 25, {}}, {838, 865, 133, 25, {}}, {881, 649, 133, 25, {}}},
        {{693, 890, 62, 25, {}}, {838, 890, 62, 25, {}}, {881, 674, 62, 25, {}}},
        {{693, 940, 97, 25, {}}, {838, 940, 97, 25, {}}, {881, 724, 97, 25, {}}},
        {{881, 785, 127, 25, {}}, {881, 785, 127, 25, {}}, {881, 885, 127, 25, {}}},
        {{881, 810, 127, 25, {}}, {881, 810, 127, 25, {}}, {881, 910, 127, 25, {}}},
        {{693, 915, 114, 25, {}}, {838, 915, 114, 25, {}}, {881, 699, 114, 25, {}}},
        {{881, 885, 127, 25, {}}, {881, 885, 127, 25, {}}, {881, 885, 127, 25, {}}},
    };
    SDeckMenuEntry entry{};
    entry.id = id;
    entry.width = kEntryWidth;
    entry.height = kEntryHeight;
    for (DWORD i = 0; i < DECK_MENU_IMAGES; ++i) entry.images[i] = kImages[id][i];
    return entry;
}

}  // namespace

// Writes the entries in display order and returns how many. out must have room for the longest
// list, the nine entries of kMenuEnemy. A mode without a list of its own gets kMenu.
DWORD BuildSkillDeckMenuEntries(DWORD mode, SDeckMenuEntry* out) {
    static constexpr WORD kMenu[] = {0, 1, 2, 5, 4, 3, 7, 8};
    static constexpr WORD kMenuEnemy[] = {0, 1, 2, 5, 4, 3, 6, 7, 8};
    static constexpr WORD kBattle[] = {4, 6, 5, 8};
    static constexpr WORD kLocked[] = {0, 1, 2, 5, 4, 3, 6, 8};
    const WORD* ids = kMenu;
    DWORD count = std::size(kMenu);
    if (mode == STATUS_MODE_MENU_ENEMY) {
        ids = kMenuEnemy;
        count = std::size(kMenuEnemy);
    } else if (mode == STATUS_MODE_BATTLE) {
        ids = kBattle;
        count = std::size(kBattle);
    } else if (mode == STATUS_MODE_BATTLE_LOCKED) {
        ids = kLocked;
        count = std::size(kLocked);
    }
    // The comparison relies on the order of the mode constants: training is offered only for modes
    // up to STATUS_MODE_MENU_ENEMY.
    const bool training = mode <= STATUS_MODE_MENU_ENEMY && IsTrainingEnabled();
    DWORD n = 0;
    // Dropped entries leave no gap, because n advances only when one is written.
    for (DWORD i = 0; i < count; ++i)
        if (ids[i] != DECK_MENU_TRAINING || training) out[n++] = SkillEntry(ids[i]);
    return n;
}

}  // namespace StatusWindow
