/*
 * Checks a single object: its placement values, the loading of its picture, what reaches the
 * screen and the modules attached to it. Pictures are written as small containers of PNGs, loaded
 * by a background job and built by the object's next update, so a test must settle an object
 * before it looks at size or pixels. Screen tests compare a few points on either side of each
 * edge. Values set through the temporary setters combine with the lasting ones and go back to
 * neutral at an update.
 */
#include "Common/AdvObject/AdvObject.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObjectManager.h"
#include "Common/Utilitys/ThreadJob.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::At;
using TestSupport::CObjectWorld;
using TestSupport::RgbNear;

// A PNG of one opaque colour (0xRRGGBB), or of two: the left half opaque, the right half clear.
TestSupport::Bytes SolidPng(DWORD width, DWORD height, DWORD rgb, bool clearRightHalf = false) {
    if (!clearRightHalf) return TestSupport::SolidPng(width, height, 0xFF000000 | rgb);
    // For width 64, columns 0 to 31 are opaque and 32 to 63 have alpha 0. The clear half keeps its
    // colour, so a draw that ignored alpha would show it.
    return TestSupport::ArgbPng(width, height, [&](DWORD x, DWORD) { return (x >= width / 2 ? 0 : 0xFF000000) | rgb; });
}

// Waits for the object's picture and builds it, as its next update would.
void Settle(CObject* object) {
    // The wait must come first, or the update could find the picture still loading. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(object->CheckImageLoad(true), S_OK);
    ASSERT_EQ(object->Update(16), S_OK);
}

TEST(AdvObjectTest, PlacementValuesAndTheDrawPath) {
    CObjectWorld w;
    CObject* object = w.Blank(1, 101, 10);
    ASSERT_NE(object, nullptr);
    // Values are held to 0 to 255 when they are set, so 300 is stored as 255 and -5 as 0.
    const struct { INT value, stored; } opacities[] = {{300, 255}, {-5, 0}, {128, 128}, {255, 255}, {0, 0}};
    for (const auto& c : opacities) {
        object->SetOpacity(c.value);
        EXPECT_EQ(object->GetOpacity(), c.stored) << c.value;
    }
    EXPECT_FALSE(object->SetBlendMode(21));
    EXPECT_TRUE(object->SetBlendMode(20));

    // The low two bits place the anchor in x and the next two in y. The middle of 101 by 10 is
    // (50, 5), as halves round down, and the far edge is (101, 10). With both bits set the origin
    // (7, 3) is used.
    const struct {
        DWORD align;
        INT x, y;
    } aligns[] = {{0x0, 0, 0}, {0x1 | 0x4, 50, 5}, {0x2 | 0x8, 101, 10}, {0x3 | 0xC, 7, 3}};
    object->SetOrigin(7, 3);
    for (const auto& c : aligns) {
        object->SetAlign(c.align);
        EXPECT_EQ(object->GetDrawParams().anchorX, c.x) << c.align;
        EXPECT_EQ(object->GetDrawParams().anchorY, c.y) << c.align;
    }
    object->SetAnchorOffset(2, 1);
    object->SetTempAnchor(1, 1);
    EXPECT_EQ(object->GetDrawParams().anchorX, 7 + 2 + 1);

    // The straight path needs both scales at exactly 100 and a rotation sum of 0. One percent off
    // in y is enough to leave it, while 1 and -1 cancel out. The sum is not wrapped: 3599 + 2
    // stays 3601 and does not become 1.
    const struct {
        INT scaleX, scaleY, rotation, tempRotation;
        bool transformed;
        INT drawnRotation;
    } paths[] = {{100, 100, 0, 0, false, 0},
                 {100, 99, 0, 0, true, 0},
                 {100, 100, 3599, 2, true, 3601},
                 {100, 100, 1, -1, false, 0}};
    for (const auto& c : paths) {
        ASSERT_EQ(object->Update(16), S_OK);  // temporary values back to neutral
        object->SetScale(c.scaleX, c.scaleY);
        object->SetRotation(static_cast<SHORT>(c.rotation));
        object->SetTempRotation(c.tempRotation);
        const SObjectDrawParams params = object->GetDrawParams();
        EXPECT_EQ(params.transformed, c.transformed) << c.scaleY << " " << c.rotation;
        EXPECT_EQ(params.rotation, c.drawnRotation);
    }
    // A copy taken before the next changes, so the check on it further down still speaks of the
    // last row above.
    const SObjectDrawParams straight = object->GetDrawParams();
    object->SetRotation(3599);
    object->SetTempRotation(2);
    // Rotation counts 3600 to a turn and is first turned into whole 65536ths: 3601 * 65536 / 3600
    // is 65554 after the division drops its remainder. The expected value must do the same integer
    // division to match.
    EXPECT_FLOAT_EQ(object->GetDrawParams().angle,
                    static_cast<float>(3601 * 65536 / 3600) * 6.2831853f / 65536);
    EXPECT_FALSE(straight.transformed);
    object->SetScale(50, 100);
    object->SetTempScale(50, 100);
    // Lasting and temporary scale multiply: 50% of 50% is 25%, which is 16384 of 65536.
    EXPECT_EQ(object->GetDrawParams().scaleX, 25);
    EXPECT_FLOAT_EQ(object->GetDrawParams().scaleXf, 16384.0f / 65536.0f);
    object->SetOpacity(250);
    object->SetTempOpacity(20);
    // 250 and 20 together would pass the top of the range, so the drawn value stops at 255.
    EXPECT_EQ(object->GetDrawParams().opacity, 255);
}

