#include "Lib/app/Chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SNamed : CChain {
    SNamed(char n, DWORD priority) : name(n) { SetPriority(priority); }
    char name;
};

std::string Order(CChain& head) {
    std::string s;
    for (CChain* n = head.Next(); n != &head; n = n->Next())
        s += static_cast<SNamed*>(n)->name;
    // The backward links must describe the same ring.
    std::string back;
    for (CChain* n = head.Prev(); n != &head; n = n->Prev())
        back.insert(back.begin(), static_cast<SNamed*>(n)->name);
    EXPECT_EQ(s, back);
    return s;
}

TEST(ChainTest, InsertionKeepsAscendingOrderAndArrivalOrderOfEqualPriorities) {
    CChain head;
    SNamed a('a', 5), b('b', 5), c('c', 5), d('d', 3), e('e', 0), f('f', 0xFFFFFFFF);
    head.InsertByPriority(&a);
    head.InsertByPriority(&b);
    head.InsertByPriority(&c);
    EXPECT_EQ(Order(head), "abc");
    head.InsertByPriority(&d);
    EXPECT_EQ(Order(head), "dabc");
    head.InsertByPriority(&f);  // compared unsigned: the largest goes last
    head.InsertByPriority(&e);  // equal to the head's 0: after the head, before everything else
    EXPECT_EQ(Order(head), "edabcf");

    // Re-inserting a node that is already in the ring moves it.
    a.SetPriority(5);
    head.InsertByPriority(&a);
    EXPECT_EQ(Order(head), "edbcaf");
    while (head.IsLinked())
        head.Next()->Unlink();
}

TEST(ChainTest, LinkTakesTheNodeFromItsOldRing) {
    CChain first, second;
    SNamed a('a', 0), b('b', 0), c('c', 0);
    first.Link(&a, true);
    first.Link(&b, true);
    EXPECT_EQ(Order(first), "ab");
    first.Link(&c, false);  // after the head: first
    EXPECT_EQ(Order(first), "cab");

    EXPECT_EQ(second.Link(&a, true), &a);
    EXPECT_EQ(Order(first), "cb");
    EXPECT_EQ(Order(second), "a");

    a.Unlink();
    EXPECT_FALSE(a.IsLinked());
    EXPECT_FALSE(second.IsLinked());
    b.Unlink();
    c.Unlink();
}

}  // namespace
