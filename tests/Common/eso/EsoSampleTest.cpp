// The sample game's lamp flame: flame.eso as the build makes it, read from the loose folder and
// from ef.arc alone, its pictures loaded through the texture pool and its first frame drawn.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "Common/eso/EsoTexture.h"
#include "tests/support/EsoKit.h"

namespace {

using TestSupport::CEsoWorld;

// The path is built once, on the first call, so TALVONEX_BIN_DIR must already be set by then; a
// later change to the variable has no effect.
const std::filesystem::path& SampleData() {
    static const std::filesystem::path data = std::filesystem::path(std::getenv("TALVONEX_BIN_DIR")) / "data";
    return data;
}

TEST(EsoSampleTest, TheLampFlameReadsFromTheArchiveAndTheLooseFolder) {
    ASSERT_TRUE(std::filesystem::exists(SampleData() / "ef.arc"));
    ASSERT_TRUE(std::filesystem::exists(SampleData() / "ef" / "flame.eso"));
    // This folder receives ef.arc and no ef subfolder, so in the second pass flame.eso can only
    // come out of the archive. Both passes must meet the same expectations.
    TestSupport::CTempDir archiveOnly;
    std::filesystem::copy_file(SampleData() / "ef.arc", archiveOnly.Path() / "ef.arc");
    for (const std::string& folder : {SampleData().string() + "/", archiveOnly.Path().string() + "/"}) {
        SCOPED_TRACE(folder);
        CEsoWorld eso(folder);
        CEsoFileImage image;
        CEsoFileReader reader;
        // The path carries the folder, but the entry name checked below is the bare flame.eso.
        ASSERT_EQ(reader.Open(u"ef\\flame.eso", &image, u"flame", u"ef.arc"), ESO_OK);
        EXPECT_EQ(reader.GetVersion(), 1u);
        EXPECT_EQ(std::u16string(image.m_EntryName), u"flame.eso");
        const SEsoPart& part = *image.m_pSelected;
        EXPECT_FLOAT_EQ(part.length, 2.0f);
        EXPECT_EQ(part.width, 256);
        EXPECT_EQ(part.commandCount, 22u);
        EXPECT_EQ(part.commands.front().id, ESO_CMD_OBJECT_SET);
        EXPECT_EQ(part.commands.front().body.w[ESO_OBJ_OPTIONS], 1u);  // the flame's round shadow
        EXPECT_EQ(part.commands.back().id, ESO_CMD_MARKER);

        CESOTextureNameList player;
        const INT shadow = EsoLoadTextureByName(u"丸影.png", u"ef.arc", &player, false, nullptr, nullptr);
        // A failed load gives -1, and the next line dereferences the slot, so the test has to stop
        // here.
        ASSERT_GE(shadow, 0);
        EXPECT_EQ(EsoGetTexture(shadow)->m_Pow2Size, 128);
        EsoReleaseTextureList(&player);
    }
}

TEST(EsoSampleTest, TheFirstFrameOfTheLampFlameDraws) {
    CEsoWorld eso(SampleData().string() + "/");
    CEsoFileImage image;
    CEsoFileReader reader;
    ASSERT_EQ(reader.Open(u"ef\\flame.eso", &image, u"flame", u"ef.arc"), ESO_OK);
    const SEsoPart& part = *image.m_pSelected;
    // Half the canvas turns canvas coordinates into offsets from its middle: width 256 gives 128.
    const float halfWidth = part.width / 2.0f;
    const float halfHeight = part.height / 2.0f;

    // Frame 0 laid out flat on the screen: each layer's object, its picture and its start position.
    CESOTextureNameList player;
    // Indexed by layer; an entry stays null until that layer's object command has been met.
    CTest3DObject* objects[3] = {};
    for (DWORD c = 0; c < part.commandCount; ++c) {
        const SEsoCommand& command = part.commands[c];
        // A command starting after 0 plays no part in the first frame.
        if (command.start > 0 || command.layer < 0 || command.layer > 2) continue;
        // A reference, so that the object command fills the array entry and later commands of the
        // same layer find it there. Texture and position commands use it unchecked, and so rely on
        // the object command coming first.
        CTest3DObject*& object = objects[command.layer];
        if (command.id == ESO_CMD_OBJECT_SET) {
            object = eso.Object();
            ASSERT_NE(object, nullptr);
            object->m_ScreenPlane = true;
            object->SetImageSize(command.body.i[ESO_OBJ_WIDTH], command.body.i[ESO_OBJ_HEIGHT]);
        } else if (command.id == ESO_CMD_TEXTURE) {
            // The command stores the picture's name without its extension.
            const std::u16string name = std::u16string(command.body.text) + u".png";
            const INT index = EsoLoadTextureByName(name.c_str(), u"ef.arc", &player, false, nullptr, nullptr);
            CTestTexture* texture = EsoGetTexture(index);
            ASSERT_NE(texture, nullptr);
            object->m_TextureIndex = index;
            ASSERT_EQ(texture->CreateVideoTexture(&object->m_pVideoTexture, false), S_OK);
            ASSERT_EQ(texture->Upload(object->m_pVideoTexture), S_OK);
            const float side = static_cast<float>(texture->m_Pow2Size);
            // Needs the image size set by the object command. The side is passed twice because the
            // video texture is square.
            object->MakeCenteredQuad(static_cast<float>(object->m_ImageWidth),
                                     static_cast<float>(object->m_ImageHeight), side, side, true);
        } else if (command.id == 3 || command.id == 4) {
            // Canvas y grows downwards and object y upwards, hence the swapped subtraction. Canvas
            // x 128 gives 128 - 128 = 0, the middle.
            object->m_Matrix.SetPosition(command.body.f[0] - halfWidth, halfHeight - command.body.f[1], 0);
        }
    }
    ASSERT_NE(objects[0], nullptr);
    ASSERT_NE(objects[1], nullptr);
    const std::vector<DWORD> pixels = eso.Draw();
    // The flame stands at canvas (128, 160): 64 x 128 about screen pixel (400, 332); a spark
    // starts at canvas (120, 190), 16 x 16 about (392, 362), over the flame's foot.
    int lit = 0;
    // The flame's rectangle: 400 ± 32 gives x 368 to 431, and 332 ± 64 gives y 268 to 395. Each
    // pixel that is not black adds one.
    for (int y = 268; y < 396; ++y) {
        for (int x = 368; x < 432; ++x) lit += TestSupport::PixelRgb(pixels, x, y) != 0;
    }
    // More than 1024 of the 8192 pixels. The 16 x 16 spark covers 256 at most, so it cannot
    // satisfy this alone.
    EXPECT_GT(lit, 64 * 128 / 8);
    // Above the spark, whose top is at 362 - 8 = 354, so the flame itself must light this pixel.
    EXPECT_NE(TestSupport::PixelRgb(pixels, 400, 340), 0u);
    // Eight pixels left of the flame's edge at 368; the next check lies 13 above its top at 268.
    EXPECT_EQ(TestSupport::PixelRgb(pixels, 360, 332), 0u);
    EXPECT_EQ(TestSupport::PixelRgb(pixels, 400, 255), 0u);
    EXPECT_EQ(TestSupport::PixelRgb(pixels, 100, 100), 0u);
    EsoUnUseObject(objects[0]);
    EsoUnUseObject(objects[1]);
    // Gives back the references that the loads in the loop recorded in this list.
    EsoReleaseTextureList(&player);
}

}  // namespace
