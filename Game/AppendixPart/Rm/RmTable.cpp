/*
 * Holds the recollection's scenes as constant arrays, one per page, and gives out the single group
 * that ties them together. A caller walks from the group to its pages and from a page to its
 * scenes by pointer and count. All of it is static, so the pointers stay valid for the whole run.
 */
#include "Game/AppendixPart/Rm/RmTable.h"

#include "Lib/app/Log.h"

namespace {

// The scenes in the order of the pages; each label is a start point in "rm".
constexpr SRecollectionScene kPage0[] = {
    {0, 0, RM_SCENARIO_FILE, u"rm_lamp_question", u"広場の問い"},
    {1, 0, RM_SCENARIO_FILE, u"rm_scene_01", u"思い出　一"},
    {2, 0, RM_SCENARIO_FILE, u"rm_scene_02", u"思い出　二"},
    {3, 0, RM_SCENARIO_FILE, u"rm_scene_03", u"思い出　三"},
    {4, 0, RM_SCENARIO_FILE, u"rm_scene_04", u"思い出　四"},
    {5, 0, RM_SCENARIO_FILE, u"rm_scene_05", u"思い出　五"},
    {6, 0, RM_SCENARIO_FILE, u"rm_scene_06", u"思い出　六"},
    {7, 0, RM_SCENARIO_FILE, u"rm_scene_07", u"思い出　七"},
    {8, 0, RM_SCENARIO_FILE, u"rm_scene_08", u"思い出　八"},
    {9, 0, RM_SCENARIO_FILE, u"rm_scene_09", u"思い出　九"},
    {10, 0, RM_SCENARIO_FILE, u"rm_scene_10", u"思い出　十"},
    {11, 0, RM_SCENARIO_FILE, u"rm_scene_11", u"思い出　十一"},
    {13, 0, RM_SCENARIO_FILE, u"rm_scene_13", u"思い出　十三"},
    {12, 0, RM_SCENARIO_FILE, u"rm_scene_12", u"思い出　十二"},
    {14, 0, RM_SCENARIO_FILE, u"rm_scene_14", u"思い出　十四"},
};
constexpr SRecollectionScene kPage1[] = {
    {15, 0, RM_SCENARIO_FILE, u"rm_scene_15", u"思い出　十五"},
    {16, 0, RM_SCENARIO_FILE, u"rm_scene_16", u"思い出　十六"},
};
// The order here is the order on the page, not that of the ids: id 31 stands fourth, and id 30 is
// on the next page. The id is the unlock bit, so a scene may change its place but must keep its
// id.
constexpr SRecollectionScene kPage2[] = {
    {17, 2, RM_SCENARIO_FILE, u"rm_scene_17", u"夜話　一"},
    {18, 2, RM_SCENARIO_FILE, u"rm_scene_18", u"夜話　二"},
    {19, 2, RM_SCENARIO_FILE, u"rm_scene_19", u"夜話　三"},
    {31, 2, RM_SCENARIO_FILE, u"rm_scene_31", u"夜話　十五"},
    {20, 2, RM_SCENARIO_FILE, u"rm_scene_20", u"夜話　四"},
    {21, 2, RM_SCENARIO_FILE, u"rm_scene_21", u"夜話　五"},
    {25, 2, RM_SCENARIO_FILE, u"rm_scene_25", u"夜話　九"},
    {22, 2, RM_SCENARIO_FILE, u"rm_scene_22", u"夜話　六"},
    {23, 2, RM_SCENARIO_FILE, u"rm_scene_23", u"夜話　七"},
    {29, 2, RM_SCENARIO_FILE, u"rm_scene_29", u"夜話　十三"},
    {32, 2, RM_SCENARIO_FILE, u"rm_scene_32", u"夜話　十六"},
    {24, 2, RM_SCENARIO_FILE, u"rm_scene_24", u"夜話　八"},
    {28, 2, RM_SCENARIO_FILE, u"rm_scene_28", u"夜話　十二"},
    {27, 2, RM_SCENARIO_FILE, u"rm_scene_27", u"夜話　十一"},
    {26, 2, RM_SCENARIO_FILE, u"rm_scene_26", u"夜話　十"},
};
constexpr SRecollectionScene kPage3[] = {
    {30, 2, RM_SCENARIO_FILE, u"rm_scene_30", u"夜話　十四"},
};

// The counts come from the arrays, so a new scene needs no second change here. A page may hold at
// most RM_PAGE_SCENES, and pages 0 and 2 already have their 15.
constexpr SRecollectionPage kPages[RM_GROUP_PAGES] = {
    {0, sizeof(kPage0) / sizeof(kPage0[0]), kPage0},
    {1, sizeof(kPage1) / sizeof(kPage1[0]), kPage1},
    {2, sizeof(kPage2) / sizeof(kPage2[0]), kPage2},
    {3, sizeof(kPage3) / sizeof(kPage3[0]), kPage3},
};

constexpr SRecollectionGroup kGroup = {RM_GROUP_PAGES, kPages};

}  // namespace

const SRecollectionGroup* GetRecollectionGroup(DWORD index) {
    if (index != 0) {
        Log(SRC_LOC, LOG_ERROR, u"error : recollection group %u", index);
        return nullptr;
    }
    return &kGroup;
}
