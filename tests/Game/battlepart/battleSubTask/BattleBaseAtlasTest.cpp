// Every piece the battle's displays cut from "Btl_Base.png" has a place of its own: two pieces
// either are the same rectangle (one picture shared on purpose) or do not touch, so no display
// shows a bit of another's art.
#include <gtest/gtest.h>

#include <vector>

#include "Game/battlepart/battleSubTask/BattleDrawChain.h"
#include "Game/battlepart/battleSubTask/BattleDrawChainEffect.h"
#include "Game/battlepart/battleSubTask/BattleDrawTimeLine.h"
#include "Game/battlepart/battleSubTask/BattleESkillWarning.h"
#include "Game/battlepart/battleSubTask/BattleMenuCommand.h"
#include "Game/battlepart/battleSubTask/BattleSkillInfo.h"

namespace {

// The display's name travels with its rectangle so that a failure can say whose pieces collide.
struct SPiece {
    const char* display;
    RECT rect;
};

// Flattens the lists that the displays themselves provide. A display that also cuts from this
// picture is checked only once it has a row here.
std::vector<SPiece> AllPieces() {
    const struct {
        const char* display;
        std::vector<RECT> pieces;
    } displays[] = {
        {"chain panel", GetChainBasePieces()},        {"chain light", GetChainEffectBasePieces()},
        {"time line", GetTimeLineBasePieces()},       {"warning", GetWarningBasePieces()},
        {"command menu", GetMenuCommandBasePieces()}, {"skill panel", GetSkillInfoBasePieces()},
    };
    std::vector<SPiece> all;
    for (const auto& d : displays)
        for (const RECT& r : d.pieces)
            all.push_back({d.display, r});
    return all;
}

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The edges are half-open, so neighbours may touch: spans 0 to 10 and 10 to 20 do not cross, since
// 10 < 10 is false.
bool Cross(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

::testing::Message Describe(const SPiece& p) {
    return ::testing::Message() << p.display << " (" << p.rect.left << ", " << p.rect.top << ")-("
                                << p.rect.right << ", " << p.rect.bottom << ")";
}

TEST(BattleBaseAtlasTest, EveryPieceLiesInThePictureAndCrossesNoOther) {
    constexpr LONG kSide = 1024;
    const std::vector<SPiece> all = AllPieces();
    for (size_t i = 0; i < all.size(); ++i) {
        const RECT& r = all[i].rect;
        // Right and bottom are exclusive and may equal 1024. Empty or reversed rectangles fail
        // too; Cross could miss them.
        EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= kSide &&
                    r.bottom <= kSide)
            << Describe(all[i]);
        // Starting at i + 1 compares each pair once and no piece with itself.
        for (size_t j = i + 1; j < all.size(); ++j) {
            // Equal rectangles are a shared picture; without this skip Cross would report them.
            if (Same(r, all[j].rect)) continue;
            EXPECT_FALSE(Cross(r, all[j].rect)) << Describe(all[i]) << " crosses " << Describe(all[j]);
        }
    }
}

}  // namespace
