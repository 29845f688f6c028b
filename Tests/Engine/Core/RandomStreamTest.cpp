/*
 * Checks the seeded random stream against states worked out in advance, so that a given seed keeps
 * producing the same numbers. A draw advances a 32-bit state, and fractions, ranges and raw
 * integers are all derived from that state. The tests therefore compare both the returned value
 * and the state left behind, which shows how many draws a call used. The seeds are fixed, so the
 * statistical checks give the same outcome on each run.
 */
#include "Engine/Core/RandomStream.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct FGoldenSequence
{
    const char* Name;
    int32_t Seed;
    uint32_t States[4];
};

// The first states of the recurrence state' = state * 196314165 + 907633515 (mod 2^32), worked out apart from the
// generator for the seeds the game uses, plus the corner seeds 0 and -1.
const FGoldenSequence Golden[] = {
    {"star field", 41723, {0x48c58d62u, 0x356c30b5u, 0xe42bcce4u, 0x183c5e9fu}},
    {"gusts", 79417, {0x332a0138u, 0xb8948403u, 0x7003440au, 0x16d9a17du}},
    {"wheel dust", 508022, {0xdb7313d9u, 0x2ee36358u, 0x68ee54a3u, 0x020df52au}},
    {"exhibition rocks", 24014, {0xd7950711u, 0x5b7b9df0u, 0xa2f0d61bu, 0xfe3ca302u}},
    {"obstacle rocks", 20261028, {0x55bb5d5fu, 0xf075b416u, 0x8cb503f9u, 0x27ba99f8u}},
    {"zero", 0, {0x3619636bu, 0x9d6f2492u, 0xf50d3da5u, 0xf6ff3a94u}},
    {"minus one", -1, {0x2a65df36u, 0xe90a7199u, 0xd8d0cc18u, 0x7f580463u}},
};
} // namespace

TEST(RandomStream, FractionsAreTheTopStateBitsOverTwoToThe23)
{
    for (const FGoldenSequence& Case : Golden)
    {
        FRandomStream Stream(Case.Seed);
        for (int Draw = 0; Draw < 4; ++Draw)
        {
            // The shift leaves 23 bits, which a float holds exactly, so equality is safe to
            // demand. The largest possible result is 8388607 / 8388608, so 1 is never reached.
            const float Expected = static_cast<float>(Case.States[Draw] >> 9) / 8388608.0f;
            EXPECT_EQ(Stream.GetFraction(), Expected) << Case.Name << " draw " << Draw;
            // GetCurrentSeed exposes the state after the draw, so it must be read after
            // GetFraction.
            EXPECT_EQ(static_cast<uint32_t>(Stream.GetCurrentSeed()), Case.States[Draw])
                << Case.Name << " draw " << Draw;
        }
    }
    // Two draws spelled out: 41723 gives 0.28426432609558105 then 0.20868206024169922.
    FRandomStream Stars(41723);
    EXPECT_EQ(static_cast<double>(Stars.GetFraction()), 0.28426432609558105);
    // FRand continues the same stream as GetFraction: it yields the second value, not the first
    // again.
    EXPECT_EQ(static_cast<double>(Stars.FRand()), 0.20868206024169922);
}

TEST(RandomStream, ResetAndInitializeRestartTheSequence)
{
    FRandomStream Stream(79417);
    const float First = Stream.GetFraction();
    const float Second = Stream.GetFraction();
    EXPECT_EQ(Stream.GetInitialSeed(), 79417);
    Stream.Reset();
    EXPECT_EQ(Stream.GetCurrentSeed(), 79417);
    EXPECT_EQ(Stream.GetFraction(), First);
    EXPECT_EQ(Stream.GetFraction(), Second);
    Stream.Initialize(508022);
    EXPECT_EQ(Stream.GetInitialSeed(), 508022);
    // The raw draw is the whole new state, the first golden entry for 508022, without the shift
    // used for fractions.
    EXPECT_EQ(Stream.GetUnsignedInt(), 0xdb7313d9u);
    EXPECT_EQ(FRandomStream().GetInitialSeed(), 0);
}

TEST(RandomStream, RangesUseOneDrawEach)
{
    FRandomStream Stream(24014);
    const float Fraction = static_cast<float>(0xd7950711u >> 9) / 8388608.0f;
    // The fraction is about 0.842, so the result is near 2 + 4 * 0.842 = 5.37.
    EXPECT_EQ(Stream.FRandRange(2.0f, 6.0f), 2.0f + 4.0f * Fraction);
    EXPECT_EQ(static_cast<uint32_t>(Stream.GetCurrentSeed()), 0xd7950711u);
    const float Second = static_cast<float>(0x5b7b9df0u >> 9) / 8388608.0f;
    // The double overload uses the second golden state, about 0.357, and gives about 0.43.
    EXPECT_EQ(Stream.FRandRange(-1.0, 3.0), -1.0 + 4.0 * static_cast<double>(Second));

    FRandomStream Dice(20261028);
    std::set<int32_t> Seen;
    // Both bounds are inclusive, so -2 to 3 holds six values.
    for (int Draw = 0; Draw < 2000; ++Draw)
    {
        const int32_t Value = Dice.RandRange(-2, 3);
        ASSERT_GE(Value, -2);
        ASSERT_LE(Value, 3);
        Seen.insert(Value);
    }
    EXPECT_EQ(Seen.size(), 6u) << "both ends are reachable";
    const int32_t Before = Dice.GetCurrentSeed();
    EXPECT_EQ(Dice.RandHelper(0), 0);
    EXPECT_EQ(Dice.GetCurrentSeed(), Before) << "an empty range draws nothing";
}

TEST(RandomStream, UnitVectorsAreUnitAndSpread)
{
    FRandomStream Stream(41723);
    FVector Sum;
    for (int Draw = 0; Draw < 500; ++Draw)
    {
        const FVector V = Stream.GetUnitVector();
        ASSERT_NEAR(V.Size(), 1.0, 1e-12);
        Sum += V;
    }
    // For unbiased directions the mean of 500 unit vectors has a length of about 1 / sqrt(500) =
    // 0.045, so 0.15 leaves ample room.
    EXPECT_LT(Sum.Size() / 500.0, 0.15) << "no strong bias towards one direction";
}
