// The prologue's backdrop while the logo part stands in for the adventure: the night sky fades in
// out of black, crosses to the lamp-lit street, is wiped to the lamp square, the square breaks up
// in a mosaic back into the night sky, and the street turns in over the sky. The pictures are
// images 0 to 2 of "bg0000.vyk"; the transitions sit just above the backdrop, under the message
// window. Main thread only.
#pragma once

#include "Common/DirectGraphics/Texture.h"
#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD PROLOGUE_PICTURES = 3;
constexpr DWORD PROLOGUE_DRAW_PRIORITY = 0x100;
constexpr DWORD PROLOGUE_TRANS_DRAW_PRIORITY = 0x200;

// One change of picture: when it starts, what it shows next and how long it runs.
struct SPrologueStep {
    DWORD at;        // ms after the backdrop started
    DWORD kind;      // 0 fade in from black, 1 cross-fade, 2 wipe, 3 mosaic, 4 roll-flip
    DWORD picture;   // 0 night sky, 1 street, 2 square
    DWORD duration;  // ms
};
constexpr SPrologueStep PROLOGUE_STEPS[] = {
    {0, 0, 0, 1000}, {3000, 1, 1, 1000}, {6000, 2, 2, 1200}, {9000, 3, 0, 1000}, {12000, 4, 1, 1000}};

class CTWork_PrologueBackdrop : public ITaskWork {
public:
    ~CTWork_PrologueBackdrop() override;

    CSTexture pictures[PROLOGUE_PICTURES];
    CVTexture* videos[PROLOGUE_PICTURES] = {};
    DWORD shown = 0;       // the picture drawn now
    DWORD pending = 0;     // the picture of the step started last frame, drawn from this move on
    bool switchPending = false;
    DWORD elapsed = 0;
    DWORD nextStep = 0;
    CTaskInfo* fade = nullptr;
    CTaskInfo* transition = nullptr;
};

// Loads the pictures and starts the backdrop under the parent; a picture that can't be loaded
// leaves the backdrop out (logged, the error returned).
HRESULT StartPrologueBackdrop(CTaskInfo** slot, CTaskInfo* parent);
