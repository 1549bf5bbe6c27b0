// The speaker categories: the 16 characters whose names appear in the message window, each
// with a text colour and voice options.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD SPEAKER_CATEGORY_COUNT = 16;

// The category's text colour, 0xBBGGRR (red in the low byte); 0xFFFFFF, logged, for an index
// of 16 or more.
DWORD GetSpeakerCategoryColour(DWORD index);
