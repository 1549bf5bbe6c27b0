// The sample's bust-ups entering the prologue, headless, with the sample's own pictures: Ren's
// silhouette is checked by regions where his slide starts, half-way and where it ends, and
// Akari's fade at its middle.
#include "Game/LogoPart/PrologueEntrance.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/AdvObject/AdvObject.h"
#include "tests/support/ObjectKit.h"

namespace {

using namespace AdvObject;
using TestSupport::At;
using TestSupport::CObjectWorld;
using TestSupport::RgbNear;

constexpr DWORD kFace = 0xF0D2B4;  // Ren's face, a disc of radius 60 about (160, 210) of his picture
constexpr DWORD kCoat = 0x2E3C5A;
constexpr char kAkari[] = "\x93\x94";
constexpr char kRen[] = "\x98\x40";

class PrologueEntranceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binDir = std::getenv("TALVONEX_BIN_DIR");
        const std::filesystem::path vyk = std::filesystem::path(binDir ? binDir : ".") / "data" / "bu0000.vyk";
        ASSERT_TRUE(std::filesystem::exists(vyk)) << "the sample data is built with the program";
        std::filesystem::copy_file(vyk, w.images.dir.Path() / "bu0000.vyk");
        // As the prologue places them: bottom centre on the bottom edge.
        akari = w.Picture(MakeObjectId(OBJECT_TYPE_BUSTUP, 1), 20000000, 0x10);
        ren = w.Picture(MakeObjectId(OBJECT_TYPE_BUSTUP, 2), 20000001, 0x10);
        ASSERT_NE(akari, nullptr);
        ASSERT_NE(ren, nullptr);
        akari->SetAlign(0x1 | 0x8);
        akari->SetPosition(220, 600);
        ren->SetAlign(0x1 | 0x8);
        ren->SetPosition(580, 600);
        HidePrologueBustups(&w.manager);
        ASSERT_TRUE(w.Settle());
    }

    CObjectWorld w;
    CObject* akari = nullptr;
    CObject* ren = nullptr;
};

TEST_F(PrologueEntranceTest, RenSlidesInFromTheRightWhenHeFirstSpeaks) {
    // Waiting: his picture lies wholly right of the screen.
    std::vector<DWORD> screen = w.Frame(RGB(0, 0, 0), 0);
    EXPECT_EQ(ren->GetPosition().x, 980);
    for (const POINT& at : {POINT{580, 330}, POINT{780, 330}, POINT{799, 560}})
        EXPECT_TRUE(RgbNear(At(screen, at.x, at.y), 0x000000)) << at.x;

    EXPECT_EQ(StartPrologueEntrance(&w.manager, "someone"), S_FALSE);
    ASSERT_EQ(StartPrologueEntrance(&w.manager, kRen), S_OK);
    EXPECT_EQ(StartPrologueEntrance(&w.manager, kRen), S_FALSE);  // once

    // Half-way his face is 200 pixels right of its place.
    screen = w.Frame(RGB(0, 0, 0), PROLOGUE_ENTRANCE_MS / 2);
    EXPECT_EQ(ren->GetPosition().x, 780);
    EXPECT_TRUE(RgbNear(At(screen, 780, 330), kFace, 8));
    EXPECT_TRUE(RgbNear(At(screen, 680, 560), kCoat, 8));
    EXPECT_TRUE(RgbNear(At(screen, 580, 330), 0x000000));
    EXPECT_TRUE(RgbNear(At(screen, 560, 200), 0x000000));  // left of his hair

    // At the end he stands in his place and the motion is gone.
    screen = w.Frame(RGB(0, 0, 0), PROLOGUE_ENTRANCE_MS / 2);
    EXPECT_EQ(ren->GetPosition().x, 580);
    EXPECT_EQ(ren->FindModule(PROLOGUE_ENTRANCE_KEY), nullptr);
    EXPECT_TRUE(RgbNear(At(screen, 580, 330), kFace, 8));
    EXPECT_TRUE(RgbNear(At(screen, 480, 560), kCoat, 8));
    EXPECT_TRUE(RgbNear(At(screen, 780, 330), 0x000000));
    // Having entered, he stays where he is when he speaks again.
    EXPECT_EQ(StartPrologueEntrance(&w.manager, kRen), S_FALSE);
}

TEST_F(PrologueEntranceTest, AkariFadesInWhenSheFirstSpeaks) {
    EXPECT_EQ(akari->GetOpacity(), 0);
    ASSERT_EQ(StartPrologueEntrance(&w.manager, kAkari), S_OK);
    w.Frame(RGB(0, 0, 0), PROLOGUE_ENTRANCE_MS / 2);
    EXPECT_NEAR(akari->GetOpacity(), 127, 1);
    EXPECT_EQ(akari->GetPosition().x, 220);
    w.Frame(RGB(0, 0, 0), PROLOGUE_ENTRANCE_MS / 2);
    EXPECT_EQ(akari->GetOpacity(), 255);
    EXPECT_EQ(akari->FindModule(PROLOGUE_ENTRANCE_KEY), nullptr);
    EXPECT_EQ(StartPrologueEntrance(&w.manager, kAkari), S_FALSE);
}

}  // namespace
