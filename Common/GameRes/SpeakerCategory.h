// The speaker categories: the 16 characters whose names appear in the message window, each
// with a text colour and voice options.
#pragma once

#include "Platform/win/WinTypes.h"

constexpr DWORD SPEAKER_CATEGORY_COUNT = 16;

// "unknown" for an index of 16 or more.
const WCHAR* GetSpeakerCategoryName(DWORD index);
// The first category whose name, or one of whose aliases, is the name exactly (code unit by code
// unit); -1 for none or a null name.
int FindSpeakerCategory(const WCHAR* name);
// The category's text colour, 0xBBGGRR (red in the low byte); 0xFFFFFF, logged, for an index
// of 16 or more.
DWORD GetSpeakerCategoryColour(DWORD index);
// Whether the category has voices (so its play-voice option exists), and whether the settings'
// character list shows it; 0, logged, for an index of 16 or more.
BYTE SpeakerCategoryHasVoice(DWORD index);
BYTE IsSpeakerCategoryListed(DWORD index);
