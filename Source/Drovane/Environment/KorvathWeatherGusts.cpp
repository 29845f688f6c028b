/*
 * Runs a fixed pool of dust gusts that drift with the wind, and works out where and how dense the
 * fog volumes of each gust are. A timer in Tick starts a gust in a free slot upwind of the origin;
 * the active gusts are then aged, moved and faded until their lifetime ends. The results are
 * written to Volumes, where a gust's slot picks its own block of entries. Counters and peaks
 * gather along the way for reporting.
 */
#include "Drovane/Environment/KorvathWeatherGusts.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RadiansPerDegree = 0.017453292f;
constexpr float TwoPi = 6.2831855f;

// Expects X in [0, 1] and has zero slope at both ends, so fades start and stop without a visible
// kink: 0.25 gives 0.156, 0.5 gives 0.5.
float SmoothStep(float X)
{
    return X * X * (3.0f - 2.0f * X);
}

struct FWindAxes
{
    double AlongX;
    double AlongY;
    double AcrossX;
    double AcrossY;
};

// Unit vectors along the wind and 90 degrees to its left. A direction of 0 blows towards +X, with
// +Y across.
FWindAxes GetWindAxes(float WindDirection)
{
    const float Angle = WindDirection * RadiansPerDegree;
    const double Cos = std::cos(Angle);
    const double Sin = std::sin(Angle);
    return {Cos, Sin, -Sin, Cos};
}
} // namespace

void FKorvathWeatherGusts::Tick(float Dt, const FKorvathWeatherSettings& Weather, const FVector& Origin,
                                const FGroundProbe& Ground)
{
    // Returning here freezes the gusts and leaves their volumes as they were; hiding them takes a
    // call to ClearDustGusts. The negated test also stops an intensity that is not a number.
    if (!Weather.DustEnabled || !(Weather.DustIntensity > 0.0f))
    {
        return;
    }
    NextGustSeconds -= Dt;
    if (NextGustSeconds <= 0.0f)
    {
        SpawnDustGust(Weather, Origin, Ground);
        // The timer restarts even if no slot was free, so a missed gust is not made up for. An
        // interval of 10 s gives 8.5 to 11.5 s.
        NextGustSeconds = Weather.DustInterval * (0.85f + 0.3f * GustRandom.GetFraction());
    }
    // Runs after the spawn, so a new gust gets its volumes placed in the same tick, already aged
    // by Dt.
    for (std::int32_t Slot = 0; Slot < SlotCount; ++Slot)
    {
        if (DustGusts[Slot].bActive)
        {
            UpdateGust(Slot, Dt, Weather);
        }
    }
}

void FKorvathWeatherGusts::UpdateGust(std::int32_t Slot, float Dt, const FKorvathWeatherSettings& Weather)
{
    FKorvathDustGust& Gust = DustGusts[Slot];
    Gust.Age += Dt;
    const float T = Gust.Age / Gust.Lifetime;
    if (T >= 1.0f)
    {
        Gust.bActive = false;
        ++GustsExpired;
        HideGust(Slot);
        return;
    }
    // Fades in over the first 18% of the life and out over the last 36%: with 10 s, full strength
    // lasts from 1.8 to 6.4 s.
    const float FadeIn = std::clamp(T / 0.18f, 0.0f, 1.0f);
    const float FadeOut = std::clamp((1.0f - T) / 0.36f, 0.0f, 1.0f);
    const float Envelope = SmoothStep(FadeOut) * SmoothStep(FadeIn) * Weather.DustIntensity;

    const FWindAxes Wind = GetWindAxes(Weather.WindDirection);
    // Computed from the whole age and not added up per tick, so the frame rate does not matter,
    // but a change of wind shifts the gust's entire path at once. 5 s at 4 m/s gives 2000 cm.
    const double Travel = static_cast<double>(Gust.Age) * Weather.WindSpeed * 100.0;
    Gust.Position = FVector(Gust.Start.X + Travel * Wind.AlongX, Gust.Start.Y + Travel * Wind.AlongY, Gust.Start.Z);
    const double TravelX = Gust.Position.X - Gust.Start.X;
    const double TravelY = Gust.Position.Y - Gust.Start.Y;
    MaximumTravelM = std::max(MaximumTravelM, std::sqrt(TravelX * TravelX + TravelY * TravelY) / 100.0);

    for (std::int32_t J = 0; J < VolumesPerGust; ++J)
    {
        const float Angle = static_cast<float>(J) * 1.7f + Gust.Phase;
        const float S1 = std::sin(Gust.Age * 0.6f + Angle);
        const float S2 = std::sin(Gust.Age * 0.8f + Angle);
        const double Along = std::cos(Angle) * Gust.SizeFactor * 40.0f;
        const double Across =
            (static_cast<float>(J) - 1.5f) * Gust.SizeFactor * 62.0f + Weather.DustTurbulence * S1 * 120.0f;
        FKorvathFogVolumeLook& Look = Volumes[Slot * VolumesPerGust + J];
        Look.Location = FVector(Gust.Position.X + Along * Wind.AlongX + Across * Wind.AcrossX,
                                Gust.Position.Y + Along * Wind.AlongY + Across * Wind.AcrossY,
                                Gust.Position.Z + static_cast<double>(S2 * Weather.DustTurbulence * 35.0f));
        const float Radius = (0.62f + 0.09f * static_cast<float>(J)) * Gust.SizeFactor;
        // The peak radius below uses 0.7 + 0.6 T, five times this factor; change both together.
        Look.Scale = Radius * (0.14f + 0.12f * T);
        Look.RadialExtinction = (0.72f + 0.12f * S1) * Envelope;
        Look.HeightExtinction = (1.08f + 0.18f * S1) * Envelope;
        Look.bVisible = Look.RadialExtinction > 0.001f;
        MaximumRadiusM = std::max(MaximumRadiusM, static_cast<double>(Radius * (0.7f + 0.6f * T)));
        MaximumDensity = std::max(MaximumDensity, static_cast<double>(Look.RadialExtinction));
    }
}

