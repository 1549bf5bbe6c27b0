/*
 * Checks how the manager numbers, orders, creates and deletes objects, and what it refuses. Most
 * tests build a CObjectWorld, whose manager, task controller, image buffer and log work together,
 * and step it with Frame(). Objects and their tasks end at different moments, so several tests
 * look both before and after a frame. The last test moves objects from one image buffer to another
 * and follows their reservations.
 */
#include "Common/AdvObject/AdvObjectManager.h"

#include <gtest/gtest.h>

#include "Common/AdvObject/AdvObject.h"
#include "tests/support/AllocFailure.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::CObjectWorld;

TEST(AdvObjectManagerTest, ObjectIdsLayersAndDrawPriorities) {
    TestSupport::LogCapture log;
    const struct {
        // The id is a base for the type plus the local number: base 0 for types 0 and 1, 10 for
        // type 2, 110 for type 3 and 120 for type 4. So (2, 3) gives 13. An unknown type gives
        // 0xFFFFFFFF.
        DWORD type, local, id;
    } ids[] = {{2, 0, 10}, {5, 1, 0xFFFFFFFF}, {0, 7, 7},    {1, 3, 3},
               {2, 3, 13}, {3, 1, 111},        {4, 10, 130}, {0xFFFFFFFF, 0, 0xFFFFFFFF}};
    for (const auto& c : ids)
        EXPECT_EQ(MakeObjectId(c.type, c.local), c.id) << c.type << "," << c.local;
    DWORD first = 0, end = 0;
    // The end is exclusive: type 2 covers 11 to 110, which are its local numbers 1 to 100, and 111
    // is already local number 1 of type 3.
    ASSERT_TRUE(GetObjectIdRange(2, &first, &end));
    EXPECT_EQ(first, 11u);
    EXPECT_EQ(end, 111u);
    EXPECT_FALSE(GetObjectIdRange(5, &first, &end));
    // Id 10 lies outside every typed range: bg ends at 11 exclusive of bust-ups from 11.
    ASSERT_TRUE(GetObjectIdRange(1, &first, &end));
    EXPECT_TRUE(10 >= first && 10 < end);

    // The style's layer bits choose the top byte (0x00, 0x04, 0x06 or 0xFE) and the priority fills
    // the low 24 bits. 0x1234567 therefore loses its leading 1 and cannot spill into the layer.
    const struct {
        DWORD style, priority, expected;
    } priorities[] = {{0x30, 5, 0xFE000005},
                      {0x00, 0x1234567, 0x234567},
                      {0x10, 1, 0x04000001},
                      {0x20, 0, 0x06000000},
                      {0x30, 0xFFFFFF, 0xFEFFFFFF}};
    for (const auto& c : priorities)
        EXPECT_EQ(MakeObjectDrawPriority(c.style, c.priority), c.expected);
    EXPECT_EQ(GetLayerDrawPriority(0, 2), 0x04000000u);
    EXPECT_EQ(GetLayerDrawPriority(4, 1), 0xFE000000u);
    EXPECT_EQ(GetLayerDrawPriority(5, 1), 0u);
    EXPECT_EQ(GetLayerDrawPriority(1, 0), 0u);
}

