/*
 * Answers questions about speakers from one constant table in which a row's position is the
 * category index. FindSpeakerCategory turns a name into that index, and the other functions turn
 * an index into a name, colour or flag.
 */
#include "Common/GameRes/SpeakerCategory.h"

#include <string_view>

#include "Lib/app/Log.h"

namespace {

struct SSpeakerCategory {
    const WCHAR* name;
    BYTE listed;  // shown in the settings' character list
    BYTE listedToo;
    BYTE hasVoice;
    BYTE reserved;
    // Red sits in the low byte: 0x9BA8FF is red 0xFF, green 0xA8, blue 0x9B.
    DWORD colour;
    const WCHAR* const* aliases;  // null-ended; null for none
};

// Moving a row changes the index its category is known by.
constexpr SSpeakerCategory kCategories[SPEAKER_CATEGORY_COUNT] = {
    {u"その他女性", 1, 1, 1, 0, 0xF0F0FF, nullptr}, {u"その他男性", 1, 1, 1, 0, 0xFFEFEE, nullptr},
    {u"未分類", 0, 0, 0, 0, 0xEEEEEE, nullptr},     {u"なおた", 1, 1, 1, 0, 0x9BA8FF, nullptr},
    {u"vov", 1, 1, 1, 0, 0x9BD1FF, nullptr},        {u"ファソ", 1, 1, 1, 0, 0x9BF7FF, nullptr},
    {u"ナナカ", 1, 1, 1, 0, 0x9BFFEC, nullptr},     {u"いちよ", 1, 1, 1, 0, 0x9BFFD2, nullptr},
    {u"えいこ", 1, 1, 1, 0, 0x9BFFC3, nullptr},     {u"びいこ", 1, 1, 1, 0, 0xAFFF9B, nullptr},
    {u"ちさ", 1, 1, 1, 0, 0xBEFF9B, nullptr},       {u"理真", 1, 1, 1, 0, 0xD5FF9B, nullptr},
    {u"真優", 1, 1, 1, 0, 0xF8FF9B, nullptr},       {u"パパ", 1, 1, 1, 0, 0xFFEC9B, nullptr},
    {u"兼定", 1, 1, 1, 0, 0xFFC19B, nullptr},       {u"カルメリオン", 1, 1, 1, 0, 0xFF9F9C, nullptr},
};

// A null list counts as empty, which is the case for every row at present.
bool IsNameInList(const WCHAR* const* list, std::u16string_view name) {
    for (; list && *list; ++list) {
        if (name == *list) return true;
    }
    return false;
}

// The location comes from the calling function, so the log entry points there and not at this
// helper.
const SSpeakerCategory* InrCategory(DWORD index, const SSrcLoc* location) {
    if (index < SPEAKER_CATEGORY_COUNT) return &kCategories[index];
    Log(location, LOG_ERROR, u"error : speaker category %u", index);
    return nullptr;
}

}  // namespace

const WCHAR* GetSpeakerCategoryName(DWORD index) {
    return index < SPEAKER_CATEGORY_COUNT ? kCategories[index].name : u"unknown";
}

// The -1 for no match becomes 0xFFFFFFFF when passed on as an index; the bound check then rejects
// it and the default colour or flag is returned.
int FindSpeakerCategory(const WCHAR* name) {
    if (!name) return -1;
    for (DWORD i = 0; i < SPEAKER_CATEGORY_COUNT; ++i) {
        if (name == std::u16string_view(kCategories[i].name) || IsNameInList(kCategories[i].aliases, name))
            return static_cast<int>(i);
    }
    return -1;
}

DWORD GetSpeakerCategoryColour(DWORD index) {
    const SSpeakerCategory* category = InrCategory(index, SRC_LOC);
    return category ? category->colour : 0xFFFFFF;
}

BYTE SpeakerCategoryHasVoice(DWORD index) {
    const SSpeakerCategory* category = InrCategory(index, SRC_LOC);
    return category ? category->hasVoice : 0;
}

BYTE IsSpeakerCategoryListed(DWORD index) {
    const SSpeakerCategory* category = InrCategory(index, SRC_LOC);
    return category ? category->listed : 0;
}
