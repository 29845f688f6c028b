/*
 * Narrows appearance numbers from double to float without undefined conversions and clamps a
 * record's numbers to their ranges.
 */
#include "Drovane/Shared/Records/KorvathRcsAppearance.h"

#include "Drovane/Shared/Records/KorvathSettingNumber.h"

#include <cmath>
#include <limits>

namespace
{
float SanitizeNumber(float Value, float Default, double Lower, double Upper)
{
    return static_cast<float>(SanitizeSettingNumber(Value, Default, Lower, Upper));
}
} // namespace

float NarrowRcsAppearanceNumber(double Value)
{
    constexpr double Largest = std::numeric_limits<float>::max();
    if (Value > Largest)
    {
        // Infinity is kept so that Sanitize can tell it from a large number: an infinite Density
        // takes the default 2, a finite 1e300 is clamped to 4.
        return std::isinf(Value) ? std::numeric_limits<float>::infinity() : std::numeric_limits<float>::max();
    }
    if (Value < -Largest)
    {
        return std::isinf(Value) ? -std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::max();
    }
    // NaN fails both comparisons above and stays NaN here.
    return static_cast<float>(Value);
}

void FKorvathRcsAppearance::Sanitize()
{
    const FKorvathRcsAppearance D;
    Density = SanitizeNumber(Density, D.Density, 0.1, 4.0);
    Width = SanitizeNumber(Width, D.Width, 0.5, 2.0);
    Length = SanitizeNumber(Length, D.Length, 1.0, 6.0);
    AirLifetime = SanitizeNumber(AirLifetime, D.AirLifetime, 0.2, 0.8);
    GroundLifetime = SanitizeNumber(GroundLifetime, D.GroundLifetime, 0.3, 1.2);
    Turbulence = SanitizeNumber(Turbulence, D.Turbulence, 0.0, 1.0);
    // Clamping comes first, so the floor sees at most 2.5 and yields 0, 1 or 2; 1.5 becomes 2.
    Quality = std::floor(SanitizeNumber(Quality, D.Quality, 0.0, 2.0) + 0.5f);
}
