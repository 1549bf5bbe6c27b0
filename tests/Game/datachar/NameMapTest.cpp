#include "Game/datachar/NameMap.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/LogCapture.h"

namespace {

int g_records[8];
void* R(int i) {
    return &g_records[i];
}

template <class Map>
std::vector<void*> Walk(Map& map) {
    std::vector<void*> out;
    for (void* p = map.GetAt(0); p; p = map.GetNext())
        out.push_back(p);
    return out;
}

TEST(NameMapTest, WalksLookupsAndTheCursor) {
    TestSupport::LogCapture log;
    CNameMap map;
    // B, A, B and the empty name: ordinal order, equal names in the order added.
    EXPECT_EQ(map.Add(u"B", R(1)), S_OK);
    EXPECT_EQ(map.Add(u"A", R(2)), S_OK);
    EXPECT_EQ(map.Add(u"B", R(3)), S_OK);
    EXPECT_EQ(map.Add(u"", R(4)), S_OK);
    EXPECT_EQ(map.Add(u"AB", R(5)), S_OK);
    // Lowercase orders after uppercase, past every ASCII letter: no case folding.
    EXPECT_EQ(map.Add(u"a", R(6)), S_OK);
    EXPECT_EQ(map.GetCount(), 6u);
    EXPECT_EQ(Walk(map), (std::vector<void*>{R(4), R(2), R(5), R(1), R(3), R(6)}));

    const struct {
        const char* what;
        void* got;
        void* expected;
    } cases[] = {
        {"Find of a duplicate gives the oldest", map.Find(u"B"), R(1)},
        {"FindFirst of B", map.FindFirst(u"B"), R(1)},
        {"FindNext within the range", map.FindNext(), R(3)},
        {"FindNext past the range", map.FindNext(), nullptr},
        {"FindNext after the end", map.FindNext(), nullptr},
        {"Find of a missing name", map.Find(u"C"), nullptr},
        {"FindOrNull of null", map.FindOrNull(nullptr), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;

    // A failed FindFirst leaves the cursor where it was, and FindNext then ends at the end.
    EXPECT_EQ(map.GetAt(2), R(5));
    EXPECT_EQ(map.FindFirst(u"Z"), nullptr);
    EXPECT_EQ(map.GetNext(), R(1));
    EXPECT_EQ(map.FindNext(), nullptr);
    EXPECT_EQ(map.GetNext(), nullptr);

    // Out of range: null and the cursor kept.
    EXPECT_EQ(map.GetAt(3), R(1));
    EXPECT_EQ(map.GetAt(6), nullptr);
    EXPECT_EQ(map.GetNext(), R(3));
    EXPECT_EQ(map.GetNext(), R(6));
    EXPECT_EQ(map.GetNext(), nullptr);
    EXPECT_EQ(map.GetNext(), nullptr);

    // Add puts the cursor on the first entry of its name, not on the new one.
    EXPECT_EQ(map.Add(u"B", R(7)), S_OK);
    EXPECT_EQ(map.GetNext(), R(3));

    // Removing the last entry answers null and lowers the count.
    map.GetAt(6);
    EXPECT_EQ(map.RemoveCurrent(), nullptr);
    EXPECT_EQ(map.GetCount(), 6u);
    EXPECT_EQ(map.RemoveCurrent(), nullptr);  // at the end: nothing removed
    EXPECT_EQ(map.GetCount(), 6u);
    map.GetAt(0);
    EXPECT_EQ(map.RemoveCurrent(), R(2));

    std::unique_ptr<void*[]> values;
    ASSERT_EQ(map.GetValueArray(&values), S_OK);
    EXPECT_EQ(values[0], R(2));
    EXPECT_EQ(values[4], R(7));

    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetAt(0), nullptr);
    EXPECT_EQ(map.GetValueArray(&values), S_OK);
    EXPECT_EQ(values, nullptr);
}

TEST(NameMapTest, IntMapOrdersSignedKeysKeepingEqualKeysInOrder) {
    CIntMap map;
    for (auto [key, record] : {std::pair{1, 1}, {-1, 2}, {0, 3}, {1, 4}, {-1000, 5}})
        EXPECT_EQ(map.Add(key, R(record)), S_OK);
    EXPECT_EQ(Walk(map), (std::vector<void*>{R(5), R(2), R(3), R(1), R(4)}));
    EXPECT_EQ(map.Find(1), R(1));
    EXPECT_EQ(map.GetNext(), R(4));
    EXPECT_EQ(map.Find(7), nullptr);
    EXPECT_EQ(map.GetNext(), nullptr);
}

}  // namespace
