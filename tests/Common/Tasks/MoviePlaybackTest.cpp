#include "Common/Tasks/MoviePlayback.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/DirectGraphics/DirectGraphics.h"
#include "Common/SoundControl/SoundBank.h"
#include "Common/SystemOption/SystemInf.h"
#include "Common/TaskSystem/TaskController.h"
#include "Common/Utilitys/WindowUtility.h"
#include "Platform/gfx/GfxTestHooks.h"
#include "Platform/movie/MovieTestHooks.h"
#include "Platform/win/CodePage.h"
#include "Platform/win/MessageBox.h"
#include "tests/support/MovieKit.h"
#include "tests/support/WindowUiKit.h"

namespace {

using TestSupport::CardMovie;
using TestSupport::MovieCardColour;
using TestSupport::NearColour;

constexpr ULONGLONG kLeftClick = 0x1;

// The window world with the movie library loaded, the boxes the movie shows recorded, and the
// quit query answered by a resting modal task the test ends itself.
class MoviePlaybackTest : public ::testing::Test {
protected:
    MoviePlaybackTest() {
        EXPECT_EQ(DsmvLoad(u""), S_OK);
        Platform::SetMessageBoxHook([this](HWND, std::u16string_view text, std::u16string_view caption, UINT type) {
            boxes.push_back(Platform::Utf16ToUtf8(caption) + "|" + Platform::Utf16ToUtf8(text) + "|" +
                            std::to_string(type));
            return IDOK;
        });
        g_pTaskController->SetQuitQueryHandler([](CTaskInfo** slot, DWORD*) {
            const SChildTaskDesc desc{.what = u"test modal", .move = TaskDoneFunc};
            return CreateChildTask<ITaskWork>(SRC_LOC, slot, desc, nullptr);
        });
        g_Graphics.SetDeviceCallbacks([](CGraphics*, DWORD) { return g_pTaskController->OnDeviceLost(); },
                                      [](CGraphics*, DWORD) { return g_pTaskController->OnDeviceReset(); }, 0);
    }
    ~MoviePlaybackTest() override {
        EndTask(movie);
        world.Frame();
        Platform::SetMessageBoxHook(nullptr);
        g_Graphics.SetDeviceCallbacks(nullptr, nullptr, 0);
        g_SystemInf.SetMoviePlay(true);
    }

    void Write(DWORD number, const Tools::SMovieDesc& desc,
               Tools::EMovieVariant variant = Tools::EMovieVariant::Whole) {
        TestSupport::WriteMovieFile(world.dir.Path(), number, desc, variant);
    }
    // Starts movie `number` and runs frames up to its open step (the clock starts in that frame):
    // a new task moves from the frame after the one that adds it.
    void Start(DWORD number, bool skippable) {
        ASSERT_EQ(StartMovie(&movie, nullptr, number, skippable), S_OK);
        ASSERT_TRUE(world.Frame());
        EXPECT_FALSE(Work()->m_Playing);
        ASSERT_TRUE(world.Frame());
    }
    CTWork_Movie2* Work() const { return movie ? static_cast<CTWork_Movie2*>(movie->GetWork()) : nullptr; }
    DWORD ScreenAt(int x, int y) {
        const std::vector<DWORD> screen = world.Screen();
        return screen.empty() ? 0xDEADBEEF : screen[static_cast<size_t>(y) * 800 + x] & 0xFFFFFF;
    }
    bool Ended() { return movie == nullptr; }

