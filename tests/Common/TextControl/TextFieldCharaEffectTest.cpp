/*
 * Drives the per-character effects of a text field on three levels: units stepped directly, units
 * made from a kind number, and units a field gives to its characters. Update moves a unit's clock
 * by a number of milliseconds, and Apply writes its state into a transform. A pump's clock does
 * not run until Apply has been called once, so the order of Apply and Update matters. Vibration
 * targets come from the seeded generator, which makes each run repeat.
 */
#include "Common/TextControl/TextFieldCharaEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "Common/TextControl/TextField.h"
#include "Platform/win/Random.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TextFieldKit.h"

namespace {

// The generator is per thread; each test seeds it and puts the start seed back.
class TextFieldCharaEffectTest : public ::testing::Test {
protected:
    TextFieldCharaEffectTest() { Platform::srand(20240601); }
    ~TextFieldCharaEffectTest() override { Platform::srand(1); }
};

// Starts from a transform that changes nothing, so what comes back is the unit's own doing. For a
// pump the call also counts as its first draw, and some tests call it for that alone.
STextCharTransform Applied(CTextFieldCharaEffectUnit& unit) {
    STextCharTransform transform{0, 0, 1.0f, 1.0f, 0.0f};
    EXPECT_EQ(unit.Apply(&transform), S_OK);
    return transform;
}

TEST_F(TextFieldCharaEffectTest, VibrationTargetsStayWithinTheAmplitude) {
    CTextFieldCharaEffectUnit_Vibration unit(1, 1, 30);
    std::set<INT> seen;
    // The even and odd steps hold their roles only because a new period restarts the clock at 0.
    // If the 2 ms left over from 32 were carried on, seven periods would add up to 14 ms and the
    // next 16 ms would already reach 30.
    for (int i = 0; i < 400; ++i) {
        const INT beforeX = unit.GetTargetX(), beforeY = unit.GetTargetY();
        unit.Update(16);
        if (i % 2 == 0) {
            // 16 ms into the period: still on the way to the same target.
            EXPECT_EQ(unit.GetTargetX(), beforeX);
            EXPECT_EQ(unit.GetTargetY(), beforeY);
        } else {
            // 32 ms: a new period starts where the old target was.
            EXPECT_EQ(unit.GetOffsetX(), beforeX);
            EXPECT_EQ(unit.GetOffsetY(), beforeY);
        }
        for (INT v : {unit.GetTargetX(), unit.GetTargetY(), unit.GetOffsetX(), unit.GetOffsetY()}) {
            EXPECT_GE(v, -1);
            EXPECT_LE(v, 1);
        }
        seen.insert(unit.GetTargetX());
    }
    // Both ends and the middle must turn up, so a range that left out either limit would fail.
    EXPECT_EQ(seen, (std::set<INT>{-1, 0, 1}));
}

TEST_F(TextFieldCharaEffectTest, VibrationMovesLinearlyAndTruncates) {
    CTextFieldCharaEffectUnit_Vibration unit(3, 0, 30);
    for (int period = 0; period < 50; ++period) {
        // From the second turn on, 16 ms are already on the clock; the sum of 46 still starts the
        // new period at 0 ms.
        unit.Update(30);  // a new target, from the previous one at 0 ms
        const INT previous = unit.GetOffsetX();
        const INT target = unit.GetTargetX();
        EXPECT_EQ(unit.GetOffsetY(), 0);
        unit.Update(16);
        const float t = 16.0f / 30.0f;
        // Only the movement is truncated, towards zero, and not the sum. From -3 to 2 it is 5 *
        // 0.533 = 2.67, cut to 2, which gives -1; from 2 to -3 it is -2.67, cut to -2, which gives
        // 0.
        EXPECT_EQ(unit.GetOffsetX(), previous + static_cast<INT>(static_cast<float>(target - previous) * t));
        const STextCharTransform transform = Applied(unit);
        EXPECT_EQ(transform.dx, unit.GetOffsetX());
        EXPECT_EQ(transform.scaleX, 1.0f);
    }
    // The same seed gives the same targets: they come from the program's generator.
    Platform::srand(5);
    CTextFieldCharaEffectUnit_Vibration first(3, 3, 30);
    Platform::srand(5);
    CTextFieldCharaEffectUnit_Vibration second(3, 3, 30);
    // No update has run yet: the constructor itself draws the first target.
    EXPECT_EQ(first.GetTargetX(), second.GetTargetX());
    EXPECT_EQ(first.GetTargetY(), second.GetTargetY());
}

TEST_F(TextFieldCharaEffectTest, PumpShrinksFromItsFirstDraw) {
    CTextFieldCharaEffectUnit_Pump unit(1.3f, 1.3f, 100);
    unit.Update(50);  // waiting for its first draw
    EXPECT_FLOAT_EQ(Applied(unit).scaleX, 1.3f);
    // Times add up to 0, 25, 50, 100 and 110 ms. At 25 ms the scale is 1.3 - 0.3 * 25 / 100 =
    // 1.225, and past 100 ms it stays at 1.
    const struct {
        DWORD elapsed;
        float scale;
    } curve[] = {{0, 1.3f}, {25, 1.225f}, {25, 1.15f}, {50, 1.0f}, {10, 1.0f}};
    for (const auto& point : curve) {
        unit.Update(point.elapsed);
        EXPECT_NEAR(unit.GetScaleX(), point.scale, 1e-5f) << point.elapsed;
        EXPECT_NEAR(Applied(unit).scaleY, point.scale, 1e-5f) << point.elapsed;
    }
    CTextFieldCharaEffectUnit_Pump fresh(2.0f, 2.0f, 100);
    // Reset ends the effect at normal size; it does not rewind to the start scale of 2.
    fresh.Reset();
    EXPECT_FLOAT_EQ(Applied(fresh).scaleX, 1.0f);
    // With a length of 0 ms the first update after the draw goes straight to the end scale.
    CTextFieldCharaEffectUnit_Pump instant(1.6f, 1.6f, 0);
    Applied(instant);
    instant.Update(16);
    EXPECT_FLOAT_EQ(instant.GetScaleX(), 1.0f);
    TestSupport::LogCapture log;
    EXPECT_EQ(unit.Apply(nullptr), E_INVALIDARG);
}

TEST_F(TextFieldCharaEffectTest, KindsMakeTheirEffects) {
    TestSupport::LogCapture log;
    // These are the neighbours of the valid kinds, 1 to 6.
    for (DWORD kind : {0u, 7u}) {
        EXPECT_EQ(CreateTextCharaEffect(kind), nullptr) << kind;
        EXPECT_TRUE(log.HasRecord("error : effect kind " + std::to_string(kind)));
    }
    for (DWORD kind = 1; kind <= 3; ++kind) {
        const auto effect = CreateTextCharaEffect(kind);
        ASSERT_NE(effect, nullptr);
        auto unit = effect->CreateUnit();
        auto* vibration = dynamic_cast<CTextFieldCharaEffectUnit_Vibration*>(unit.get());
        ASSERT_NE(vibration, nullptr) << kind;
        INT widest = 0;
        for (int i = 0; i < 200; ++i) {
            vibration->Update(30);
            widest = std::max({widest, std::abs(vibration->GetTargetX()), std::abs(vibration->GetTargetY())});
        }
        // Equality checks both sides: a target beyond the kind's amplitude fails, and so does an
        // amplitude that is never reached.
        EXPECT_EQ(widest, static_cast<INT>(kind));
    }
    const float starts[] = {1.3f, 1.6f, 2.0f};
    for (DWORD kind = 4; kind <= 6; ++kind) {
        const auto effect = CreateTextCharaEffect(kind);
        ASSERT_NE(effect, nullptr);
        auto unit = effect->CreateUnit();
        ASSERT_NE(dynamic_cast<CTextFieldCharaEffectUnit_Pump*>(unit.get()), nullptr) << kind;
        // This draw has to come before the update, or the 100 ms would not count.
        EXPECT_FLOAT_EQ(Applied(*unit).scaleX, starts[kind - 4]);
        unit->Update(100);
        EXPECT_FLOAT_EQ(Applied(*unit).scaleX, 1.0f);
    }
}

TEST_F(TextFieldCharaEffectTest, AFieldGivesEachPresentCharacterAUnit) {
    TestSupport::CTextFonts fonts;
    CTextField field;
    const STextFieldStyle style = TestSupport::TextStyle(u"AI");
    ASSERT_EQ(field.AddText(&style), S_OK);
    ASSERT_EQ(field.SetCharaEffect(CreateTextCharaEffect(4)), S_OK);
    // A reference to the field's own list, so it also shows the character added further down.
    const auto& chars = field.GetChars();
    ASSERT_NE(chars[0]->GetEffectUnit(), nullptr);
    ASSERT_NE(chars[0]->GetEffectUnit(), chars[1]->GetEffectUnit());
    // Units are handed out when the effect is set; text added afterwards gets none.
    ASSERT_EQ(field.AddText(&style), S_OK);
    EXPECT_EQ(chars[2]->GetEffectUnit(), nullptr);
    // Updates reach the units of characters that were drawn.
    auto* pump = static_cast<CTextFieldCharaEffectUnit_Pump*>(chars[0]->GetEffectUnit());
    Applied(*pump);
    ASSERT_EQ(field.UpdateCharaEffects(50), S_OK);
    // Kind 4 starts at 1.3, and half of its 100 ms takes off half of 0.3.
    EXPECT_NEAR(pump->GetScaleX(), 1.15f, 1e-5f);
    // The characters give up their units here, so pump must not be used after this call.
    ASSERT_EQ(field.SetCharaEffect(nullptr), S_OK);
    EXPECT_EQ(field.GetCharaEffect(), nullptr);
    for (const auto& character : chars)
        EXPECT_EQ(character->GetEffectUnit(), nullptr);
    EXPECT_EQ(field.UpdateCharaEffects(50), S_OK);
}

}  // namespace
