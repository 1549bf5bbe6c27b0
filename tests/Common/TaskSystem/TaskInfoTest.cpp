/*
 * Checks CTaskInfo without a running controller: tree building, state changes, broadcasts, the
 * move and resume functions, default handlers and the owner slot. The fixture creates and owns the
 * tasks and gives them a message function that records into the shared TaskEvents() list. Tests
 * then act on a task and compare that list, the log or the task's fields with literal values.
 * Because the list is shared, the fixture clears it on construction, and tests clear it again
 * where earlier messages would blur the result.
 */
#include "Common/TaskSystem/TaskInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "tests/support/TaskKit.h"

namespace {

using TestSupport::STaskEvent;
using TestSupport::TaskArg;
using TestSupport::TaskEvents;

class TaskInfoTest : public ::testing::Test {
protected:
    TaskInfoTest() { TaskEvents().clear(); }
    // A parent must exist before it can be passed to Task(), so walking m_tasks backwards reaches
    // children before their parents. This only cuts links; the tasks are deleted afterwards, when
    // m_tasks itself is destroyed.
    ~TaskInfoTest() override {
        // Children first, each out of its ring before it goes.
        for (auto it = m_tasks.rbegin(); it != m_tasks.rend(); ++it) {
            (*it)->DrawNode().Unlink();
            (*it)->UnlinkMove();
        }
    }

    // The fixture keeps ownership, and the returned pointer stays valid when m_tasks grows because
    // only the unique_ptrs move. The priority is set before AddChild so that it is in place when
    // the child is sorted in.
    CTaskInfo* Task(const char16_t* name, DWORD mvPrio = 0, CTaskInfo* parent = nullptr) {
        m_tasks.push_back(std::make_unique<CTaskInfo>());
        CTaskInfo* t = m_tasks.back().get();
        t->SetName(name);
        t->SetMvPrio(mvPrio);
        t->SetMessageFunc(TestSupport::RecordMessageFunc);
        if (parent) {
            EXPECT_TRUE(parent->AddChild(t));
        }
        return t;
    }

    // The children form a ring whose head is a node inside the parent, so the walk ends on meeting
    // the head again. The head belongs to no child and must not reach FromMoveNode.
    static std::vector<std::string> ChildNames(CTaskInfo* t) {
        std::vector<std::string> names;
        for (CChain* n = t->Children().Next(); n != &t->Children(); n = n->Next())
            names.push_back(TestSupport::TaskName(CTaskInfo::FromMoveNode(n)));
        return names;
    }

    // Declared before m_tasks, so it is destroyed after them and still captures while the tasks
    // are deleted.
    TestSupport::LogCapture m_log;
    std::vector<std::unique_ptr<CTaskInfo>> m_tasks;
};

TEST_F(TaskInfoTest, ChildrenAreOrderedByMovePriorityWithEqualPrioritiesInArrivalOrder) {
    CTaskInfo* parent = Task(u"P");
    parent->SetStateFlags(TASK_ALIVE | TASK_SHOWN | TASK_NEW);  // flags play no part
    Task(u"ten", 10, parent);
    Task(u"zero", 0, parent);
    // Ties with "ten" but arrives later, so it must land behind it; "five" then goes between
    // "zero" and the two tens.
    Task(u"tenB", 10, parent);
    Task(u"five", 5, parent);
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"zero", "five", "ten", "tenB"}));
}