TEST(AdvObjectManagerTest, ObjectsTakeTheirLayersPlaceInTheDrawRingAndTheListIsInIdOrder) {
    CObjectWorld w;
    // The front object is made first, so creation order cannot explain the ring below. Its own
    // priority 5 is also lower than the other's 9; only the layer byte puts it last.
    CObject* front = w.manager.CreateObject(13, 5, 0x30, u"akari");
    CObject* back = w.manager.CreateObject(1, 9, 0x00, nullptr);
    ASSERT_NE(front, nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(front->GetTask()->GetDrPrio(), 0xFE000005u);
    EXPECT_EQ(front->GetTask()->GetMvPrio(), OBJECT_MOVE_PRIORITY);
    EXPECT_EQ(TestSupport::TaskName(front->GetTask()), "AdvObject-13[\"akari\"]");
    EXPECT_EQ(back->GetName(), u"unknown");
    EXPECT_TRUE(front->IsShown());
    EXPECT_EQ(w.tasks.DrawRing(),
              (std::vector<std::string>{"AdvObject-1[\"unknown\"]", "AdvObject-13[\"akari\"]"}));
    ASSERT_EQ(w.manager.GetObjects().size(), 2u);
    EXPECT_EQ(w.manager.GetObjects()[0], back);
    EXPECT_EQ(w.manager.FindObject(13), front);
    // The answer is an index into the id-ordered list, here ids 1 and 13. When no object falls in
    // the range it is the list's size, 2, so it must be checked before it is used.
    EXPECT_EQ(w.manager.FindFirstObjectInRange(11, 111), 1u);
    EXPECT_EQ(w.manager.FindFirstObjectInRange(111, 121), 2u);
}

TEST(AdvObjectManagerTest, AnExistingIdIsReusedOnlyWithTheReuseBit) {
    CObjectWorld w;
    CObject* object = w.manager.CreateObject(12, 3, 0x10, u"ren");
    ASSERT_NE(object, nullptr);
    object->SetImage(60000000, false);
    CModule* module = w.manager.CreateModule(MODULE_KIND_NULL);
    ASSERT_TRUE(object->AddModule(7, module));
    object->SetShow(false);

    // A refused call must change nothing: priority, layer, draw priority and the hidden state are
    // all checked against their values from before.
    EXPECT_EQ(w.manager.CreateObject(12, 40, 0x30, u"other"), nullptr);
    EXPECT_EQ(object->GetPriority(), 3u);
    EXPECT_EQ(object->GetStyle() & OBJECT_STYLE_LAYER, 0x10u);
    EXPECT_EQ(object->GetTask()->GetDrPrio(), 0x04000003u);
    EXPECT_FALSE(object->IsShown());

    // Reuse takes over the new layer and priority and shows the object again, but keeps its name,
    // modules and image. The priority 0x1000040 is stored as 0x40, its low 24 bits.
    EXPECT_EQ(w.manager.CreateObject(12, 0x1000040, 0x30 | OBJECT_FLAG_REUSE, u"other"), object);
    EXPECT_EQ(object->GetName(), u"ren");
    EXPECT_EQ(object->FindModule(7), module);
    EXPECT_EQ(object->GetImageId(), 60000000);
    EXPECT_EQ(object->GetPriority(), 0x40u);
    EXPECT_EQ(object->GetTask()->GetDrPrio(), 0xFE000040u);
    EXPECT_TRUE(object->IsShown());
    EXPECT_EQ(w.manager.GetObjects().size(), 1u);
}

TEST(AdvObjectManagerTest, ModuleFactoriesByKind) {
    CObjectWorld w;
    EXPECT_EQ(w.manager.CreateModule(50), nullptr);
    EXPECT_TRUE(w.Logged("指定されたモジュールは登録されていません。: Type=50"));
    CModule* module = w.manager.CreateModule(MODULE_KIND_NULL);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->GetKind(), 0);
    EXPECT_EQ(std::u16string(module->GetName()), u"null");
    EXPECT_EQ(module->GetFactory(), &ModuleFactory_Null);
    EXPECT_EQ(module->GetDirtyRect(nullptr), MODULE_DIRTY_NONE);
    EXPECT_EQ(module->SaveSize(), 18u);
    // A count of 0 means the test held the last reference, so module must not be used after this.
    EXPECT_EQ(module->Release(), 0u);

    // A kind can be registered once. A second try fails even with the same factory, and so does
    // one for the null kind, which already has its factory.
    EXPECT_EQ(w.manager.RegisterModuleFactory(150, ModuleFactory_Null), S_OK);
    EXPECT_EQ(w.manager.RegisterModuleFactory(150, ModuleFactory_Null), E_FAIL);
    EXPECT_EQ(w.manager.RegisterModuleFactory(MODULE_KIND_NULL, ModuleFactory_Null), E_FAIL);
    EXPECT_EQ(w.manager.RegisterModuleFactory(103, nullptr), E_INVALIDARG);
}

