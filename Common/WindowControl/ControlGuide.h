// The on-screen control guide: a strip of hints that system screens show at the edge of the
// screen. Each hint shows, for the actions of its mask, the keyboard keys the player has bound to
// them as key-cap icons, followed by a label naming the function. One global guide; its image
// "ControlGuide.png" of "gd.arc" is loaded once at start-up. A screen sets the entries, position,
// alignment and opacity and calls Draw from its own draw function. The image's system copy is
// kept only once a screen copies a label into it; until then a reset reads the file again. Main
// thread only.
#pragma once

#include <map>

#include "Common/DirectGraphics/DrawSprite.h"
#include "Common/DirectGraphics/Texture.h"
#include "Platform/win/WinError.h"

// One hint. Screens keep them in static tables and pass null-terminated lists of pointers.
struct SControlGuideEntry {
    ULONGLONG actions;  // the actions whose keys are shown
    INT labelX, labelY;
    INT labelAdvance;  // where the next entry starts after the label
    INT labelSrcX, labelSrcY, labelWidth, labelHeight;
    // Null: the rectangle lies in the guide image's label area, relative to its corner.
    CSTexture* labelImage;
};

// A key's icon: up to two parts drawn one after the other; a part of no width or height is not
// drawn and takes no room.
struct SControlGuideIcon {
    LONG key;  // keyboard virtual-key code; -1 for the default record
    const WCHAR* name;
    SSpritePart parts[2];
};

constexpr UINT CONTROL_GUIDE_MAX_ENTRIES = 6;
constexpr UINT CONTROL_GUIDE_QUADS = 18;
constexpr INT CONTROL_GUIDE_LABEL_X = 248;
constexpr INT CONTROL_GUIDE_LABEL_Y = 334;
constexpr INT CONTROL_GUIDE_ENTRY_GAP = 10;
// Action bits of one entry that look for a key; later ones are ignored.
constexpr UINT CONTROL_GUIDE_ACTIONS_PER_ENTRY = 4;
constexpr DWORD CONTROL_GUIDE_ALIGN_LEFT = 0;
constexpr DWORD CONTROL_GUIDE_ALIGN_RIGHT = 1;
constexpr DWORD CONTROL_GUIDE_ALIGN_CENTER = 2;
constexpr HRESULT E_CONTROL_GUIDE_FULL = MakeHr(0x80070103);
constexpr HRESULT E_CONTROL_GUIDE_NOT_LOADED = MakeHr(0x8000000A);

// The key icon table (110 rows) and its default record.
const SControlGuideIcon* GetControlGuideIcons(size_t* count);
const SControlGuideIcon& GetControlGuideDefaultIcon();
// A map from key code to row; E_FAIL (logged) when two rows share a key.
HRESULT BuildControlGuideIconMap(const SControlGuideIcon* rows, size_t count, std::map<LONG, size_t>* map);
// The icon of a key by its low byte; the default record for a key without a row.
const SControlGuideIcon& FindControlGuideIcon(LONG key);

class CUserControlGuide : private ITextureReader {
public:
    CUserControlGuide() = default;
    virtual ~CUserControlGuide() { Release(); }
    CUserControlGuide(const CUserControlGuide&) = delete;
    CUserControlGuide& operator=(const CUserControlGuide&) = delete;

    // Frees the sprite and both images; no entries.
    void Release();

    // Clears, then adds every entry of the null-terminated list in order; the first failure stops
    // the list and is answered (the entries added before it stay). With a shared label image
    // every entry takes its label from it. E_INVALIDARG for a null list.
    HRESULT SetEntries(const SControlGuideEntry* const* entries, CSTexture* labelImage);
    // E_INVALIDARG for null; E_CONTROL_GUIDE_FULL with six entries; E_CONTROL_GUIDE_NOT_LOADED
    // before the image is loaded. A label from an image is copied into the guide image's label
    // area below the labels copied before it.
    HRESULT AddEntry(const SControlGuideEntry* entry, CSTexture* labelImage = nullptr);
    void Clear();
    // 1 without change when the value is set already; else 0.
    HRESULT SetPosition(INT x, INT y);
    HRESULT SetOpacity(DWORD opacity);      // 256 and above become 255
    HRESULT SetAlignment(DWORD alignment);  // E_INVALIDARG above 2
    // Rebuilds the strip when something changed, then draws it (in the clip rectangle when given).
    HRESULT Draw(const RECT* clip);
    // The strip's quads from the current entries and key assignment.
    void Rebuild();

    bool IsLoaded() const { return m_pVTexture != nullptr; }
    bool IsChanged() const { return m_Changed; }
    UINT GetEntryCount() const { return m_EntryCount; }
    const SControlGuideEntry& GetEntry(UINT n) const { return m_Entries[n]; }
    const CGsSprite& GetSprite() const { return m_Sprite; }

private:
    friend HRESULT LoadControlGuideResources();

    // The image as the file has it: its copy is dropped once uploaded, until a label is copied in.
    HRESULT ReadPictureAgain(CSTexture* texture) override;

    CGsSprite m_Sprite;
    INT m_X = 0;
    INT m_Y = 0;
    WORD m_Opacity = 255;
    DWORD m_Alignment = CONTROL_GUIDE_ALIGN_LEFT;
    SControlGuideEntry m_Entries[CONTROL_GUIDE_MAX_ENTRIES] = {};
    UINT m_EntryCount = 0;
    bool m_Changed = false;
    INT m_UsedLabelHeight = 0;
    CSTexture m_Image;
    CVTexture* m_pVTexture = nullptr;
};

// Releases first, then builds the icon map (once), creates the sprite, loads the image into
// system and video memory and resets position, opacity, alignment and entries. A failure is
// logged and answered.
HRESULT LoadControlGuideResources();

// The on-screen control guide.
extern CUserControlGuide g_UserControlGuide;
