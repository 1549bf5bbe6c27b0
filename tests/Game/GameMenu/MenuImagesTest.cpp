/*
 * These tests drive a CMenuResource through its load: Load posts a job to the worker, PollLoad
 * answers S_FALSE until that job is done, and only then can a video texture be made from the
 * loaded image. The fixture copies the archive and reads the contents tables first, since the
 * image load and the name lookups rest on them. Plates and faces are checked in the pixels of
 * image 0 itself, so those tests never make a video texture.
 */
#include "Game/GameMenu/MenuImages.h"

#include <gtest/gtest.h>

#include <atomic>

#include "Common/Utilitys/ThreadJob.h"
#include "tests/support/GateJob.h"
#include "tests/support/LogLines.h"
#include "tests/support/WindowUiKit.h"

namespace {

using namespace GameMenu;

constexpr HRESULT E_NOT_FOUND = static_cast<HRESULT>(0x80070490);

// The sample's gd.arc in the window world's data folder, its two contents tables read.
class MenuImagesTest : public ::testing::Test {
protected:
    // Failures are reported with EXPECT because the ASSERT macros return from the function, which
    // a constructor does not allow.
    MenuImagesTest() {
        EXPECT_TRUE(world.CopySampleArchive("gd.arc"));
        EXPECT_EQ(LoadMenuImageIndexes(), S_OK);
    }
    // Loads and polls until the job is done.
    void Loaded() {
        ASSERT_EQ(images.Load(true), S_OK);
        HRESULT hr = S_FALSE;
        // The lambda keeps the last answer, so a failed load ends the wait too and is told from a
        // finished one by the next assertion. A failure here returns only from this helper, hence
        // the ASSERT_NO_FATAL_FAILURE around its calls.
        ASSERT_TRUE(world.FrameUntilEvent([&] { return (hr = images.PollLoad()) != S_FALSE; }));
        ASSERT_EQ(hr, S_OK);
    }
    // Locks a rectangle of one pixel, so the returned pointer is already at that pixel and the
    // pitch is not needed. When there is no image or the lock fails, the marker's top byte is
    // 0xDE, which fails a check for an empty area.
    DWORD Pixel(INT x, INT y) {
        CSTexture* image = images.GetImage(0);
        void* bits = nullptr;
        INT pitch = 0;
        const RECT rect{x, y, x + 1, y + 1};
        if (!image || FAILED(image->LockRect(0, &rect, 0, &bits, &pitch))) return 0xDEADBEEF;
        // Copied before the unlock, since the pointer holds only while the image is locked.
        const DWORD value = *static_cast<const DWORD*>(bits);
        image->UnlockRect(0);
        return value;
    }