TEST(AdvObjectManagerTest, SetUpAndCopyingBetweenManagers) {
    CObjectWorld w;
    CManager holder;
    // Without a graphics object Setup succeeds but the manager does not count as set up: it makes
    // no objects and takes no buffer. A caller has to ask IsSetup(), not just look at the result.
    EXPECT_EQ(holder.Setup(800, 600, w.tasks.controller.get(), nullptr, 10), S_OK);
    EXPECT_FALSE(holder.IsSetup());
    EXPECT_EQ(holder.CreateObject(1, 0, 0, nullptr), nullptr);
    EXPECT_FALSE(holder.SetImageBuffer(&w.buffer));
    EXPECT_EQ(holder.Setup(0, 600, w.tasks.controller.get(), &g_Graphics, 10), E_INVALIDARG);
    EXPECT_EQ(holder.Setup(800, 600, nullptr, &g_Graphics, 10), E_INVALIDARG);

    CObject* object = w.Blank(1, 64, 64);
    CManager other;
    ASSERT_EQ(other.Setup(800, 600, w.tasks.controller.get(), &g_Graphics, 10), S_OK);
    // Refused in both directions, and the checks below show that a refusal leaves both managers as
    // they were: one keeps object 1, the other stays empty.
    EXPECT_EQ(other.CopyFrom(&w.manager), E_FAIL);
    EXPECT_EQ(w.manager.CopyFrom(&other), E_FAIL);
    EXPECT_EQ(w.manager.CopyFrom(nullptr), E_INVALIDARG);
    EXPECT_EQ(w.manager.CopyFrom(&w.manager), E_INVALIDARG);
    EXPECT_EQ(w.manager.FindObject(1), object);
    EXPECT_EQ(other.GetObjects().size(), 0u);

    // A buffer on which Create was not called is refused, and the manager keeps the one it had.
    AdvObject::CImageBuffer unmade;
    EXPECT_FALSE(w.manager.SetImageBuffer(&unmade));
    EXPECT_EQ(w.manager.GetImageBuffer(), &w.buffer);
}

TEST(AdvObjectManagerTest, AFailureToMakeTheWorkRectanglesIsReturned) {
    CObjectWorld w;
    CManager manager;
    HRESULT hr = S_OK;
    {
        // The inner braces end the refusal right after Setup, so that the second Setup below can
        // allocate.
        TestSupport::CAllocFailure refuse(0, 1);
        hr = manager.Setup(800, 600, w.tasks.controller.get(), &g_Graphics, 10);
    }
    EXPECT_EQ(hr, E_OUTOFMEMORY);
    EXPECT_FALSE(manager.IsSetup());
    EXPECT_TRUE(w.Logged("作業用 dirty rects を作成できませんでした。"));
    // A failed Setup leaves the manager fit for another try.
    EXPECT_EQ(manager.Setup(800, 600, w.tasks.controller.get(), &g_Graphics, 10), S_OK);
    EXPECT_TRUE(manager.IsSetup());
}

TEST(AdvObjectManagerTest, AnObjectWhoseTaskIsEndedLeavesAtTheEndOfThatFrame) {
    CObjectWorld w;
    CObject* object = w.Blank(3, 32, 32);
    ASSERT_NE(object, nullptr);
    w.Frame();
    EndTask(object->GetTask());
    // Ending the task does not remove the object at once. It can still be found until the next
    // frame releases the task, which also frees its place in the buffer.
    EXPECT_EQ(w.manager.FindObject(3), object);
    w.Frame();
    EXPECT_EQ(w.manager.FindObject(3), nullptr);
    EXPECT_EQ(w.buffer.GetArrangement().GetReservationCount(), 0u);
    // Deleting through the manager ends the task and does not delete twice.
    CObject* again = w.Blank(3, 32, 32);
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(w.manager.DeleteObjectById(3));
    // Deletion by id works at once, without a frame in between, so the second call finds nothing.
    EXPECT_FALSE(w.manager.DeleteObjectById(3));
    w.Frame();
    EXPECT_TRUE(w.tasks.DrawRing().empty());
}

