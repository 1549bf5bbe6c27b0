/*
 * Tests the modules that hang on an object: making them by kind number, the colour filter, the
 * preset module that borrows a module from a shared set, and the order in which modules run. A
 * typical test attaches modules, lets the world settle, then takes a frame and compares single
 * pixels. Taking a frame updates the modules and then applies them to the object's picture if it
 * is dirty. Several tests therefore check the dirty state as well as the colour, and make sure the
 * object is clean before the step that should dirty it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Common/AdvObject/AdvObject.h"
#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/AdvObject/ColorFilterModule.h"
#include "Common/AdvObject/PresetModule.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::At;
using TestSupport::CObjectWorld;
using TestSupport::RgbNear;

// A COLORREF has red in its low byte, while screen pixels are compared as 0xRRGGBB, so kRed shows
// up as 0xFF0000 and kBlue as 0x0000FF.
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kBlue = 0xFF0000;

// A colour filter of the colour, made by the manager and attached and started under the key.
CModule* AddFilter(CObjectWorld& w, CObject* object, DWORD key, COLORREF color, WORD opacity = 255,
                   DWORD applyOrder = 0) {
    // Returns null when no module could be made. Later failures are only recorded, and the module
    // is returned all the same.
    CModule* filter = w.manager.CreateModule(MODULE_KIND_FILTER_COLOR);
    if (!filter) return nullptr;
    const SColorFilterParams params{opacity, 3, color};
    EXPECT_TRUE(filter->SetParams(&params, sizeof params));
    filter->SetOrders(applyOrder, 0);
    EXPECT_TRUE(object->AddModule(key, filter));
    EXPECT_EQ(filter->Start(), S_OK);
    return filter;
}

// Writes down what it was asked to do, and finishes in its first update when told to.
class CRecordingModule : public CModule_Null {
public:
    CRecordingModule(std::vector<std::string>* log, std::string name, bool finishes)
        : m_Log(log), m_Name(std::move(name)), m_Finishes(finishes) {}
    bool Update(DWORD) override {
        m_Log->push_back("update " + m_Name);
        // The finished bit is added to the current state, so the other state bits are kept.
        if (m_Finishes) SetState(GetState() | MODULE_STATE_FINISHED);
        return true;
    }
    // Nothing is drawn; the log entry is the only trace of the call.
    bool ApplyToImage(CImageBuffer::CImage*, void*, const RECT*, const SModuleDirtyRects*) override {
        m_Log->push_back("apply " + m_Name);
        return true;
    }

private:
    // Not owned. Several modules write to one log so that their calls appear in the order they
    // happened, and the log must outlive them all.
    std::vector<std::string>* m_Log;
    std::string m_Name;
    bool m_Finishes;
};

TEST(ObjectModulesTest, TheFactoryTableMakesEveryKindByItsNumber) {
    CObjectWorld w;
    const struct {
        DWORD kind;
        const char16_t* name;
    } kinds[] = {{0, u"null"},
                 {1, u"PresetModule"},
                 {102, u"Filter-Color"},
                 {103, u"Animation-KeyFrameMotion"},
                 {104, u"TempMotion-Vibrate"},
                 {105, u"TempMotion-Shake"}};
    for (const auto& c : kinds) {
        CModule* module = w.manager.CreateModule(c.kind);
        ASSERT_NE(module, nullptr) << c.kind;
        EXPECT_EQ(module->GetKind(), c.kind);
        EXPECT_EQ(std::u16string(module->GetName()), c.name);
        // The module was never attached, so the test has to release it itself.
        module->Release();
    }
    // One past the highest number in the table, which gives null instead of a module.
    EXPECT_EQ(w.manager.CreateModule(106), nullptr);
}

TEST(ObjectModulesTest, AColourFilterFillsOpaquelySavesSevenBytesAndDirtiesTheWholeOwnerWhenRemoved) {
    CObjectWorld w;
    CObject* object = w.Blank(1, 64, 32);
    CModule* filter = AddFilter(w, object, 0, kRed, 0);  // opacity 0 still fills
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(w.Settle());
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0));
    EXPECT_TRUE(RgbNear(At(screen, 10, 10), 0xFF0000));
    // The object is 64 x 32, so (63, 31) is its last pixel and x 64 is already outside.
    EXPECT_TRUE(RgbNear(At(screen, 63, 31), 0xFF0000));
    EXPECT_TRUE(RgbNear(At(screen, 64, 10), 0x000000));

    // Its record and nothing else.
    SColorFilterParams params{};
    // The size must match the struct exactly. 7 is the length of the saved form and is not
    // accepted in its place.
    for (DWORD size : {0u, static_cast<DWORD>(sizeof params) - 1, static_cast<DWORD>(sizeof params) + 1, 7u})
        EXPECT_FALSE(filter->SetParams(&params, size)) << size;
    EXPECT_FALSE(filter->SetParams(nullptr, sizeof params));
    EXPECT_FALSE(filter->GetParams(&params, 7));
    ASSERT_TRUE(filter->GetParams(&params, sizeof params));
    // Still red, so the refused calls changed nothing.
    EXPECT_EQ(params.color, kRed);

    // Opacity 0x0180 is above 255 and is kept as it is. Saved low byte first, the record is 80 01
    // for the opacity, one byte of 3, then 11 22 33 00 for the colour: 2 + 1 + 4 = 7 bytes.
    const SColorFilterParams saved{0x0180, 3, 0x00332211};
    ASSERT_TRUE(filter->SetParams(&saved, sizeof saved));
    std::vector<BYTE> bytes = TestSupport::SavedParams(filter);
    EXPECT_EQ(filter->GetParamSize(), 7u);
    EXPECT_EQ(filter->SaveSize(), 25u);
    EXPECT_EQ(bytes, (std::vector<BYTE>{0x80, 0x01, 3, 0x11, 0x22, 0x33, 0}));
    // With one byte too many, loading must report 7 bytes walked and not 8.
    bytes.push_back(0);
    CModule* again = w.manager.CreateModule(MODULE_KIND_FILTER_COLOR);
    EXPECT_EQ(TestSupport::LoadParams(again, bytes, 6), E_FAIL);  // one byte short
    DWORD walked = 0;
    ASSERT_EQ(TestSupport::LoadParams(again, bytes, 8, &walked), S_OK);
    EXPECT_EQ(walked, 7u);
    std::u16string text;
    ASSERT_TRUE(again->GetDebugText(&text));
    // The text is decimal: 0x0180 is 384, and the colour bytes 0x11, 0x22 and 0x33 are 17, 34 and
    // 51, red first.
    EXPECT_NE(text.find(u"Opacity=384, Blend="), std::u16string::npos);
    EXPECT_NE(text.find(u", R=17, G=34, B=51"), std::u16string::npos);
    again->Release();

    // Skipped while collecting, yet its removal dirties the whole owner.
    EXPECT_TRUE(filter->GetFlags() & MODULE_FLAG_NO_DIRTY);
    // The object has to be clean at this point, or the check after the removal would prove
    // nothing.
    ASSERT_FALSE(object->IsContentDirty());
    ASSERT_TRUE(object->RemoveAndReleaseModule(0));
    EXPECT_TRUE(object->IsContentDirty());
    const std::vector<DWORD> cleared = w.Frame(RGB(0, 0, 0));
    EXPECT_TRUE(RgbNear(At(cleared, 10, 10), 0x000000));
}

TEST(ObjectModulesTest, APresetModuleAppliesItsSetsFirstModuleAndLeavesThePictureWithoutOne) {
    CObjectWorld w;
    CObject* object = w.Blank(1, 32, 32);
    ASSERT_NE(AddFilter(w, object, 0, kGreen), nullptr);
    CModule* preset = w.manager.CreateModule(MODULE_KIND_PRESET);
    ASSERT_NE(preset, nullptr);
    EXPECT_EQ(preset->Start(), MakeHr(0x80040203));  // no owner yet
    const DWORD missing = 7;
    // The parameter is a single DWORD holding the set's id, so a size of 2 is refused.
    EXPECT_FALSE(preset->SetParams(&missing, 2));
    ASSERT_TRUE(preset->SetParams(&missing, sizeof missing));
    // Apply order 1 puts the preset after the green filter at 0, so whatever it draws covers the
    // green.
    preset->SetOrders(1, 0);
    ASSERT_TRUE(object->AddModule(1, preset));
    // Starting with an id that no set has still succeeds. The preset then draws nothing and the
    // green stays.
    ASSERT_EQ(preset->Start(), S_OK);
    ASSERT_TRUE(w.Settle());
    EXPECT_TRUE(RgbNear(At(w.Frame(), 5, 5), 0x00FF00));
    std::u16string text;
    ASSERT_TRUE(preset->GetDebugText(&text));
    EXPECT_EQ(text, u"Preset=7(not found)");
    EXPECT_EQ(preset->GetFlags(), MODULE_FLAG_NO_DIRTY);
    RECT rect{};
    EXPECT_EQ(preset->GetDirtyRect(&rect), MODULE_DIRTY_NONE);

    // A set of id 0 carrying a red filter and a second, blue one that is only carried.
    auto* set = new CPresetModuleSet();
    // The manager takes over the set, which is why the test never deletes it.
    ASSERT_EQ(w.manager.AddPresetSet(set), S_OK);
    ASSERT_NE(AddFilter(w, set, 0, kRed), nullptr);
    // Apply order 5 comes after red's 0, so the picture would turn blue if both were applied.
    ASSERT_NE(AddFilter(w, set, 1, kBlue, 255, 5), nullptr);
    const DWORD present = 0;
    // Key 1 is freed first, because the new preset is attached under the same key.
    ASSERT_TRUE(object->RemoveAndReleaseModule(1));
    preset = w.manager.CreateModule(MODULE_KIND_PRESET);
    ASSERT_TRUE(preset->SetParams(&present, sizeof present));
    preset->SetOrders(1, 0);
    ASSERT_TRUE(object->AddModule(1, preset));
    ASSERT_EQ(preset->Start(), S_OK);
    EXPECT_TRUE(object->IsContentDirty());
    // The preset reports the whole picture as dirty once its set exists, although its flags stay
    // the same as without a set.
    EXPECT_EQ(preset->GetDirtyRect(&rect), MODULE_DIRTY_WHOLE);
    EXPECT_EQ(preset->GetFlags(), MODULE_FLAG_NO_DIRTY);
    ASSERT_TRUE(preset->GetDebugText(&text));
    EXPECT_EQ(text, u"Preset=0(exist)");
    EXPECT_TRUE(RgbNear(At(w.Frame(), 5, 5), 0xFF0000));

    // The set going away dirties the owner at the next update; the picture is rebuilt without it.
    ASSERT_FALSE(object->IsContentDirty());
    w.manager.DeleteAllPresetSets();
    // Deleting the sets does not reach the object directly. The preset notices in its next update,
    // so one has to run before the check.
    ASSERT_EQ(object->Update(16), S_OK);
    EXPECT_TRUE(object->IsContentDirty());
    EXPECT_TRUE(RgbNear(At(w.Frame(), 5, 5), 0x00FF00));
}

TEST(ObjectModulesTest, ModulesUpdateAndApplyInTheirOwnOrdersAndAFinishedOneGoesInTheSameUpdate) {
    CObjectWorld w;
    CObject* object = w.Blank(1, 16, 16);
    std::vector<std::string> log;
    // (apply order, update order): updates run a, c, b and applies b, c, a.
    CRecordingModule a(&log, "a", false), b(&log, "b", false), c(&log, "c", true);
    a.SetOrders(2, 0);
    b.SetOrders(0, 2);
    c.SetOrders(1, 1);
    ASSERT_TRUE(object->AddModule(1, &a));
    ASSERT_TRUE(object->AddModule(2, &b));
    // Settling and clearing the log uses up the first updates and applies of a and b. Module c is
    // added only afterwards, so its first update falls in the recorded frame.
    ASSERT_TRUE(w.Settle());
    log.clear();
    ASSERT_TRUE(object->AddModule(3, &c));
    // Without a dirty area the frame would have no reason to apply the modules.
    object->AddDirtyRect(nullptr);
    w.Frame();
    // Module c would be applied between b and a, but it finishes in its update and is removed
    // before the applies begin.
    EXPECT_EQ(log, (std::vector<std::string>{"update a", "update c", "update b", "apply b", "apply a"}));
    EXPECT_EQ(object->FindModule(3), nullptr);
    EXPECT_EQ(c.GetOwner(), nullptr);
    // The modules are locals and go out of scope before the world does, so they must be off the
    // object by then.
    object->RemoveAllModules();
    EXPECT_EQ(a.GetOwner(), nullptr);
}

TEST(ObjectModulesTest, AColourFillAtHalfOpacityOverABackgroundShowsTheHalfMix) {
    CObjectWorld w;
    CObject* background = w.Blank(MakeObjectId(OBJECT_TYPE_BG, 1), 800, 600, 0, 0);
    ASSERT_NE(background, nullptr);
    ASSERT_NE(AddFilter(w, background, 0, kBlue), nullptr);
    CObject* fill = w.Blank(MakeObjectId(OBJECT_TYPE_FILTER, 1), 800, 600, 0, 1);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(AddFilter(w, fill, 0, kRed, 255), nullptr);
    // The filter fills at full strength, so the halving comes from the object alone: red 128
    // (0x80) over blue 255 - 128 = 127 (0x7F).
    fill->SetOpacity(128);
    background->SetShow(true);
    fill->SetShow(true);
    ASSERT_TRUE(w.Settle());
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0));
    for (const POINT& at : {POINT{0, 0}, POINT{400, 300}, POINT{799, 599}, POINT{100, 500}})
        EXPECT_TRUE(RgbNear(At(screen, at.x, at.y), 0x80007F)) << at.x << "," << at.y;
    // With the fill hidden the background is plain blue again, so the mix had not altered the
    // background's own picture.
    fill->SetShow(false);
    EXPECT_TRUE(RgbNear(At(w.Frame(RGB(0, 0, 0)), 400, 300), 0x0000FF));
}

}  // namespace