    TestSupport::CWindowUiWorld world;
    CTaskInfo* movie = nullptr;
    std::vector<std::string> boxes;
};

// Ten pictures at 10 a second: picture k from 100k ms; the task ends once the last has had
// its 100 ms.
TEST_F(MoviePlaybackTest, EachPictureShowsWhenTheMovieTimeReachesItThenTheTaskEnds) {
    Write(1, CardMovie(64, 48, 10, 10));
    Start(1, false);
    ASSERT_NE(Work(), nullptr);
    EXPECT_TRUE(Work()->m_Playing);
    EXPECT_TRUE(movie->GetStateFlags() & TASK_SHOWN);
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(0))) << std::hex << ScreenAt(400, 300);
    for (DWORD k = 1; k < 10; ++k) {
        ASSERT_TRUE(world.Frame(60));
        EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(k - 1))) << "before picture " << k;
        ASSERT_TRUE(world.Frame(40));
        // A 4:3 picture fills the screen.
        for (const auto& [x, y] : {std::pair{400, 300}, {2, 2}, {797, 597}})
            EXPECT_TRUE(NearColour(ScreenAt(x, y), MovieCardColour(k)))
                << "picture " << k << " at " << x << "," << y << ": " << std::hex << ScreenAt(x, y);
    }
    ASSERT_TRUE(world.Frame(60));
    EXPECT_FALSE(Ended());
    ASSERT_TRUE(world.Frame(40));  // 1000 ms: the end is seen, the task ends in the next frame
    ASSERT_TRUE(world.Frame(16));
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(world.log.HasRecord("movie : mv0001 ended"));
}

TEST_F(MoviePlaybackTest, APictureOfAnotherAspectKeepsItInTheScreenOnBlack) {
    Write(2, CardMovie(64, 32, 10, 3));
    Start(2, false);
    // 2:1 in 800 x 600: 800 x 400 from row 100.
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(0)));
    EXPECT_TRUE(NearColour(ScreenAt(2, 102), MovieCardColour(0)));
    EXPECT_TRUE(NearColour(ScreenAt(797, 497), MovieCardColour(0)));
    EXPECT_EQ(ScreenAt(400, 96), 0u);
    EXPECT_EQ(ScreenAt(400, 503), 0u);
}

TEST_F(MoviePlaybackTest, AClickInTheFirstPlayingFrameStopsASkippableMovieAndTheTaskEndsNext) {
    Write(3, CardMovie(64, 48, 10, 10));
    Start(3, true);
    world.Press(kLeftClick);
    ASSERT_TRUE(world.Frame());
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(Work()->m_Playing);
    DWORD time = 0;
    EXPECT_FALSE(Platform::DsmvTestPlayingTime(&time));
    ASSERT_TRUE(world.Frame());
    EXPECT_TRUE(Ended());
    EXPECT_TRUE(world.log.HasRecord("movie : mv0003 skipped"));
}

TEST_F(MoviePlaybackTest, EveryActionThatSkipsIsIgnoredByAnUnskippableMovie) {
    Write(4, CardMovie(64, 48, 10, 5));
    Start(4, false);
    for (int i = 0; i < 4; ++i) {
        world.Press(MOVIE_SKIP_ACTIONS);
        ASSERT_TRUE(world.Frame(100));
        EXPECT_FALSE(Ended()) << "frame " << i;
    }
    // It ends only at its end.
    EXPECT_TRUE(world.FrameUntil([&] { return Ended(); }, 5, 100));
    EXPECT_TRUE(world.log.HasRecord("movie : mv0004 ended"));
}

TEST_F(MoviePlaybackTest, WhileTheQuitConfirmationIsOpenNeitherSkipNorEndHappen) {
    Write(5, CardMovie(64, 48, 10, 3));
    Start(5, true);
    g_pTaskController->RequestQuitQuery();
    ASSERT_TRUE(world.Frame(100));
    ASSERT_TRUE(IsModalTaskRunning());
    world.Press(kLeftClick);
    ASSERT_TRUE(world.Frame(100));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(world.Frame(100));  // long past its end
    EXPECT_FALSE(Ended());
    // It kept updating: the last picture shows.
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(2)));
    EndTask(g_pTaskController->GetModalTask());
    ASSERT_TRUE(world.Frame());
    EXPECT_TRUE(world.FrameUntil([&] { return Ended(); }, 3));
}