// An object whose task was ended (by others, or by itself as a motion module's end option does)
// and then deleted in the same frame: the task's release at the frame's end must not reach it.
TEST(AdvObjectManagerTest, AnObjectDeletedInTheFrameItsTaskEndedIsNotReachedByTheRelease) {
    const struct {
        const char* how;
        bool own;
        bool all;
    } cases[] = {{"ended by others, deleted by id", false, false},
                 {"ended by itself, deleted by id", true, false},
                 {"ended by others, every object deleted", false, true},
                 {"ended by itself, every object deleted", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CObjectWorld w;
        CObject* object = w.Blank(3, 32, 32);
        ASSERT_NE(object, nullptr);
        w.Frame();
        if (c.own) {
            object->EndOwnTask();
        } else {
            EndTask(object->GetTask());
        }
        // Both ways of ending clear the object's task pointer immediately, before the frame that
        // releases the task.
        EXPECT_EQ(object->GetTask(), nullptr);
        if (c.all) {
            w.manager.DeleteAllObjects();
        } else {
            EXPECT_TRUE(w.manager.DeleteObjectById(3));
        }
        EXPECT_EQ(w.manager.FindObject(3), nullptr);
        w.Frame();
        EXPECT_TRUE(w.tasks.DrawRing().empty());
        // The id is free again for a new object.
        EXPECT_NE(w.Blank(3, 32, 32), nullptr);
    }
}

TEST(AdvObjectManagerTest, SlotsOfAnotherBufferNeverFreeCellsOfTheNewOne) {
    CObjectWorld w;
    // Built in the reverse of id order, so that each object's slot in the first buffer is the one
    // the other object takes in the second.
    CObject* second = w.Blank(2, 100, 100);
    CObject* first = w.Blank(1, 100, 100);
    ASSERT_EQ(second->Update(16), S_OK);
    ASSERT_EQ(first->Update(16), S_OK);
    ASSERT_EQ(second->GetCellSlot(), 0);
    ASSERT_EQ(first->GetCellSlot(), 1);

    AdvObject::CImageBuffer fresh;
    ASSERT_EQ(fresh.Create(&g_Graphics, 512, 2, 4), S_OK);
    ASSERT_TRUE(w.manager.SetImageBuffer(&fresh));
    // A slot number means something only in the buffer that gave it out. The change of buffer
    // frees the old reservations and resets the numbers; a kept number would name the other
    // object's cells in the new buffer.
    EXPECT_EQ(first->GetCellSlot(), ARRANGE_NO_SLOT);
    EXPECT_EQ(w.buffer.GetArrangement().GetReservationCount(), 0u);
    ASSERT_EQ(w.manager.RestoreAllObjects(), S_OK);

    ASSERT_EQ(fresh.GetArrangement().GetReservationCount(), 2u);
    for (CObject* object : {first, second}) {
        SRectReservation place{};
        ASSERT_EQ(fresh.GetArrangement().GetInfo(object->GetCellSlot(), &place), S_OK);
        // The reservation points back to its owner's cell record, so comparing addresses would
        // expose two objects that had swapped slots.
        EXPECT_EQ(place.user, &object->GetCellRecord());
    }
    // Restored at their recorded cells.
    EXPECT_EQ(second->GetCellRecord().column, 0);
    EXPECT_EQ(first->GetCellRecord().column, 1);
    // fresh is declared after w and so is destroyed first. The manager has to let go of it here,
    // while it still exists.
    EXPECT_TRUE(w.manager.SetImageBuffer(nullptr));
    EXPECT_EQ(fresh.GetArrangement().GetReservationCount(), 0u);
}

}  // namespace
