// The prologue's backdrop while the logo part stands in for the adventure: the night sky fades in
// out of black, crosses to the lamp-lit street, is wiped to the lamp square, the square breaks up
// in a mosaic back into the night sky, and the street turns in over the sky and away again. The
// backdrop owns the background screen object, made on the image buffer attached to the
// screen-object manager, whose picture is one of images 0 to 2 of "bg0000.vyk". A change loads the
// next picture held, starts its transition once it is loaded, and shows it from the frame after the
// transition captured the old screen. The transitions sit over the screen objects (bust-ups too)
// and under the message window. Main thread only.
#pragma once

#include "Common/TaskSystem/TaskUtility.h"

constexpr DWORD PROLOGUE_PICTURES = 3;
// Over the background and bust-up layers, under the message window, as the adventure's
// cross-fades of pictures.
constexpr DWORD PROLOGUE_TRANS_DRAW_PRIORITY = 0x6002710;

// One change of picture: when it starts, what it shows next and how long it runs.
struct SPrologueStep {
    DWORD at;        // ms of the backdrop's clock, which stands while a step's picture loads
    DWORD kind;      // 0 fade in from black, 1 cross-fade, 2 wipe, 3 mosaic, 4 roll-flip
    DWORD picture;   // 0 night sky, 1 street, 2 square
    DWORD duration;  // ms
};
constexpr SPrologueStep PROLOGUE_STEPS[] = {
    {0, 0, 0, 1000}, {3000, 1, 1, 1000}, {6000, 2, 2, 1200}, {9000, 3, 0, 1000}, {12000, 4, 1, 1000},
    {15000, 4, 0, 1000}};

class CTWork_PrologueBackdrop : public ITaskWork {
public:
    // Ends the transitions and deletes the background object.
    ~CTWork_PrologueBackdrop() override;

    DWORD pending = 0;           // the picture of the step under way
    bool loading = false;        // the next step waits for its picture
    bool switchPending = false;  // its transition captured the old screen: show the new picture
    DWORD elapsed = 0;           // the backdrop's clock
    DWORD nextStep = 0;
    CTaskInfo* fade = nullptr;
    CTaskInfo* transition = nullptr;
};

// The background object's id.
DWORD GetPrologueBackdropObjectId();

// Makes (or takes over) the background object with the first picture loaded and starts the
// backdrop under the parent. Without an image buffer on the manager, or when the picture can't be loaded, the
// backdrop is left out (logged, the error returned).
HRESULT StartPrologueBackdrop(CTaskInfo** slot, CTaskInfo* parent);