// Channel 3 is the movie's: its volume in hundredths of a decibel, silent with movie sound off.
TEST_F(MoviePlaybackTest, TheSoundTakesTheMovieVolumeAndIsSilentWithMovieSoundOff) {
    Write(6, CardMovie(64, 48, 10, 10, 440));
    const struct {
        bool on;
        LONG volume;
        LONG expected;
    } cases[] = {{true, 255, 0}, {true, 128, VolumeToDecibels(128)}, {false, 255, DSBVOLUME_MIN}};
    for (const auto& c : cases) {
        g_SystemInf.SetMoviePlay(c.on);
        g_SystemInf.SetVolume(3, c.volume);
        Start(6, true);
        IDirectSoundBuffer* sound = Platform::DsmvTestSoundBuffer(Work()->m_pMovie);
        ASSERT_NE(sound, nullptr);
        LONG volume = 1;
        ASSERT_EQ(sound->GetVolume(&volume), DS_OK);
        EXPECT_EQ(volume, c.expected) << "on " << c.on << " volume " << c.volume;
        EndTask(movie);
        ASSERT_TRUE(world.Frame());
    }
    EXPECT_NE(VolumeToDecibels(128), 0);
}

TEST_F(MoviePlaybackTest, AMovieThatCantBeOpenedOrPlayedIsSkippedWithABox) {
    Write(8, CardMovie(64, 48, 10, 3), Tools::EMovieVariant::Empty);
    Write(9, CardMovie(64, 48, 10, 3), Tools::EMovieVariant::Truncated);
    // The stop icon; the box comes to the front, as every box of the program does.
    const std::string type = "|" + std::to_string(MB_ICONHAND | MB_SETFOREGROUND);
    const std::string open = "Talvonex|ムービーファイルを開くことができませんでした。スキップします。" + type;
    const std::string play = "Talvonex|ムービーファイルの再生に失敗しました。スキップします。" + type;
    const struct {
        DWORD number;
        const std::string& box;
    } cases[] = {{7, open}, {8, open}, {9, play}};  // missing, empty, broken
    for (const auto& c : cases) {
        boxes.clear();
        Start(c.number, true);
        EXPECT_EQ(boxes, std::vector<std::string>{c.box}) << "movie " << c.number;
        EXPECT_FALSE(movie->GetStateFlags() & TASK_SHOWN);
        ASSERT_TRUE(world.Frame());
        EXPECT_TRUE(Ended()) << "movie " << c.number;
    }
}

// Deactivation stops the clock; activation goes on from the same time.
TEST_F(MoviePlaybackTest, DeactivationStopsAndActivationPlays) {
    Write(10, CardMovie(64, 48, 10, 10));
    Start(10, true);
    ASSERT_TRUE(world.Frame(250));  // picture 2
    movie->SendMessage(9, 0);
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(world.Frame(100));
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(2)));
    movie->SendMessage(9, 1);
    ASSERT_TRUE(world.Frame(100));  // 350 ms of movie time
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(3)));
}

// The device is lost while the movie plays: the frame's recovery releases the movie's texture
// (a reset refuses while one is alive) and the texture is made again with the same picture.
TEST_F(MoviePlaybackTest, ALostDeviceDuringPlayRebuildsTheFrameTexture) {
    Write(11, CardMovie(64, 48, 10, 10));
    Start(11, true);
    ASSERT_TRUE(world.Frame(150));
    ASSERT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(1)));
    ASSERT_EQ(Platform::GfxLoseDevice(g_Graphics.m_pDevice, 0), S_OK);
    ASSERT_TRUE(world.Frame(10));
    EXPECT_FALSE(g_Graphics.GetStateFlags() & GRAPHICS_LOST);
    ASSERT_TRUE(world.Frame(10));
    EXPECT_TRUE(NearColour(ScreenAt(400, 300), MovieCardColour(1))) << std::hex << ScreenAt(400, 300);
    EXPECT_FALSE(Ended());
}

TEST_F(MoviePlaybackTest, WithoutTheLibraryNoTaskRemains) {
    Write(12, CardMovie(64, 48, 10, 3));
    auto* entry = g_pCreateDsMovie;
    g_pCreateDsMovie = nullptr;
    EXPECT_EQ(StartMovie(&movie, nullptr, 12, true), E_PENDING);
    g_pCreateDsMovie = entry;
    EXPECT_EQ(movie, nullptr);
}

}  // namespace
