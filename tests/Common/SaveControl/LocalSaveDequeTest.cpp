#include "Common/SaveControl/LocalSaveDeque.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalSaveDequeTest, InitRefusesGroupsOutsideTheSlotRange) {
    struct SCase {
        DWORD count, first;
        HRESULT result;
    };
    const SCase cases[] = {
        {10, 101, S_OK},       {10, 111, S_OK},          {0, 101, E_INVALIDARG}, {10001, 1, E_INVALIDARG},
        {10, 0, E_INVALIDARG}, {10, 9990, E_INVALIDARG}, {10, 9989, S_OK},
    };
    for (const SCase& c : cases) {
        CLocalSaveDeque group;
        EXPECT_EQ(group.Init(c.count, c.first, u""), c.result) << c.count << " from " << c.first;
        EXPECT_EQ(group.GetCount(), c.result == S_OK ? c.count : 0u);
        group.Clear();
        EXPECT_EQ(group.GetFirst(), 0u);
    }
}

}  // namespace
