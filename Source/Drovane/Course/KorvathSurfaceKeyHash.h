// The hashing used by the course surface build's tables: each 64-bit part mixed on its own, the parts combined in
// order; and the rounding that turns a coordinate into an integer key part.
#pragma once

#include <cmath>
#include <cstdint>

// A full-avalanche 64-bit mixer (the finaliser of splitmix64).
inline std::uint64_t KorvathMix64(std::int64_t Value)
{
    std::uint64_t Hash = static_cast<std::uint64_t>(Value) + 0x9e3779b97f4a7c15ull;
    Hash = (Hash ^ (Hash >> 30)) * 0xbf58476d1ce4e5b9ull;
    Hash = (Hash ^ (Hash >> 27)) * 0x94d049bb133111ebull;
    return Hash ^ (Hash >> 31);
}

inline void KorvathCombineHash(std::uint64_t& Seed, std::uint64_t Hash)
{
    Seed ^= Hash + 0x9e3779b9ull + (Seed << 6) + (Seed >> 2);
}

// std::llround (halves away from zero), without the library call where truncation and the fraction are exact:
// below 2^52 in magnitude, which every scaled course coordinate is.
inline std::int64_t KorvathRoundKey(double Value)
{
    if (!(std::abs(Value) < 4503599627370496.0))
    {
        return std::llround(Value);
    }
    const std::int64_t Whole = static_cast<std::int64_t>(Value);
    const double Fraction = Value - static_cast<double>(Whole);
    return Fraction >= 0.5 ? Whole + 1 : Fraction <= -0.5 ? Whole - 1 : Whole;
}