TEST(AdvObjectTest, ImageIdsNameBankFileAndPicture) {
    CObjectWorld w;
    // Each picture has a size of its own, so the loaded size tells which one was read: picture i
    // is i + 1 wide in the first file and i + 1 high in the second.
    std::vector<TestSupport::Bytes> first, second;
    for (DWORD i = 0; i < 6; ++i)
        first.push_back(SolidPng(i + 1, 2, 0x808080));
    for (DWORD i = 0; i < 89; ++i)
        second.push_back(SolidPng(1, i + 1, 0x808080));
    w.images.WriteVyk("bu0000.vyk", TestSupport::CImageLoadWorld::Container(first));
    w.images.WriteVyk("bu0001.vyk", TestSupport::CImageLoadWorld::Container(second));
    w.images.WriteVyk("bg0000.vyk", TestSupport::CImageLoadWorld::Container({SolidPng(3, 4, 0x808080)}));

    // The leading digit picks the bank, and the rest counts 512 pictures to a file. 20000600 is 1
    // * 512 + 88, so picture 88 of bu0001.vyk, which is 1 by 89. 20000005 is picture 5 of
    // bu0000.vyk, 6 by 2.
    const struct {
        INT imageId;
        HRESULT expected;
        LONG width, height;
    } cases[] = {{20000005, S_OK, 6, 2},        {20000600, S_OK, 1, 89},     {10000000, S_OK, 3, 4},
                 {30000000, E_NOTIMPL, 0, 0},   {40000001, E_NOTIMPL, 0, 0}, {50000002, E_NOTIMPL, 0, 0},
                 {70000000, E_INVALIDARG, 0, 0}};
    for (const auto& c : cases) {
        CSTexture texture;
        DWORD size[2] = {};
        DWORD job = OBJECT_JOB_NONE;
        ASSERT_EQ(LoadObjectImage(c.imageId, &texture, size, nullptr, &job), c.expected) << c.imageId;
        if (FAILED(c.expected)) continue;
        // The job runs in the background, so size is read only after this wait. The wait also
        // keeps texture and size alive for as long as the job may use them.
        ASSERT_EQ(WaitThreadJob(job), S_OK);
        ASSERT_EQ(QueryThreadJob(job), S_OK) << c.imageId;
        EXPECT_EQ(size[0], static_cast<DWORD>(c.width)) << c.imageId;
        EXPECT_EQ(size[1], static_cast<DWORD>(c.height)) << c.imageId;
    }
    DWORD job = OBJECT_JOB_NONE;
    CSTexture texture;
    // S_FALSE passes a SUCCEEDED test although nothing was loaded. The job number, still
    // OBJECT_JOB_NONE, shows that there is nothing to wait for.
    EXPECT_EQ(LoadObjectImage(60000000, &texture, nullptr, nullptr, &job), S_FALSE);
    EXPECT_EQ(LoadObjectImage(5, &texture, nullptr, nullptr, &job), S_FALSE);
    EXPECT_EQ(job, OBJECT_JOB_NONE);

    // The same id again starts no second load; a picture of an unsupported bank fails the update.
    CObject* object = w.Picture(11, 20000005);
    ASSERT_EQ(object->Update(16), S_OK);
    Settle(object);
    EXPECT_EQ(object->GetPictureSize().cx, 6);
    object->SetImage(20000005, false);
    ASSERT_EQ(object->Update(16), S_OK);
    EXPECT_FALSE(object->IsLoading());
    EXPECT_EQ(object->GetPictureSize().cx, 6);
    object->SetImage(30000000, false);
    EXPECT_EQ(object->Update(16), E_NOTIMPL);
}

