/*
 * Simulates the puffs and writes their look into the fog volumes. Frame time goes into
 * TakeUpdateStep, and each step it returns is meant for Update, which runs the wheels' spawn
 * timers, starts puffs through SpawnWheelDustPuff and then ages every live puff. Puff and volume
 * share a slot index, and the quality's budget decides how many slots from the front are in use.
 */
#include "Drovane/Environment/KorvathWheelDust.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float RadiansPerDegree = 0.017453292f;
constexpr float TwoPi = 6.2831855f;

struct FDustSurface
{
    float Strength;
    FLinearColor Color;
};

// Strength and colour of the dust for a surface kind; a kind without a case raises none.
std::optional<FDustSurface> GetDustSurface(std::int32_t SurfaceKind)
{
    switch (SurfaceKind)
    {
    case 1:
        return FDustSurface{0.72f, FLinearColor(0.48f, 0.43f, 0.35f, 1.0f)};
    case 3:
        return FDustSurface{0.5f, FLinearColor(0.46f, 0.44f, 0.40f, 1.0f)};
    case 4:
        return FDustSurface{1.0f, FLinearColor(0.72f, 0.57f, 0.35f, 1.0f)};
    default:
        return std::nullopt;
    }
}

// A smooth step from 0 to 1 over U = 0..0.15.
float FadeIn(float U)
{
    if (U < 0.0f)
    {
        return 0.0f;
    }
    if (U >= 0.15f)
    {
        return 1.0f;
    }
    // This is 3t² - 2t³ with t = U / 0.15, multiplied out; U = 0.075 gives 0.5, and the slope is
    // zero at both ends.
    return (133.33333f - 592.5925f * U) * U * U;
}
} // namespace

FKorvathWheelDust::FQuality FKorvathWheelDust::GetQuality(float WeatherQuality)
{
    const float Nearest = std::floor(WeatherQuality + 0.5f);
    if (Nearest <= 0.0f)
    {
        return {8, 0.65f};
    }
    if (Nearest < 2.0f)
    {
        return {16, 0.45f};
    }
    return {24, 0.35f};
}

std::optional<float> FKorvathWheelDust::TakeUpdateStep(float Dt)
{
    WheelDustAccumulator += Dt;
    if (WheelDustAccumulator < UpdatePeriod)
    {
        return std::nullopt;
    }
    // Time beyond the longest step is dropped, not carried over: a frame of 0.25 s gives one step
    // of 0.1 s.
    const float Step = std::min(WheelDustAccumulator, LongestStep);
    WheelDustAccumulator = 0.0f;
    return Step;
}

std::int32_t FKorvathWheelDust::Update(float Step, const FKorvathWeatherSettings& Weather,
                                       const FKorvathVehicleState& State)
{
    const FQuality Quality = GetQuality(Weather.WeatherQuality);
    ++WheelDustReadbacks;
    for (std::int32_t Wheel = 0; Wheel < 4; ++Wheel)
    {
        WheelSpawnTimers[Wheel] += Step;
        if (WheelSpawnTimers[Wheel] >= Quality.SpawnPeriod)
        {
            // Restarts even when no puff results, so a wheel that begins to qualify just after an
            // attempt waits out another period.
            WheelSpawnTimers[Wheel] = 0.0f;
            SpawnWheelDustPuff(State.Wheels[Wheel], State.Speed, Weather, Quality.Budget);
        }
    }
    std::int32_t Alive = 0;
    for (std::int32_t J = 0; J < SlotCount; ++J)
    {
        FKorvathWheelDustPuff& Puff = WheelDustPuffs[J];
        if (!Puff.bActive)
        {
            continue;
        }
        FKorvathFogVolumeLook& Look = Volumes[J];
        Puff.Age += Step;
        const float U = Puff.Age / Puff.Lifetime;
        // The budget test ends puffs left in the upper slots after the quality was lowered.
        if (U >= 1.0f || J >= Quality.Budget)
        {
            Puff.bActive = false;
            Look.bVisible = false;
            continue;
        }
        ++Alive;
        // Rises over the first 15 percent of the life and falls with the square of what remains;
        // halfway through it is 0.25.
        const float Envelope = (1.0f - U) * (1.0f - U) * FadeIn(U);
        const float Radius = Puff.BaseRadius + 24.0f * Puff.Age;                                                // cm
        const float Rise = 0.9f * Radius + 8.0f * Puff.Age;                                                     // cm
        // Growing with age from zero, the wobble lets a puff leave its birth point without a jump;
        // the phase also sets its horizontal direction.
        const float Wobble = std::sin(2.0f * Puff.Age + Puff.Phase) * Puff.Age * 9.0f * Weather.DustTurbulence; // cm
        const double Age = Puff.Age;
        Look.Location =
            FVector(Puff.Start.X + Puff.Velocity.X * Age + Puff.Normal.X * Rise + Wobble * std::cos(Puff.Phase),
                    Puff.Start.Y + Puff.Velocity.Y * Age + Puff.Normal.Y * Rise + Wobble * std::sin(Puff.Phase),
                    Puff.Start.Z + Puff.Velocity.Z * Age + Puff.Normal.Z * Rise);
        Look.Scale = 0.002f * Radius;
        Look.Albedo = Puff.Color;
        const float Density = Envelope * Puff.Strength;
        Look.RadialExtinction = Density * 12.0f;
        Look.HeightExtinction = Density * 18.0f;
        // A puff too thin to show still counts as alive and keeps its slot.
        Look.bVisible = Density > 0.002f;
    }
    WheelDustPeakActive = std::max(WheelDustPeakActive, Alive);
    return Alive;
}

