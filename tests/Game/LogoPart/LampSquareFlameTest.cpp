// End-to-end: the great lamp's flame rises in the lamp square as the whole program draws it. Two
// full frames half a second of game time apart, the first as the adventure's 3D object shows the
// square: the flame's picture holds two tongues and scrolls up one picture every 2 s, so half a
// second moves its tongues by half their spacing, where the gaps between them were.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/win/CodePage.h"
#include "tests/support/AppRun.h"
#include "tests/support/SampleRoad.h"
#include "tests/support/HeadlessDevice.h"
#include "tests/support/Object3DKit.h"

namespace {

// The flame's quad: 1.4 wide and 2 high (one picture), its foot at (0, 10.2, -1.05) just in front
// of the lantern's glass.
constexpr float kFlameFootY = 10.2f, kFlameHeight = 2.0f, kFlameHalfWidth = 0.6f, kFlameZ = -1.05f;
constexpr int kRows = 24, kColumns = 17;

// The flame from its foot to its top in kRows rows of the quad, each the number of kColumns
// points across it, found through WorldToScreen with the camera, that are white-hot (every channel
// 250 or more): the lantern's glass behind it glows yellow to yellow-white under the bloom, never
// quite white, so what counts is the flame's cores, not the glass or the lantern's turning frame.
std::vector<int> FlameRows(const std::vector<DWORD>& screen, IDirect3DDevice9* device,
                           const TestSupport::SObject3DCamera& camera) {
    std::vector<int> rows;
    for (int row = 0; row < kRows; ++row) {
        const float y = kFlameFootY + kFlameHeight * (static_cast<float>(row) + 0.5f) / kRows;
        int hot = 0;
        for (int column = 0; column < kColumns; ++column) {
            const float x = -kFlameHalfWidth + 2 * kFlameHalfWidth * static_cast<float>(column) / (kColumns - 1);
            const POINT at = TestSupport::Object3DScreenOf(device, camera, x, y, kFlameZ);
            if (at.x < 0 || at.x >= 800 || at.y < 0 || at.y >= 600) continue;
            const DWORD c = screen[static_cast<size_t>(at.y) * 800 + at.x];
            if ((c & 0xFF) >= 250 && (c >> 8 & 0xFF) >= 250 && (c >> 16 & 0xFF) >= 250) ++hot;
        }
        rows.push_back(hot);
    }
    return rows;
}

// How far apart two flames are when the second is moved up by shift rows: the mean difference over
// the rows both have.
double Apart(const std::vector<int>& before, const std::vector<int>& after, int shift) {
    double sum = 0;
    int n = 0;
    for (int row = std::max(0, -shift); row < kRows && row + shift < kRows; ++row, ++n)
        sum += std::abs(before[row] - after[row + shift]);
    return sum / n;
}

}  // namespace

TEST(LampSquareFlameTest, TheFlamesTonguesRiseBetweenTwoFramesHalfASecondApart) {
    TestSupport::CAppRun app;
    const char* binDir = std::getenv("TALVONEX_BIN_DIR");
    const std::filesystem::path sample = std::filesystem::path(binDir ? binDir : ".") / "data";
    ASSERT_TRUE(std::filesystem::exists(sample / "ef.arc")) << "the sample data is built with the program";
    std::filesystem::copy(sample, app.DataDir(), std::filesystem::copy_options::recursive);
    const std::filesystem::path first = app.ModuleDir() / "first.ppm", second = app.ModuleDir() / "second.ppm";
    app.SetEnv("TALVONEX_FRAME_LIMIT", "2500");
    app.SetEnv("TALVONEX_TEST_MOVIE", "click:0");
    app.SetEnv("TALVONEX_SCREENSHOT", first.string());
    app.SetEnv("TALVONEX_SCREENSHOT_ON", "3D object : scene prepared");
    app.SetEnv("TALVONEX_SCREENSHOT_AGAIN", second.string());
    app.SetEnv("TALVONEX_SCREENSHOT_AFTER", "500");
    // Enter moves on from each of the prologue's texts before the lamp square once it has typed out.
    std::string steps;
    for (const char* text : {"1", "2", "3", "4", "5", "13", "13", "13"}) {
        steps += std::string("on:script : text ") + text + " shown,frames:120,key:13,";
        // Saku's item-get notice holds the prologue after his line until a key closes it.
        if (std::string_view(text) == "5") steps += "on:item notice : open,frames:12,key:13,";
    }
    app.SetEnv("TALVONEX_TEST_INPUT", TestSupport::kTitleNewGame + steps + "on:ms after the first,end");
    ASSERT_EQ(app.Run({}, std::chrono::seconds(600)), 0) << app.Stderr();
    EXPECT_FALSE(app.LogHas("error : 3D object"));
    // Each shot is under the camera the script had set by then: the last look-at point before it.
    unsigned long long apart = 0;
    size_t looks = 0, lookAtFirst = 0, lookAtSecond = 0;
    for (const auto& record : app.LogRecords()) {
        const std::string text = Platform::Utf16ToUtf8(record.Text());
        if (text.find("script : 3D object look-at point") != std::string::npos) ++looks;
        if (text.find("first.ppm\" written") != std::string::npos) lookAtFirst = looks;
        const size_t at = text.find("second.ppm\" written ");
        if (at != std::string::npos && std::sscanf(text.c_str() + at, "second.ppm\" written %llu ms", &apart) == 1)
            lookAtSecond = looks;
    }
    // A frame moves the game by 100 ms at most.
    ASSERT_GE(apart, 500u) << "no second screenshot";
    ASSERT_LT(apart, 600u);
    const std::vector<TestSupport::SObject3DCamera> cameras = TestSupport::LoggedObject3DCameras(app);
    ASSERT_TRUE(lookAtFirst >= 1 && lookAtSecond >= lookAtFirst && lookAtSecond <= cameras.size())
        << "no camera set before the shots";
    const std::vector<DWORD> a = TestSupport::ReadScreenshot(first), b = TestSupport::ReadScreenshot(second);
    ASSERT_EQ(a.size(), 800u * 600u);
    ASSERT_EQ(b.size(), 800u * 600u);

    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS params{};
    ASSERT_EQ(TestSupport::CreateHeadlessDevice({}, &d3d, &device, &params), S_OK);
    const std::vector<int> before = FlameRows(a, device, cameras[lookAtFirst - 1]);
    const std::vector<int> after = FlameRows(b, device, cameras[lookAtSecond - 1]);
    device->Release();
    d3d->Release();
    // A quarter of the picture is 6 rows; with two tongues a picture, up or down look alike.
    int best = 0;
    for (int shift = -8; shift <= 8; ++shift)
        if (Apart(before, after, shift) < Apart(before, after, best)) best = shift;
    std::string rows;
    for (int row = 0; row < kRows; ++row) rows += " " + std::to_string(before[row]) + "/" + std::to_string(after[row]);
    EXPECT_GE(std::abs(best), 3) << "the flame's picture stood still:" << rows;
    EXPECT_LT(Apart(before, after, best), 0.75 * Apart(before, after, 0)) << rows;
}