TEST(AdvObjectTest, APictureLargerThanAPageIsTheFramesFatalError) {
    CObjectWorld w;
    ASSERT_NE(w.Blank(1, 1100, 10), nullptr);
    bool ok = true;
    w.Frame(0, 16, &ok);  // a task added between frames moves from the next one
    ASSERT_TRUE(ok);
    w.Frame(0, 16, &ok);
    // 0x80070057 is E_INVALIDARG. The missing "not drawn" entry shows that this is not handled
    // like a full buffer, which lets the frame go on.
    EXPECT_FALSE(ok);
    EXPECT_TRUE(w.tasks.log.HasRecord("ExitErrorReprot entry : error=15, type=3, code=0x80070057"));
    EXPECT_FALSE(w.Logged("not drawn"));
}

TEST(AdvObjectTest, ABackgroundAndABustUpReachTheScreenOnTheirLayers) {
    CObjectWorld w;
    w.images.WriteVyk("bg0000.vyk", TestSupport::CImageLoadWorld::Container({SolidPng(400, 300, 0x2040C0)}));
    w.images.WriteVyk("bu0000.vyk",
                      TestSupport::CImageLoadWorld::Container({SolidPng(64, 80, 0xE02010, true)}));
    // The bust-up is made first, on a higher layer: the layer decides the stacking, not the order.
    CObject* bustup = w.Picture(MakeObjectId(OBJECT_TYPE_BUSTUP, 1), 20000000, 0x20);
    CObject* bg = w.Picture(MakeObjectId(OBJECT_TYPE_BG, 1), 10000000, 0x00);
    ASSERT_NE(bustup, nullptr);
    ASSERT_NE(bg, nullptr);
    // At 400 by 300 the background covers x 100 to 499 and y 50 to 349, so (490, 340) is just
    // inside and (510, 360) outside.
    bg->SetPosition(100, 50);
    // This puts the anchor of the 64 by 80 picture at (32, 80). Its opaque half then ends at
    // column 299, and the points at 298 and 302 lie on either side of that seam.
    bustup->SetAlign(0x1 | 0x8);  // bottom centre
    bustup->SetPosition(300, 250);
    ASSERT_TRUE(w.Settle());
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0));
    ASSERT_EQ(screen.size(), 800u * 600u);

    // Drawn at position - anchor: the bust-up's box is (268, 170) to (332, 250).
    EXPECT_TRUE(RgbNear(At(screen, 110, 60), 0x2040C0));  // the background
    EXPECT_TRUE(RgbNear(At(screen, 490, 340), 0x2040C0));
    EXPECT_TRUE(RgbNear(At(screen, 90, 60), 0x000000));  // outside it
    EXPECT_TRUE(RgbNear(At(screen, 510, 360), 0x000000));
    EXPECT_TRUE(RgbNear(At(screen, 270, 172), 0xE02010));  // the bust-up's opaque half
    EXPECT_TRUE(RgbNear(At(screen, 298, 248), 0xE02010));
    EXPECT_TRUE(RgbNear(At(screen, 302, 172), 0x2040C0));  // the background through its alpha
    EXPECT_TRUE(RgbNear(At(screen, 330, 248), 0x2040C0));
    EXPECT_TRUE(RgbNear(At(screen, 266, 200), 0x2040C0));  // beside it
    EXPECT_TRUE(RgbNear(At(screen, 300, 252), 0x2040C0));
    EXPECT_EQ(bustup->GetTask()->GetDrPrio(), 0x06000000u);
}