void FKorvathWeatherGusts::SpawnDustGust(const FKorvathWeatherSettings& Weather, const FVector& Origin,
                                         const FGroundProbe& Ground)
{
    // The slot is looked for before any random draw, so a full pool uses up none of the four
    // numbers.
    const auto Free =
        std::find_if(DustGusts.begin(), DustGusts.end(), [](const FKorvathDustGust& Gust) { return !Gust.bActive; });
    if (Free == DustGusts.end())
    {
        return;
    }
    const float R1 = GustRandom.GetFraction();
    const float R2 = GustRandom.GetFraction();
    const float R3 = GustRandom.GetFraction();
    const float R4 = GustRandom.GetFraction();
    // Starting this far upwind brings the gust over the origin after about 28% of the nominal
    // duration: 5 m/s for 10 s gives 14 m, passed at 2.8 s. Stronger winds are capped at 18 m and
    // arrive sooner.
    const float Upwind = std::min(Weather.WindSpeed * Weather.DustDuration * 0.28f, 18.0f); // m
    const float Lateral = (130.0f * R1 - 65.0f) * Weather.DustSize;                         // cm
    const FWindAxes Wind = GetWindAxes(Weather.WindDirection);
    const double X = Origin.X - 100.0 * Upwind * Wind.AlongX + Lateral * Wind.AcrossX;
    const double Y = Origin.Y - 100.0 * Upwind * Wind.AlongY + Lateral * Wind.AcrossY;

    FKorvathDustGust& Gust = *Free;
    Gust.Lifetime = Weather.DustDuration * (0.9f + 0.2f * R2);
    Gust.SizeFactor = Weather.DustSize * (0.85f + 0.3f * R3);
    Gust.Phase = TwoPi * R4;
    Gust.Age = 0.0f;
    Gust.bActive = true;
    // An empty probe, or one that finds no ground, puts the gust at its dust height above zero.
    const std::optional<double> GroundHeight = Ground ? Ground(X, Y) : std::nullopt;
    Gust.Start = FVector(X, Y, GroundHeight.value_or(0.0) + Weather.DustHeight * 100.0);
    Gust.Position = Gust.Start;
    ++GustsBorn;
}

// Cleared gusts do not count as expired, so born minus expired need not equal the active ones. The
// timer and the peaks are kept.
void FKorvathWeatherGusts::ClearDustGusts()
{
    for (std::int32_t Slot = 0; Slot < SlotCount; ++Slot)
    {
        DustGusts[Slot].bActive = false;
        HideGust(Slot);
    }
}

// Clears the flag alone; location and extinction keep their last values, so readers must check
// bVisible first.
void FKorvathWeatherGusts::HideGust(std::int32_t Slot)
{
    for (std::int32_t J = 0; J < VolumesPerGust; ++J)
    {
        Volumes[Slot * VolumesPerGust + J].bVisible = false;
    }
}

std::int32_t FKorvathWeatherGusts::CountVisibleVolumes() const
{
    return static_cast<std::int32_t>(
        std::count_if(Volumes.begin(), Volumes.end(), [](const FKorvathFogVolumeLook& Look) { return Look.bVisible; }));
}
