/*
 * Checks the fade curves at known points, then a fader that moves its level along them as frames
 * are advanced. Time is counted in frames, so a fade's end can be tested to the exact frame.
 */
#include "Engine/Audio/AudioFader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

TEST(AudioFader, CurvesRunFromZeroToOneWithTheirShape)
{
    struct FCase
    {
        const char* Name;
        EAudioFaderCurve Curve;
        float Alpha;
        float Expected;
    };
    // The S-curve values fit (1 - cos(pi * a)) / 2 and the sine value is sin(pi / 4). The
    // logarithmic ones fit (1000^a - 1) / 999: at one third, 1000^a is 10, giving 9 / 999.
    const FCase Cases[] = {
        {"linear quarter", EAudioFaderCurve::Linear, 0.25f, 0.25f},
        {"s-curve start", EAudioFaderCurve::SCurve, 0.0f, 0.0f},
        {"s-curve quarter", EAudioFaderCurve::SCurve, 0.25f, 0.14644661f},
        {"s-curve half", EAudioFaderCurve::SCurve, 0.5f, 0.5f},
        {"s-curve three quarters", EAudioFaderCurve::SCurve, 0.75f, 0.85355339f},
        {"s-curve end", EAudioFaderCurve::SCurve, 1.0f, 1.0f},
        {"sin half", EAudioFaderCurve::Sin, 0.5f, 0.70710678f},
        {"logarithmic start", EAudioFaderCurve::Logarithmic, 0.0f, 0.0f},
        {"logarithmic third", EAudioFaderCurve::Logarithmic, 1.0f / 3.0f, 9.0f / 999.0f},
        {"logarithmic end", EAudioFaderCurve::Logarithmic, 1.0f, 1.0f},
        {"alpha above one clamps", EAudioFaderCurve::SCurve, 1.5f, 1.0f},
        {"alpha below zero clamps", EAudioFaderCurve::Linear, -0.5f, 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(EvaluateFaderCurve(Case.Curve, Case.Alpha), Case.Expected, 1e-6f) << Case.Name;
    }
}

TEST(AudioFader, FadeLandsOnItsTargetAfterExactlyItsFrames)
{
    FAudioFader Fader;
    Fader.SetLevel(0.0f);
    Fader.StartFade(0.8f, 4800, EAudioFaderCurve::SCurve);
    Fader.Advance(2400);
    EXPECT_NEAR(Fader.GetLevel(), 0.4f, 1e-6f);
    // One frame short of the end the level is below 0.8 by only about 9e-8, so the final frame
    // must land on the target itself to pass the exact check.
    Fader.Advance(2399);
    EXPECT_TRUE(Fader.IsFading());
    EXPECT_LT(Fader.GetLevel(), 0.8f);
    Fader.Advance(1);
    EXPECT_FALSE(Fader.IsFading());
    EXPECT_EQ(Fader.GetLevel(), 0.8f);
}

TEST(AudioFader, FadeStartsFromTheLevelReachedAndZeroFramesJump)
{
    FAudioFader Fader;
    Fader.SetLevel(1.0f);
    Fader.StartFade(0.0f, 100, EAudioFaderCurve::Linear);
    Fader.Advance(50);
    // The first fade has reached 0.5, so halfway from there to 1 is 0.75. A restart from either
    // end of the old fade would give another level.
    Fader.StartFade(1.0f, 100, EAudioFaderCurve::Linear);
    Fader.Advance(50);
    EXPECT_NEAR(Fader.GetLevel(), 0.75f, 1e-6f);

    Fader.StartFade(0.3f, 0, EAudioFaderCurve::SCurve);
    EXPECT_FALSE(Fader.IsFading());
    EXPECT_EQ(Fader.GetLevel(), 0.3f);
}
