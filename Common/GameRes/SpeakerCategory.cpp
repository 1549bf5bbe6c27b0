#include "Common/GameRes/SpeakerCategory.h"

#include "Lib/app/Log.h"

namespace {

struct SSpeakerCategory {
    const WCHAR* name;
    BYTE listed;  // shown in the settings' character list
    BYTE listedToo;
    BYTE hasVoice;
    BYTE reserved;
    DWORD colour;
};

constexpr SSpeakerCategory kCategories[SPEAKER_CATEGORY_COUNT] = {
    {u"その他女性", 1, 1, 1, 0, 0xF0F0FF}, {u"その他男性", 1, 1, 1, 0, 0xFFEFEE},
    {u"未分類", 0, 0, 0, 0, 0xEEEEEE},     {u"なおた", 1, 1, 1, 0, 0x9BA8FF},
    {u"vov", 1, 1, 1, 0, 0x9BD1FF},        {u"ファソ", 1, 1, 1, 0, 0x9BF7FF},
    {u"ナナカ", 1, 1, 1, 0, 0x9BFFEC},     {u"いちよ", 1, 1, 1, 0, 0x9BFFD2},
    {u"えいこ", 1, 1, 1, 0, 0x9BFFC3},     {u"びいこ", 1, 1, 1, 0, 0xAFFF9B},
    {u"ちさ", 1, 1, 1, 0, 0xBEFF9B},       {u"理真", 1, 1, 1, 0, 0xD5FF9B},
    {u"真優", 1, 1, 1, 0, 0xF8FF9B},       {u"パパ", 1, 1, 1, 0, 0xFFEC9B},
    {u"兼定", 1, 1, 1, 0, 0xFFC19B},       {u"カルメリオン", 1, 1, 1, 0, 0xFF9F9C},
};

}  // namespace

DWORD GetSpeakerCategoryColour(DWORD index) {
    if (index >= SPEAKER_CATEGORY_COUNT) {
        Log(SRC_LOC, LOG_ERROR, u"error : speaker category %u", index);
        return 0xFFFFFF;
    }
    return kCategories[index].colour;
}
