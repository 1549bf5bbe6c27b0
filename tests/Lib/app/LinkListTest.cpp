/*
 * Checks a circular doubly linked list with a head node, in sorted and in front-insert order,
 * along with its node pool. Contents() walks a ring from the head, verifies the links on the way
 * and returns key and value pairs to compare. Nodes may come from the list's own pool or be
 * objects created by the caller, and the later tests pin down when such nodes are reused, deleted
 * or unlinked.
 */
#include "Lib/app/LinkList.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Lib/app/DirtyArea.h"

namespace {

using SortedList = CLinkList<DWORD, char>;
using FrontList = CLinkList<LONG, char, CDirtyArea::alway>;

// Keys and values from the first node to the last, checking the links and head fields on the way.
template <class List>
std::vector<std::pair<long long, char>> Contents(List& list) {
    // Keys are widened to long long, so that 0xFFFFFFFF stays 4294967295 and -7 stays negative in
    // the same pair type.
    std::vector<std::pair<long long, char>> out;
    auto* head = list.Head();
    EXPECT_EQ(head->Head(), nullptr);
    for (auto* n = head->Next(); n != head; n = n->Next()) {
        // For the last node, Next() is the head, so this also checks the link that closes the
        // ring.
        EXPECT_EQ(n->Next()->Prev(), n);
        EXPECT_EQ(n->Head(), head);
        out.emplace_back(static_cast<long long>(n->Key()), n->Value());
    }
    return out;
}

TEST(LinkListTest, AscendingKeysWithEqualKeysInArrivalOrder) {
    SortedList list;
    // A new 5 goes behind the 5s already there, giving a, c, e. Compared as signed, 0xFFFFFFFF
    // would be -1 and come first; with DWORD keys it must come last.
    const std::pair<DWORD, char> inserts[] = {{5, 'a'}, {3, 'b'}, {5, 'c'},
                                              {1, 'd'}, {5, 'e'}, {0xFFFFFFFF, 'f'}};
    for (const auto& [key, value] : inserts)
        ASSERT_NE(list.Insert(key, value), nullptr);
    const std::vector<std::pair<long long, char>> expected = {{1, 'd'}, {3, 'b'}, {5, 'a'},
                                                              {5, 'c'}, {5, 'e'}, {0xFFFFFFFF, 'f'}};
    EXPECT_EQ(Contents(list), expected);
}

TEST(LinkListTest, SignedKeysCompareSigned) {
    CLinkList<LONG, char> list;
    list.Insert(2, 'a');
    // As an unsigned key, -7 would be 0xFFFFFFF9 and end up last.
    list.Insert(-7, 'b');
    list.Insert(0, 'c');
    const std::vector<std::pair<long long, char>> expected = {{-7, 'b'}, {0, 'c'}, {2, 'a'}};
    EXPECT_EQ(Contents(list), expected);
}

TEST(LinkListTest, AlwaysOrderPutsEveryNodeAtTheFront) {
    FrontList list;
    list.Insert(1, 'a');
    list.Insert(9, 'b');
    list.Insert(-3, 'c');
    const std::vector<std::pair<long long, char>> expected = {{-3, 'c'}, {9, 'b'}, {1, 'a'}};
    EXPECT_EQ(Contents(list), expected);
}

TEST(LinkListTest, RemoveAnswersTheFollowerAndRefusesForeignNodes) {
    SortedList list, other;
    auto* a = list.Insert(1, 'a');
    auto* b = list.Insert(2, 'b');
    auto* foreign = other.Insert(1, 'x');
    // Belongs to no list at all, unlike the foreign node, which is linked elsewhere.
    SortedList::Node loose;

    EXPECT_EQ(list.Remove(foreign), nullptr);
    EXPECT_EQ(list.Remove(&loose), nullptr);
    EXPECT_EQ(list.Remove(nullptr), nullptr);
    EXPECT_EQ(Contents(list).size(), 2u);
    const std::vector<std::pair<long long, char>> otherExpected = {{1, 'x'}};
    EXPECT_EQ(Contents(other), otherExpected);

    EXPECT_EQ(list.Remove(a), b);
    // The follower of the last node is the head, not null, so a null answer means that the removal
    // was refused.
    EXPECT_EQ(list.Remove(b), list.Head());
    EXPECT_TRUE(list.IsEmpty());
}

TEST(LinkListTest, InsertNodeMovesANodeOutOfAnotherList) {
    SortedList first, second;
    auto* node = first.Insert(4, 'n');
    first.Insert(5, 'm');
    second.Insert(1, 'p');
    // The node is relinked, not copied: the pointer and the value 'n' stay, while the key changes
    // from 4 to 3.
    EXPECT_EQ(second.InsertNode(3, node), node);
    const std::vector<std::pair<long long, char>> firstExpected = {{5, 'm'}};
    const std::vector<std::pair<long long, char>> secondExpected = {{1, 'p'}, {3, 'n'}};
    EXPECT_EQ(Contents(first), firstExpected);
    EXPECT_EQ(Contents(second), secondExpected);
}

TEST(LinkListTest, PoolKeepsFreedNodesUpToItsCapacity) {
    SortedList list;
    // Reserving fills the pool at once, so the first two inserts use it up.
    ASSERT_TRUE(list.ReservePool(2));
    EXPECT_EQ(list.GetPoolCount(), 2u);
    auto* a = list.Insert(1, 'a');
    auto* b = list.Insert(2, 'b');
    EXPECT_EQ(list.GetPoolCount(), 0u);
    auto* c = list.Insert(3, 'c');  // beyond the pool: a new node
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);