TEST_F(TaskInfoTest, AddChildRefusesCyclesAndSecondParents) {
    CTaskInfo* top = Task(u"top");
    CTaskInfo* child = Task(u"child", 0, top);
    CTaskInfo* grandchild = Task(u"grandchild", 0, child);
    CTaskInfo* other = Task(u"other");

    EXPECT_FALSE(grandchild->AddChild(top));  // under its own descendant
    EXPECT_FALSE(child->AddChild(top));
    EXPECT_FALSE(other->AddChild(child));  // already has a parent
    EXPECT_FALSE(top->AddChild(top));
    EXPECT_FALSE(top->AddChild(nullptr));
    EXPECT_EQ(child->GetParent(), top);
    // A refused AddChild must leave no trace: child keeps its first parent and does not show up in
    // the other list.
    EXPECT_EQ(ChildNames(other), std::vector<std::string>{});
    EXPECT_TRUE(grandchild->HasAncestor(top));
    // A task does not count as its own ancestor.
    EXPECT_FALSE(top->HasAncestor(top));
    // The grandchild is two levels below top: found when the flag is true, missed when it is
    // false.
    EXPECT_TRUE(top->HasDescendant(grandchild, true));
    EXPECT_FALSE(top->HasDescendant(grandchild, false));
}

TEST_F(TaskInfoTest, StateChangesSendTheirMessagesInOrder) {
    CTaskInfo* parent = Task(u"P");
    CTaskInfo* task = Task(u"T", 0, parent);
    CTaskInfo* c1 = Task(u"C1", 0, task);
    CTaskInfo* c2 = Task(u"C2", 1, task);
    c1->SetStateFlags(TASK_ALIVE);
    c2->SetStateFlags(TASK_ALIVE);

    // The cases share one task and run in order, so "show" needs the state "start" left. The task
    // hears of its change first, then any children that are told, and the parent last; hiding
    // tells the parent but not the children.
    struct SCase {
        const char* name;
        std::function<void()> act;
        std::vector<STaskEvent> expected;
        DWORD flagsAfter;
    };
    // Messages to the parent carry this value, which tells it which child changed.
    const DWORD_PTR t = TaskArg(task);
    const SCase cases[] = {
        {"start", [&] { task->Start(); }, {{"T", 1, 1}, {"P", 4, t}}, TASK_ALIVE},
        {"show",
         [&] { task->Show(); },
         {{"T", 2, 1}, {"C1", 6, 1}, {"C2", 6, 1}, {"P", 5, t}},
         TASK_ALIVE | TASK_SHOWN},
        {"hide", [&] { task->Hide(); }, {{"T", 2, 0}, {"P", 5, t}}, TASK_ALIVE},
        {"end",
         [&] {
             // Several flags are set beforehand so that the 0 expected afterwards shows End
             // clearing them all, not just TASK_ALIVE.
             task->SetStateFlags(TASK_ALIVE | TASK_SUSPENDED | TASK_KEEP | TASK_FROZEN | TASK_NEW);
             task->End();
         },
         {{"T", 1, 0}, {"C1", 6, 0}, {"C2", 6, 0}, {"P", 4, t}},
         0},
    };
    for (const SCase& c : cases) {
        TaskEvents().clear();
        c.act();
        EXPECT_EQ(TaskEvents(), c.expected) << c.name;
        EXPECT_EQ(task->GetStateFlags(), c.flagsAfter) << c.name;
    }
    // Ending tells the children but does not end them; the move pass does.
    EXPECT_TRUE(IsTaskAlive(c1));
    EXPECT_TRUE(IsTaskAlive(c2));
}