TEST(AdvObjectTest, WithTheBufferFullANewObjectDrawsNothingAndTheOthersStillDraw) {
    // This world's buffer holds two of these 100 by 100 pictures, and the third finds no place.
    CObjectWorld w(1);
    w.images.WriteVyk("bu0000.vyk", TestSupport::CImageLoadWorld::Container({SolidPng(100, 100, 0xC00000),
                                                                             SolidPng(100, 100, 0x00C000),
                                                                             SolidPng(100, 100, 0x0000C0)}));
    CObject* red = w.Picture(11, 20000000);
    CObject* green = w.Picture(12, 20000001);
    CObject* blue = w.Picture(13, 20000002);
    red->SetPosition(0, 0);
    green->SetPosition(200, 0);
    blue->SetPosition(400, 0);
    ASSERT_TRUE(w.Settle());
    bool ok = false;
    const std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0), 16, &ok);
    // Lack of room is not an error of the frame: it succeeds, and only the object that missed out
    // is marked.
    EXPECT_TRUE(ok);
    EXPECT_FALSE(red->HasNoRoom());
    EXPECT_FALSE(green->HasNoRoom());
    EXPECT_TRUE(blue->HasNoRoom());
    EXPECT_TRUE(RgbNear(At(screen, 50, 50), 0xC00000));
    EXPECT_TRUE(RgbNear(At(screen, 250, 50), 0x00C000));
    EXPECT_TRUE(RgbNear(At(screen, 450, 50), 0x000000));
    // Room made again: the next picture change finds a place.
    ASSERT_TRUE(w.manager.DeleteObjectById(11));
    // Deleting the first object frees its place. Blue now shows picture 0, so the pixel at its own
    // position turns red, while the deleted object's position goes black.
    blue->SetImage(20000000, false);
    ASSERT_TRUE(w.Settle());
    const std::vector<DWORD> after = w.Frame(RGB(0, 0, 0));
    EXPECT_FALSE(blue->HasNoRoom());
    EXPECT_TRUE(RgbNear(At(after, 450, 50), 0xC00000));
    EXPECT_TRUE(RgbNear(At(after, 50, 50), 0x000000));
}

TEST(AdvObjectTest, ModulesAreKeptByKeyAndRemovedWhenFinished) {
    CObjectWorld w;
    CObject* object = w.Blank(1, 16, 16);
    CModule* a = w.manager.CreateModule(MODULE_KIND_NULL);
    CModule* b = w.manager.CreateModule(MODULE_KIND_NULL);
    ASSERT_TRUE(object->AddModule(5, a));
    // The three refusals are a key already taken, a module that already has an owner, and null. A
    // refused module is left unattached: b is added under key 2 right after.
    EXPECT_FALSE(object->AddModule(5, b));
    EXPECT_FALSE(object->AddModule(6, a));
    EXPECT_FALSE(object->AddModule(6, nullptr));
    ASSERT_TRUE(object->AddModule(2, b));
    // Ordered by key, not by when they were added: key 2 comes before key 5.
    EXPECT_EQ(object->GetModulesByKey(), (std::vector<CModule*>{b, a}));
    EXPECT_EQ(a->GetOwner(), object);
    b->SetState(MODULE_STATE_FINISHED);
    // Finished modules are taken out during the update. b is not used after this point, since the
    // object may have held its last reference.
    ASSERT_EQ(object->Update(16), S_OK);
    EXPECT_EQ(object->GetModulesByKey(), (std::vector<CModule*>{a}));
    EXPECT_TRUE(object->CanSave());
    object->SetImage(5, false);  // a bank-0 surface is never saved
    // SetImage alone changes the answer; no update is needed in between.
    EXPECT_FALSE(object->CanSave());
}

}  // namespace