    // Nodes are freed from the front: a and b fill the two places, and c finds no room. The pool
    // works as a stack, so b, freed after a, is on top.
    list.RemoveAll();  // two go back to the pool, the third is deleted
    EXPECT_EQ(list.GetPoolCount(), 2u);
    // The last node freed is the first handed out again.
    EXPECT_EQ(list.AllocNode(), b);

    // A node from AllocNode is in neither the list nor the pool, so the test has to hand it back.
    // Reserving 0 then drops what the pool still holds.
    list.FreeNode(b);
    EXPECT_TRUE(list.ReservePool(0));
    EXPECT_EQ(list.GetPoolCapacity(), 0u);
    EXPECT_EQ(list.GetPoolCount(), 0u);
}

// An object that is its own list node.
struct SCountedObject : CLinkListNode<DWORD, SCountedObject*> {
    explicit SCountedObject(int* deaths) : deaths(deaths) {}
    // Overrides the node's virtual destructor, so it also runs when the list deletes the object
    // through a node pointer.
    ~SCountedObject() override { ++*deaths; }
    int* deaths;
};

TEST(LinkListTest, ObjectNodesAreDeletedWhenThePoolHasNoRoom) {
    int deaths = 0;
    {
        // Nothing was reserved, so the pool has no room and a removed node is deleted. The list
        // takes over the objects inserted into it.
        CLinkList<DWORD, SCountedObject*> list;
        auto* first = new SCountedObject(&deaths);
        auto* second = new SCountedObject(&deaths);
        list.InsertNode(7, first);
        list.InsertNode(3, second);
        EXPECT_EQ(list.Head()->Next(), second);
        EXPECT_EQ(list.Remove(second), first);
        EXPECT_EQ(deaths, 1);
        // A node that dies takes itself out of the list.
        delete first;
        EXPECT_EQ(deaths, 2);
        EXPECT_TRUE(list.IsEmpty());
        // Left in the list on purpose: the list's destructor must delete it, which is the third
        // death.
        list.InsertNode(1, new SCountedObject(&deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST(LinkListTest, UnlinkingARingHeadMakesItsSuccessorTheHead) {
    using Node = CLinkListNode<DWORD, char>;
    Node a, b, c;
    // Inserting before the head appends at the tail, so b and then c end up behind a.
    a.InsertBefore(&b);
    a.InsertBefore(&c);  // ring a, b, c headed by a
    ASSERT_EQ(b.Head(), &a);
    ASSERT_EQ(c.Head(), &a);
    ASSERT_EQ(a.Next(), &b);

    // The next node, b, takes over: its head field becomes null, as a head's is, and c is pointed
    // at b.
    EXPECT_TRUE(a.Unlink());
    EXPECT_FALSE(a.IsLinked());
    EXPECT_EQ(a.Head(), nullptr);
    EXPECT_EQ(b.Head(), nullptr);
    EXPECT_EQ(c.Head(), &b);
    EXPECT_EQ(b.Next(), &c);
    EXPECT_EQ(c.Next(), &b);
    EXPECT_EQ(b.Prev(), &c);

    EXPECT_TRUE(c.Unlink());
    // Taking c out of a ring of two leaves b alone, and a ring of one does not count as linked.
    EXPECT_FALSE(b.IsLinked());
    EXPECT_EQ(c.Head(), nullptr);
    EXPECT_TRUE(c.Unlink());  // a free node stays free
    EXPECT_FALSE(c.IsLinked());
}

}  // namespace
