// FRandomStream: the engine's seeded pseudo-random generator, reproducible bit for bit. Each draw advances a 32-bit
// state as state * 196314165 + 907633515 (mod 2^32); a fraction is the float in [1, 2) whose 23 mantissa bits are
// the top 23 bits of the new state, minus 1, so it lies in [0, 1) on a grid of 2^-23.
#pragma once

#include "Engine/Core/Vector.h"

#include <cstdint>

class FRandomStream
{
public:
    // Seed 0.
    constexpr FRandomStream() = default;
    constexpr explicit FRandomStream(int32_t InSeed) : InitialSeed(InSeed), Seed(static_cast<uint32_t>(InSeed)) {}

    // Sets both the initial and the current seed.
    void Initialize(int32_t InSeed)
    {
        InitialSeed = InSeed;
        Seed = static_cast<uint32_t>(InSeed);
    }
    // Back to the initial seed: the same sequence starts again.
    void Reset() { Seed = static_cast<uint32_t>(InitialSeed); }
    int32_t GetInitialSeed() const { return InitialSeed; }
    // The current state, as the signed value of its 32 bits.
    int32_t GetCurrentSeed() const { return static_cast<int32_t>(Seed); }

    // A fraction in [0, 1).
    float GetFraction();
    float FRand() { return GetFraction(); }
    // The new 32-bit state itself.
    uint32_t GetUnsignedInt();
    // Min + (Max - Min) * fraction, computed in the argument type.
    float FRandRange(float Min, float Max) { return Min + (Max - Min) * GetFraction(); }
    double FRandRange(double Min, double Max) { return Min + (Max - Min) * static_cast<double>(GetFraction()); }
    // An integer in [0, A - 1] (the truncated product of a fraction and A); 0 when A <= 0, drawing nothing.
    int32_t RandHelper(int32_t A);
    // An integer in [Min, Max], both included; one draw.
    int32_t RandRange(int32_t Min, int32_t Max) { return Min + RandHelper(Max - Min + 1); }
    // A uniformly distributed unit vector: components drawn three at a time in [-1, 1) until the point lies in the
    // unit ball and not within 1e-4 (squared length) of its centre, then normalised.
    FVector GetUnitVector();

private:
    void MutateSeed() { Seed = Seed * 196314165u + 907633515u; }

    int32_t InitialSeed = 0;
    uint32_t Seed = 0; // the state, advanced before every draw
};