bool FKorvathWheelDust::SpawnWheelDustPuff(const FKorvathWheelState& Wheel, double VehicleSpeed,
                                           const FKorvathWeatherSettings& Weather, std::int32_t Budget)
{
    const std::optional<FDustSurface> Surface = GetDustSurface(Wheel.SurfaceKind);
    // The negated comparisons also reject NaN. For a unit normal, 0.25 admits slopes up to about
    // 75 degrees.
    if (!Surface || !Wheel.bInContact || !(Wheel.Load >= 100.0) || !(Wheel.ContactNormal.Z >= 0.25))
    {
        return false;
    }
    const double RimSpeed = std::abs(Wheel.AngularSpeed * Wheel.RollingRadius);
    // Taking the larger speed covers both a wheel spinning on the spot and a locked one sliding.
    // The factor is 0 up to 0.6, 0.5 at 2.6 and 1 from 4.6.
    const double SpeedFactor = std::clamp((std::max(RimSpeed, std::abs(VehicleSpeed)) - 0.6) * 0.25, 0.0, 1.0);
    if (!(SpeedFactor > 0.0) || Budget <= 0)
    {
        return false;
    }
    const std::int32_t Used = std::min(Budget, SlotCount);
    std::int32_t Slot = -1;
    for (std::int32_t J = 0; J < Used && Slot < 0; ++J)
    {
        if (!WheelDustPuffs[J].bActive)
        {
            Slot = J;
        }
    }
    // With all usable slots taken, the puff furthest through its life gives way: 1.5 s of 2.0 s
    // goes before 1.8 s of 2.8 s.
    if (Slot < 0)
    {
        Slot = 0;
        for (std::int32_t J = 1; J < Used; ++J)
        {
            const FKorvathWheelDustPuff& Candidate = WheelDustPuffs[J];
            const FKorvathWheelDustPuff& Best = WheelDustPuffs[Slot];
            if (Candidate.Age / Candidate.Lifetime > Best.Age / Best.Lifetime)
            {
                Slot = J;
            }
        }
    }
    FKorvathWheelDustPuff& Puff = WheelDustPuffs[Slot];
    Puff = FKorvathWheelDustPuff{};
    Puff.bActive = true;

    FVector Normal(Wheel.ContactNormal.X, Wheel.ContactNormal.Y, Wheel.ContactNormal.Z);
    const double LengthSquared = Normal.X * Normal.X + Normal.Y * Normal.Y + Normal.Z * Normal.Z;
    if (LengthSquared != 1.0 && LengthSquared >= 1e-8)
    {
        const double Length = std::sqrt(LengthSquared);
        Normal = FVector(Normal.X / Length, Normal.Y / Length, Normal.Z / Length);
    }
    Puff.Normal = Normal;
    // Metres become centimetres, and the start is lifted 14 cm off the ground along the normal.
    Puff.Start = FVector(Wheel.ContactPoint.X * 100.0 + 14.0 * Normal.X, Wheel.ContactPoint.Y * 100.0 + 14.0 * Normal.Y,
                         Wheel.ContactPoint.Z * 100.0 + 14.0 * Normal.Z);
    const float Angle = Weather.WindDirection * RadiansPerDegree;
    const double WindX = std::cos(Angle);
    const double WindY = std::sin(Angle);
    // Subtracting the wind's share along the unit normal leaves a drift parallel to the ground, so
    // puffs follow a slope instead of entering it.
    const double Into = WindX * Normal.X + WindY * Normal.Y;
    const double Drift = static_cast<double>(Weather.WindSpeed) * 16.0; // cm/s per unit of the laid-in direction
    Puff.Velocity =
        FVector((WindX - Into * Normal.X) * Drift, (WindY - Into * Normal.Y) * Drift, -Into * Normal.Z * Drift);

    // Lifetime, radius and phase are drawn in this order, and refused attempts draw nothing;
    // changing either alters every later puff of the seed.
    Puff.Lifetime = 1.6f + 1.2f * WheelDustRandom.GetFraction();
    Puff.BaseRadius = 18.0f + 10.0f * WheelDustRandom.GetFraction();
    // Slip counts fully from a ratio of 0.5; without slip a puff keeps 45 percent of its strength.
    const float Slip = std::clamp(2.0f * std::abs(static_cast<float>(Wheel.SlipRatio)), 0.0f, 1.0f);
    Puff.Strength =
        Surface->Strength * Weather.WheelDustIntensity * static_cast<float>(SpeedFactor) * (0.45f + 0.55f * Slip);
    Puff.Color = Surface->Color;
    Puff.Phase = TwoPi * WheelDustRandom.GetFraction();
    ++WheelDustBorn;
    return true;
}

// The random stream runs on, so puffs after a reset do not replay the first ones.
void FKorvathWheelDust::ResetWheelDust()
{
    for (std::int32_t J = 0; J < SlotCount; ++J)
    {
        WheelDustPuffs[J].bActive = false;
        Volumes[J].bVisible = false;
    }
    WheelSpawnTimers.fill(0.0f);
}
