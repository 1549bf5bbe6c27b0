// The staff roll's fixed data: one resource record per variant (0..5), with its credit lines,
// picture key frames, timing and music. Times are in milliseconds.
#pragma once

#include "Platform/win/WinError.h"

constexpr DWORD STAFF_ROLL_VARIANTS = 6;

// Image numbers of "StaffRole.vyk": 0..86 are its images; 0..76 pictures (their video textures
// live only while drawn), 77..86 the credit text images and the honeycomb tile.
constexpr DWORD SR_IMAGE_COUNT = 87;
constexpr DWORD SR_PICTURE_COUNT = 77;
constexpr DWORD SR_IMAGE_TILE = 86;
constexpr DWORD SR_IMAGE_NONE = 88;
constexpr DWORD SR_IMAGE_DEFAULT = 89;  // the variant's default picture

// Credit line alignments.
constexpr INT SR_ALIGN_LEFT = 0;
constexpr INT SR_ALIGN_CENTRE = 1;
constexpr INT SR_ALIGN_RIGHT = 2;

// One credit line: a cut-out of a credit image, placed below the previous line by its advance.
struct SStaffCreditLine {
    INT advance;  // pixels to the next line
    INT image;
    INT x;
    INT align;
    INT srcX, srcY, width, height;
};
static_assert(sizeof(SStaffCreditLine) == 32);

struct SStaffRollLayer {
    INT image;  // SR_IMAGE_NONE for none, SR_IMAGE_DEFAULT for the variant's default picture
    float x, y;
    INT alpha;  // 0..255
};

// A key frame of the pictures: how long until the next one, and its three layers (0 on top).
struct SStaffRollKeyFrame {
    INT duration;
    SStaffRollLayer layers[3];
};
static_assert(sizeof(SStaffRollKeyFrame) == 52);

struct SStaffRollResources {
    const SStaffCreditLine* credits;
    DWORD creditCount;
    INT creditOffsetX;
    const SStaffRollKeyFrame* frames;
    DWORD frameCount;
    DWORD scrollSpan;  // S: the time the whole scroll distance takes
    DWORD startDelay;  // D
    DWORD scrollEnd;   // E
    DWORD rollEnd;     // T: the fade-out starts here
    DWORD fadeOut;     // F
    LONG bgm;
    BYTE skippable;
    DWORD falseEnd;  // R: the slow-down starts here (0: none)
    DWORD slowDown;
    DWORD runBack;  // B
    LONG secondBgm;
    const SStaffRollKeyFrame* secondFrames;
    DWORD secondFrameCount;
};

// E_INVALIDARG (logged) for a variant of 6 or more.
HRESULT GetStaffRollResources(DWORD variant, const SStaffRollResources** out);
// The picture that image number 89 stands for.
DWORD GetStaffRollDefaultImage(DWORD variant);