    // Declared before the images, so it is destroyed after them.
    TestSupport::CWindowUiWorld world;
    CMenuResource images;
};

TEST_F(MenuImagesTest, TheTextureIsRefusedWithALogWhileLoadingAndIsNullWithoutOneBeforeItIsMade) {
    ASSERT_EQ(images.Load(true), S_OK);
    // Compared as a difference, because the log may already hold such lines.
    size_t before = TestSupport::CountLines(world.log, "menu texture 0");
    EXPECT_EQ(images.GetVideoTexture(0), nullptr);
    EXPECT_EQ(TestSupport::CountLines(world.log, "menu texture 0"), before + 1) << "refused with a log while the job runs";
    HRESULT hr = S_FALSE;
    ASSERT_TRUE(world.FrameUntilEvent([&] { return (hr = images.PollLoad()) != S_FALSE; }));
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(images.GetJobId(), MENU_NO_JOB);
    // The shorter text matches a line for a texture of any index.
    before = TestSupport::CountLines(world.log, "menu texture");
    EXPECT_EQ(images.GetVideoTexture(0), nullptr);
    EXPECT_EQ(TestSupport::CountLines(world.log, "menu texture"), before) << "not made yet is no error";
    ASSERT_EQ(images.CreateVideoTexture(), S_OK);
    EXPECT_NE(images.GetVideoTexture(0), nullptr);
    EXPECT_EQ(images.GetVideoTexture(1), nullptr) << "one image only";
    EXPECT_EQ(images.PollLoad(), S_OK) << "no job: done";
}

TEST_F(MenuImagesTest, ASecondLoadRemovesTheFirstJobBeforePostingItsOwn) {
    // The worker is held, so that both loads wait in its queue.
    std::atomic<bool> open{false};
    DWORD gate = 0;
    ASSERT_EQ(PostThreadJob(&gate, new TestSupport::CGateJob(&open), 0), S_OK);
    ASSERT_EQ(images.Load(true), S_OK);
    const DWORD first = images.GetJobId();
    EXPECT_EQ(images.CreateVideoTexture(), static_cast<HRESULT>(0x8000000A)) << "no texture while loading";
    ASSERT_EQ(images.Load(true), S_OK);
    const DWORD second = images.GetJobId();
    EXPECT_NE(second, first);
    // Asked while the gate is still closed, so the job cannot have run; the failure means it was
    // removed, not finished.
    EXPECT_TRUE(FAILED(QueryThreadJob(first))) << "the first job is gone from the worker";
    // Must come before the polling: the held worker would never reach the second job.
    open = true;
    HRESULT hr = S_FALSE;
    ASSERT_TRUE(world.FrameUntilEvent([&] { return (hr = images.PollLoad()) != S_FALSE; }));
    EXPECT_EQ(hr, S_OK);
    // The gate job points to the local flag, so it has to be finished before this function
    // returns.
    EXPECT_EQ(QueryThreadJob(gate), S_OK);
    EXPECT_NE(images.GetImage(0), nullptr);
}

TEST_F(MenuImagesTest, SuspendAndResumeWithoutATextureAnswerZero) {
    EXPECT_EQ(images.SuspendTexture(), S_OK);
    EXPECT_EQ(images.ResumeTexture(), S_OK);
    // The same answers are expected with a texture, which needs a finished load first.
    ASSERT_NO_FATAL_FAILURE(Loaded());
    ASSERT_EQ(images.CreateVideoTexture(), S_OK);
    EXPECT_EQ(images.SuspendTexture(), S_OK);
    EXPECT_EQ(images.ResumeTexture(), S_OK);
}

TEST_F(MenuImagesTest, LookupsFindThePartysPlatesAndFacesAndRefuseOthers) {
    struct SRow {
        const char* what;
        bool plate;
        const WCHAR* name;
        HRESULT expected;
    } rows[] = {
        {"Akari's plate", true, u"アカリ", S_OK},  {"Saku's plate", true, u"サク", S_OK},
        {"Ren's face", false, u"Ren.png", S_OK},  {"a stranger's plate", true, u"ダレカ", E_NOT_FOUND},
        {"a stranger's face", false, u"Nobody.png", E_NOT_FOUND}, {"no name", true, nullptr, E_INVALIDARG},
    };
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.what);
        // Starts outside the accepted range, so a lookup that succeeds without writing the index
        // fails the check below 10.
        DWORD index = 99;
        const WCHAR* archive = nullptr;
        const WCHAR* file = nullptr;
        const HRESULT hr = row.plate ? FindNamePlateImage(row.name, &index, &archive, &file)
                                     : FindFaceImage(row.name, &index, &archive, &file);
        EXPECT_EQ(hr, row.expected);
        // A refused name leaves nothing to compare, and a string must not be built from a null
        // pointer.
        if (hr != S_OK) continue;
        EXPECT_EQ(std::u16string(archive), u"gd.arc");
        EXPECT_EQ(std::u16string(file), row.plate ? u"StatusCharaName.vyk" : u"GameMenuCharaFace.vyk");
        EXPECT_LT(index, 10u);
    }
    DWORD index = 0;
    const WCHAR* archive = nullptr;
    EXPECT_EQ(FindFaceImage(u"Ren.png", &index, &archive, nullptr), E_INVALIDARG);
}

// The plate and face land in the slot's reserved area of the menu image, nowhere else; a name
// without a plate, a slot of 3 and a missing name are refused and change nothing.
TEST_F(MenuImagesTest, PlatesAndFacesFillTheirSlotsAreasOnly) {
    ASSERT_NO_FATAL_FAILURE(Loaded());
    const INT plateX = MENU_NAME_PLATE_X + 100, faceX = MENU_FACE_X + 240;
    const auto plateY = [](INT slot) { return MENU_NAME_PLATE_Y + MENU_NAME_PLATE_STEP * slot + 17; };
    const auto faceY = [](INT slot) { return MENU_FACE_Y + MENU_FACE_STEP * slot + 59; };
    for (INT slot = 0; slot < 3; ++slot) {
        // The shift leaves only the alpha byte: 0x00FFFFFF gives 0, 0xFF000000 gives 255.
        EXPECT_EQ(Pixel(plateX, plateY(slot)) >> 24, 0u) << "reserved and empty, slot " << slot;
        EXPECT_EQ(Pixel(faceX, faceY(slot)) >> 24, 0u) << "reserved and empty, slot " << slot;
    }
    EXPECT_EQ(images.DrawNamePlate(1, u"レン", false), S_OK);
    EXPECT_EQ(images.DrawFace(1, u"Ren.png", false), S_OK);
    EXPECT_EQ(images.DrawNamePlate(2, u"ダレカ", false), E_NOT_FOUND);
    EXPECT_EQ(images.DrawFace(3, u"Ren.png", false), E_INVALIDARG);
    EXPECT_EQ(images.DrawNamePlate(0, nullptr, false), E_INVALIDARG);
    for (INT slot = 0; slot < 3; ++slot) {
        // Slot 1 alone had valid draws; slot 2 staying empty shows that the refused plate left no
        // pixels there.
        const bool filled = slot == 1;
        EXPECT_EQ((Pixel(plateX, plateY(slot)) >> 24) != 0, filled) << "plate of slot " << slot;
        EXPECT_EQ((Pixel(faceX, faceY(slot)) >> 24) != 0, filled) << "face of slot " << slot;
    }
}

}  // namespace
