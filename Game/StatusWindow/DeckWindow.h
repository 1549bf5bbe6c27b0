// The pieces of the deck screen: the records of its seventy items, a point that slides over a
// time, and the deck panel (`CDeckWindow`): twelve cells, an optional row-selector tab group,
// a nine-slice frame, a slide and a brightness fade. Panels 0..2 show deck slots or party members,
// panel 3 the current member's set. Main thread only.
#pragma once

#include "Common/AnimationControl/CircularBlinkMotion.h"
#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/WindowControl/PolyWindow.h"
#include "Game/StatusWindow/StatusText.h"
#include "Game/battlepart/battlecommon/BattleTween.h"

struct SCharSkill;
namespace GsUIF {
class CControl;
class CItem;
}  // namespace GsUIF

namespace StatusWindow {

class CStatusWindowResource;

constexpr DWORD DECK_CELLS = 12;
constexpr DWORD DECK_LIST_PANELS = 3;
constexpr DWORD DECK_PANELS = 4;
constexpr DWORD DECK_SET_PANEL = 3;
constexpr DWORD DECK_ITEMS = 70;
constexpr DWORD DECK_TEXTS = 2 * DECK_ITEMS;
constexpr DWORD DECK_ROW_SELECTORS = 3;
// Item ids.
constexpr WORD DECK_ID_FIRST_ROW_SELECTOR = 48;
constexpr WORD DECK_ID_FIRST_HEADER = 60;
constexpr WORD DECK_ID_SET_HEADER = 63;
constexpr WORD DECK_ID_ARROW_PREVIOUS = 64;
constexpr WORD DECK_ID_ARROW_NEXT = 65;
constexpr WORD DECK_ID_SIDE_TAB = 67;
constexpr WORD DECK_ID_SIDE_MENU = 68;
constexpr WORD DECK_ID_SCROLL_BAR = 69;
constexpr WORD DECK_ID_SET_CELLS = 36;
constexpr DWORD DECK_LABEL_MAX = 10;
constexpr DWORD DECK_SLIDE_MS = 160;

// One image of an item: offset from the item, source rectangle of window image 2, flags.
struct SDeckButtonImage {
    INT x, y;
    INT srcX, srcY, width, height;
    DWORD flags;
};

// One item of the screen, by id; item null when the id is not created in the screen's mode.
struct SDeckSelectButton {
    GsUIF::CItem* item = nullptr;
    DWORD state = 0;  // 0 normal, 1 focused, 2 pressed
    const SDeckButtonImage* images = nullptr;  // normal, focused, pressed
    DWORD colour = 0xFFFFFF;
    CStatusText* texts[2] = {};  // the skill's short name and its kind label
    SCharSkill* skill = nullptr;
    BYTE flag = 0;
};

class CMoveTarget {
public:
    CMoveTarget() = default;
    virtual ~CMoveTarget() = default;

    void Start(float x0, float y0, float x1, float y1, DWORD ms);
    // A move whose time is 0 arrives on its first update.
    HRESULT Update(DWORD ms);
    // Truncated to whole pixels.
    void GetPosition(INT* x, INT* y) const;
    bool IsMoving() const { return m_Moving != 0; }
    bool HasArrived() const { return m_Arrived != 0; }

private:
    float m_StartX = 0, m_StartY = 0;
    float m_EndX = 0, m_EndY = 0;
    float m_X = 0, m_Y = 0;
    DWORD m_Duration = 0;
    DWORD m_Elapsed = 0;
    BYTE m_Moving = 0;
    BYTE m_Arrived = 0;
};

// What a panel draws with, set by the screen for each frame.
struct SDeckPanelDraw {
    CGsSprite* sprite;
    CVTexture* page;  // window image 2
    WORD screenAlpha;
    WORD blink;
    bool highlighted;
    bool party;         // the screen is in party mode
    LONG selectedRow;   // the member's selected row in party mode, -1 none
    INT hoveredRow;     // the hovered row selector, -1 none
    DWORD rowPressed;   // the state of the selected row's selector
    const SSpritePart* digits;  // 13 parts
    const SSpritePart* smallDigits;
};

class CDeckWindow {
public:
    CDeckWindow() = default;
    CDeckWindow(const CDeckWindow&) = delete;
    CDeckWindow& operator=(const CDeckWindow&) = delete;

