/*
 * Checks a sound that turns rpm, load and hiss into target values and then generates samples that
 * glide towards them. The targets can be read straight after a setter, while their effect on the
 * samples builds up only as Generate runs. Phase, levels and noise carry over from one Generate
 * call to the next, so each test builds its own sound, sets the state before generating and marks
 * the sound as garbage at the end.
 */
#include "Drovane/Vehicle/KorvathEngineSound.h"

#include "Engine/Object/Object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
UKorvathEngineSound* MakeSound()
{
    UKorvathEngineSound* Sound = NewObject<UKorvathEngineSound>(nullptr);
    // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
    // compile in a function that returns a pointer.
    EXPECT_TRUE(Sound->Init(48000));
    return Sound;
}
} // namespace

TEST(KorvathEngineSound, TargetsFollowRpmLoadAndHiss)
{
    UKorvathEngineSound* Sound = MakeSound();
    struct FCase
    {
        const char* Name;
        double Rpm;
        double Load;
        bool bRunning;
        float Frequency;
        float Amplitude;
    };
    // The frequency is rpm / 30, so 850 rpm gives 28.33 Hz and 5800 rpm gives 193.33 Hz. A stopped
    // engine keeps its frequency and loses only its amplitude, while a NaN or negative rpm or an
    // infinite load sets both to zero.
    const FCase Cases[] = {
        {"idle", 850.0, 0.0, true, 28.333334f, 0.035f},
        {"top speed, full load", 5800.0, 1.0, true, 193.33333f, 0.12f},
        {"stopped", 850.0, 1.0, false, 28.333334f, 0.0f},
        {"NaN rpm counts as stopped", std::nan(""), 0.5, true, 0.0f, 0.0f},
        {"negative rpm counts as stopped", -900.0, 0.5, true, 0.0f, 0.0f},
        {"infinite load counts as stopped", 850.0, std::numeric_limits<double>::infinity(), true, 0.0f, 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        Sound->SetEngineState(Case.Rpm, Case.Load, Case.bRunning);
        EXPECT_NEAR(Sound->GetTargetFrequency(), Case.Frequency, 1e-4f) << Case.Name;
        EXPECT_NEAR(Sound->GetTargetAmplitude(), Case.Amplitude, 1e-6f) << Case.Name;
    }
    // Requested level and resulting target: the level is held between 0 and 1.5, and NaN becomes
    // 0.
    const double Levels[][2] = {{3.0, 1.5}, {-1.0, 0.0}, {0.7, 0.7}, {std::nan(""), 0.0}};
    for (const auto& Level : Levels)
    {
        Sound->SetHissLevel(Level[0]);
        EXPECT_NEAR(Sound->GetTargetHiss(), Level[1], 1e-6f) << Level[0];
    }
    Sound->MarkAsGarbage();
}

TEST(KorvathEngineSound, FirstSamplesMatchTheGenerator)
{
    UKorvathEngineSound* Sound = MakeSound();
    Sound->SetEngineState(850.0, 0.0, true);
    float Samples[2] = {};
    ASSERT_EQ(Sound->Generate(Samples, 2), 2);

    // The first step from the initial state by hand: tone at 28.3 Hz gliding to 850 / 30 Hz, amplitude from 0
    // towards 0.035, no hiss, and the generator's first noise value.
    std::uint32_t Noise = 12345u * 1664525u + 1013904223u;
    // Sixteen bits of the state, 0 to 65535, are scaled to about -0.15 to 0.15. Here they are
    // 14620, which gives 0.0669 - 0.15 = -0.0831.
    const float FirstNoise = static_cast<float>((Noise >> 8) & 0xFFFFu) * 4.577707e-6f - 0.15f;
    EXPECT_NEAR(FirstNoise, -0.0830739f, 1e-6f);
    const float Frequency = 28.3f + (850.0f / 30.0f - 28.3f) * 0.0008f;
    const float Amplitude = 0.035f * 0.0005f;
    // The phase has already advanced by one sample when the first value is made. It is worked out
    // in float before widening, because the exact comparison below depends on that rounding.
    const double Phase = static_cast<double>(Frequency * 6.2831855f / 48000.0f);
    const double Tone = std::sin(Phase) + 0.4 * std::sin(2.0 * Phase) + 0.2 * std::sin(4.0 * Phase) + FirstNoise;
    EXPECT_EQ(Samples[0], static_cast<float>(Tone * Amplitude));
    EXPECT_NE(Samples[1], Samples[0]);
    Sound->MarkAsGarbage();
}

TEST(KorvathEngineSound, StoppedEngineFadesButHissStillSounds)
{
    UKorvathEngineSound* Sound = MakeSound();
    Sound->SetEngineState(850.0, 0.0, false);
    Sound->SetHissLevel(1.0);
    std::vector<float> Buffer(48000);
    ASSERT_EQ(Sound->Generate(Buffer.data(), static_cast<std::int32_t>(Buffer.size())), 48000);
    double Energy = 0.0;
    // Only the last 1000 samples count, after almost a second for the levels to settle. The tone's
    // amplitude starts at 0 with a target of 0, so this energy has to come from the hiss.
    for (std::size_t Index = 47000; Index < Buffer.size(); ++Index)
    {
        Energy += static_cast<double>(Buffer[Index]) * Buffer[Index];
    }
    EXPECT_GT(Energy, 0.0);
    Sound->SetHissLevel(0.0);
    ASSERT_EQ(Sound->Generate(Buffer.data(), static_cast<std::int32_t>(Buffer.size())), 48000);
    EXPECT_LT(std::abs(Buffer.back()), 1e-4f);
    Sound->MarkAsGarbage();
}

TEST(KorvathEngineSound, BrokenReadingsNeverReachTheMixer)
{
    UKorvathEngineSound* Sound = NewObject<UKorvathEngineSound>(nullptr);
    // A rate of zero or below is refused, yet the sound must still fill whole buffers afterwards.
    EXPECT_FALSE(Sound->Init(0));
    EXPECT_FALSE(Sound->Init(-48000));
    std::vector<float> Buffer(4096);
    const double Rpms[] = {std::nan(""), -5000.0, std::numeric_limits<double>::infinity(), 1e30};
    for (double Rpm : Rpms)
    {
        // One sound takes all the readings in turn, so a NaN kept in its state would also show in
        // the buffers that follow.
        Sound->SetEngineState(Rpm, 1.0, true);
        Sound->SetHissLevel(std::nan(""));
        ASSERT_EQ(Sound->Generate(Buffer.data(), static_cast<std::int32_t>(Buffer.size())), 4096);
        for (float Sample : Buffer)
        {
            ASSERT_TRUE(std::isfinite(Sample)) << Rpm;
        }
    }
    Sound->MarkAsGarbage();
}
