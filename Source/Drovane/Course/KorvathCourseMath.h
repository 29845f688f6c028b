// Small scalar helpers shared by the course geometry: clamps, smoothstep and the integer hash steps that the
// procedural features use (all 32-bit unsigned arithmetic wraps around).
#pragma once

#include <algorithm>
#include <cstdint>

// Limits T to [0, 1]; a non-number gives 0.
inline double KorvathClamp01(double T)
{
    if (!(T > 0.0))
    {
        return 0.0;
    }
    return T < 1.0 ? T : 1.0;
}

// Smoothstep (3 - 2t) t^2 of the clamped T.
inline double KorvathSmoothStep(double T)
{
    const double C = KorvathClamp01(T);
    return (3.0 - 2.0 * C) * C * C;
}

// The shared tail of the course's integer mixers: multiply, fold and multiply again.
inline std::uint32_t KorvathMixHash(std::uint32_t Value)
{
    Value = Value * 0x7feb352du;
    Value = Value ^ (Value >> 15);
    Value = Value * 0x846ca68bu;
    return Value;
}