    // Twelve cells first..first + 11 (disabled, their two texts on the glyph buffer) and, with row
    // images, three row selectors under the root item; the frame from the panel template. E_FAIL (logged) for a panel
    // above 3 or a missing argument.
    HRESULT Setup(DWORD panel, CVTexture* page, GsUIF::CItem* root, GsUIF::CControl* control,
                  SDeckSelectButton* buttons, const SDeckButtonImage* const* cellImages, WORD firstCell,
                  const SDeckButtonImage* const* rowImages, WORD firstRow, CTextFieldCharTextureBuffer* glyphs);
    // The cells and row selectors move with the panel; the header stands at (x, y).
    void SetPosition(INT x, INT y);
    void SlideTo(INT x, INT y, DWORD ms);
    void FadeTo(DWORD value, DWORD ms);
    // A panel that holds nothing is only ever disabled.
    void EnableItems(bool enable);
    // 0 for one of the panel's cells, else -1.
    INT FindCell(DWORD id) const;
    HRESULT Update(DWORD ms);
    HRESULT Draw(const SDeckPanelDraw& d);
    // The cell of its skill, or only its frame and backdrop without one.
    HRESULT DrawCell(const SDeckPanelDraw& d, DWORD id, WORD alpha);
    // E_FAIL (logged) above 10 or 9.
    HRESULT SetNumberLabel(DWORD label);
    HRESULT SetModeLabel(DWORD label);

    INT GetX() const { return m_X; }
    INT GetY() const { return m_Y; }
    DWORD GetBrightness() const { return m_Brightness; }
    bool IsMoving() const { return m_Move.IsMoving(); }
    bool HasArrived() const { return m_Move.HasArrived(); }
    DWORD GetNumberLabel() const { return m_NumberLabel; }
    DWORD GetModeLabel() const { return m_ModeLabel; }

    BYTE m_Shown = 0;
    BYTE m_Used = 0;
    INT m_CharId = -1;
    DWORD m_Colour = 0xFFFFFF;
    DWORD m_Alpha = 255;
    WORD m_FirstCell = 0;
    WORD m_FirstRow = 0;
    bool m_HasRows = false;

private:
    // The frame colour of the panel for its alpha byte.
    DWORD InrFrameColour(BYTE alpha) const;

    SDeckSelectButton* m_pButtons = nullptr;
    DWORD m_Panel = 0;
    CMoveTarget m_Move;
    CTween m_Fade;
    CPolyWindow m_Frame;
    CCursorBlinkMotion m_Blink;
    DWORD m_Brightness = 255;
    INT m_X = 0;
    INT m_Y = 0;
    DWORD m_NumberLabel = 0;
    DWORD m_ModeLabel = 0;
};

// The nine-slice panel frame of window image 2: the 17 x 17 square at (1, 810), margins 9.
HRESULT SetupDeckPanelFrame(CPolyWindow* frame, CVTexture* page);

// A "Button" item of the deck screen under the root at the control's input level, flags 5, at
// the place with the links up, down, left, right (ids or GsUIF links), into its record with its
// images. The failure is logged.
HRESULT CreateDeckButton(GsUIF::CControl* control, GsUIF::CItem* root, SDeckSelectButton* buttons, WORD id,
                         const RECT& place, const DWORD links[4], const SDeckButtonImage* images);

// The home places of the three list panels.
constexpr POINT DECK_PANEL_HOME[DECK_LIST_PANELS] = {{65, 74}, {300, 74}, {535, 74}};
// The member's name image of window image 2 for a character icon index, or null: icon 0 takes
// the hero's alternative name while it is active.
const RECT* DeckMemberName(INT icon);

}  // namespace StatusWindow
