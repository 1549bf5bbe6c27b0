// The vertical command menu that the status screens slide out from the left edge: one base item
// with one button per entry, a blinking focus highlight, disabled entries drawn dark and a result
// that the owner polls each frame. The skill screen's entry lists are built here too. Main thread
// only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/UserInterface/GsUIFControl.h"

namespace StatusWindow {
class CStatusWindowResource;
}  // namespace StatusWindow

constexpr DWORD DECK_MENU_MAX_ENTRIES = 100;
constexpr DWORD DECK_MENU_QUADS = 256;
constexpr DWORD DECK_MENU_IMAGES = 3;

// A label rectangle of the resource's page texture 1.
struct SDeckMenuImage {
    INT x;
    INT y;
    INT width;
    INT height;
    INT reserved[3];
};

// One entry as its owner declares it; the menu keeps a copy.
struct SDeckMenuEntry {
    WORD id;  // the owner's command id; a choice answers id + 2
    INT x;    // replaced by 0
    INT y;    // replaced by the heights of the entries above
    INT width;
    INT height;
    INT reserved[2];
    SDeckMenuImage images[DECK_MENU_IMAGES];  // the label is drawn from the first
};

// The skill screen's commands.
enum EDeckMenuCommand : WORD {
    DECK_MENU_DECK0 = 0,
    DECK_MENU_DECK1 = 1,
    DECK_MENU_DECK2 = 2,
    DECK_MENU_CLEAR_ALL = 3,
    DECK_MENU_CHARA = 4,
    DECK_MENU_DECK3 = 5,
    DECK_MENU_ENEMY = 6,
    DECK_MENU_TRAINING = 7,
    DECK_MENU_INFO = 8,
};

// What GetResult answers besides id + 2.
constexpr DWORD DECK_MENU_PENDING = 0;
constexpr DWORD DECK_MENU_CANCELLED = 1;

namespace StatusWindow {

class CDeckMenu {
public:
    CDeckMenu();
    // The items go with the owner's item tree.
    virtual ~CDeckMenu();
    CDeckMenu(const CDeckMenu&) = delete;
    CDeckMenu& operator=(const CDeckMenu&) = delete;

    // E_INVALIDARG (logged) for null entries, a count outside 1..100, no resource or no control.
    // The base item under the parent (null: the root) with the id, the entries stacked from y 0
    // at x 0, every item disabled; the menu starts closed.
    HRESULT Create(const SDeckMenuEntry* entries, DWORD count, CStatusWindowResource* resource,
                   GsUIF::CControl* control, GsUIF::CItem* parentItem, WORD baseItemId);
    // One button per entry under the base item, disabled with the base item.
    HRESULT BuildItems();
    // Moves the entries by the difference to the last origin.
    void MoveTo(INT x, INT y);
    // Enables everything, clears the result and focuses the first entry.
    void Open();
    void EnableAll(bool enable);
    // 0, or 1 when no entry has the id. A disabled entry keeps the focus but refuses a choice.
    DWORD SetEntryEnabled(WORD id, bool enable);
    // DECK_MENU_PENDING, DECK_MENU_CANCELLED, or the chosen entry's id + 2.
    DWORD GetResult() const;
    bool IsClosed() const { return m_Open == 0; }
    // Cancel or a right click newly pressed closes an open menu; else the blink advances.
    void Update(DWORD frameTime);
    // Plates, the focus highlight and the labels from page texture 1; nothing while closed.
    HRESULT Draw();

    GsUIF::CItem* GetBaseItem() const { return m_pBaseItem; }
    GsUIF::CItem* GetEntryItem(DWORD index) const { return index < m_Count ? m_Items[index].item : nullptr; }
    const SDeckMenuEntry& GetEntry(DWORD index) const { return m_Entries[index]; }
    DWORD GetCount() const { return m_Count; }
    INT GetFocused() const { return m_Focused; }
    // 1 when the last choice or cancel came from the mouse.
    BYTE GetMouse() const { return m_Mouse; }
    BYTE IsCancelled() const { return m_Closed; }
    DWORD GetEntryState(DWORD index) const { return index < m_Count ? m_Items[index].state : 0; }

private:
    struct SItem {
        GsUIF::CItem* item = nullptr;
        DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
        const SDeckMenuImage* images = nullptr;
        BYTE disabled = 0;
    };

    static int InrItemProc(GsUIF::CItem* item, DWORD message, void* parameter, void* user);
    int InrOnNotify(const GsUIF::SUIFNotify* notify);
    INT InrIndexOf(const GsUIF::CItem* item) const;
    void InrCancel(BYTE mouse);
    void InrChoose(DWORD index, BYTE mouse);

    SDeckMenuEntry m_Entries[DECK_MENU_MAX_ENTRIES] = {};
    CStatusWindowResource* m_pResource = nullptr;
    GsUIF::CControl* m_pControl = nullptr;
    GsUIF::CItem* m_pParentItem = nullptr;
    GsUIF::CItem* m_pBaseItem = nullptr;
    WORD m_BaseItemId = 0;
    SItem m_Items[DECK_MENU_MAX_ENTRIES];
    DWORD m_Count = 0;
    CGsSprite m_Sprite;
    INT m_Focused = -1;
    INT m_Chosen = -1;
    BYTE m_Mouse = 0;
    BYTE m_Open = 0;
    BYTE m_Closed = 0;
    INT m_OriginX = 0;
    INT m_OriginY = 0;
    CCursorBlinkMotion m_Blink;
    WORD m_BlinkValue = 0;
};

// The skill screen's menu in the window's mode, as the menu's entries top to bottom: the number
// of entries written (at most 9). The training entry only while IsTrainingEnabled.
DWORD BuildSkillDeckMenuEntries(DWORD mode, SDeckMenuEntry* out);

}  // namespace StatusWindow