TEST_F(TaskInfoTest, BroadcastGoesDeepestFirstAndStopsAtTheFirstNegativeAnswer) {
    CTaskInfo* root = Task(u"R");
    CTaskInfo* a = Task(u"A", 0, root);
    Task(u"A1", 0, a);
    CTaskInfo* a2 = Task(u"A2", 1, a);
    Task(u"B", 1, root);

    // Siblings are visited in move priority order, each after its own children, and the root that
    // starts the broadcast is not called itself.
    EXPECT_EQ(root->BroadcastMessage(9, 1), 0);
    std::vector<std::string> heard;
    for (const auto& e : TaskEvents())
        heard.push_back(e.task);
    EXPECT_EQ(heard, (std::vector<std::string>{"A1", "A2", "A", "B"}));

    // A2 refuses: the walk stops there, the failure is logged and passed back.
    TestSupport::CScriptWork refusing;
    // A2 is still recorded although it refuses; A and B come later in the walk and are never
    // reached. As a 32-bit value, -5 is logged as 0xfffffffb.
    refusing.onMessage = [](CTaskInfo*, DWORD, DWORD_PTR) { return -5; };
    a2->SetWork(&refusing);
    TaskEvents().clear();
    EXPECT_EQ(root->BroadcastMessage(9, 1), -5);
    heard.clear();
    for (const auto& e : TaskEvents())
        heard.push_back(e.task);
    EXPECT_EQ(heard, (std::vector<std::string>{"A1", "A2"}));
    EXPECT_TRUE(m_log.HasRecord("error : hr=0xfffffffb"));
    // The scripted work is a local that dies before the fixture's tasks do, so the task must let
    // go of it here.
    a2->SetWork(nullptr);

    // Without children nobody is called.
    TaskEvents().clear();
    EXPECT_EQ(a2->BroadcastMessage(9, 1), 0);
    EXPECT_TRUE(TaskEvents().empty());
}

// These three functions are never run; the test below only compares their addresses.
STaskResult FuncF(CTaskInfo*) {
    return TASK_DONE;
}
STaskResult FuncG(CTaskInfo*) {
    return TASK_DONE;
}
STaskResult FuncH(CTaskInfo*) {
    return TASK_DONE;
}

TEST_F(TaskInfoTest, ResumeFunctionIsOneLevelCallAndReturn) {
    CTaskInfo* task = Task(u"T", 3);
    task->SetDrPrio(4);
    task->SetMoveFunc(FuncF, FuncG);
    EXPECT_EQ(task->GetMoveFunc(), FuncF);
    // A null first argument makes the stored function current. G has to be taken out before H is
    // stored, or H would overwrite it.
    task->SetMoveFunc(nullptr, FuncH);  // back to the stored function, with a new one stored
    EXPECT_EQ(task->GetMoveFunc(), FuncG);
    EXPECT_EQ(task->GetResumeFunc(), FuncH);
    task->SetMoveFunc(nullptr, nullptr);
    EXPECT_EQ(task->GetMoveFunc(), FuncH);
    task->SetMoveFunc(nullptr, nullptr);  // nothing stored: no move function left
    EXPECT_EQ(task->GetMoveFunc(), nullptr);

    EXPECT_EQ(task->RunMove(), TASK_ERROR);
    EXPECT_TRUE(m_log.HasRecord("null ptr : Name=\"T\", MvPrio=3, DrPrio=4"));
    EXPECT_TRUE(m_log.HasRecord("ExitErrorReprot entry : error=1, type=3, code=0x80004005"));
}

TEST_F(TaskInfoTest, NullHandlersRestoreTheDefaults) {
    CTaskInfo* task = Task(u"T");
    task->SetMessageFunc(nullptr);
    // Installing a handler that answers false first makes the later true meaningful: null has to
    // replace the handler, not be ignored.
    task->SetLostDeviceFunc([](CTaskInfo*) { return false; });
    task->SetLostDeviceFunc(nullptr);
    EXPECT_EQ(task->SendMessage(1, 1), 0);
    EXPECT_TRUE(task->CallLostDeviceFunc());
    EXPECT_TRUE(task->CallResetDeviceFunc());
    EXPECT_EQ(task->SendMessageToParent(4, 0), 0);  // no parent
}

TEST_F(TaskInfoTest, DeathClearsTheOwnerSlot) {
    CTaskInfo* slot = nullptr;
    auto task = std::make_unique<CTaskInfo>();
    slot = task.get();
    // The task remembers the address of the slot and writes null through it when destroyed, so the
    // slot must outlive the task.
    task->SetOwnerSlot(&slot);
    task.reset();
    EXPECT_EQ(slot, nullptr);
}

}  // namespace
