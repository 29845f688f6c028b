// Dust puffs raised by wheels that roll or spin fast on loose ground: 24 fog-volume slots updated at 30 Hz from
// the vehicle's state snapshot, drifting with the wind, rising, swelling and fading within two or three seconds.
#pragma once

#include "Drovane/Environment/KorvathFogVolumeLook.h"
#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Engine/Core/Color.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Core/Vector.h"

#include <array>
#include <cstdint>
#include <optional>

struct FKorvathVehicleState;
struct FKorvathWheelState;

struct FKorvathWheelDustPuff
{
    bool bActive = false;
    float Age = 0.0f;                         // s since the puff started
    float Lifetime = 0.0f;                    // s
    float Strength = 0.0f;                    // density factor
    float BaseRadius = 0.0f;                  // cm at birth
    float Phase = 0.0f;                       // rad, [0, 2 pi)
    FVector Start;                            // cm, world: birth position
    FVector Velocity;                         // cm/s, drift
    FVector Normal{0.0, 0.0, 1.0};            // unit ground normal at birth
    FLinearColor Color = FLinearColor::White; // fog albedo
};

class FKorvathWheelDust
{
public:
    static constexpr std::int32_t SlotCount = 24;
    static constexpr float UpdatePeriod = 0.033333335f; // s, 30 Hz
    static constexpr float LongestStep = 0.1f;          // s: a long frame does not fling puffs ahead

    struct FQuality
    {
        std::int32_t Budget; // slots used
        float SpawnPeriod;   // s per wheel
    };
    static FQuality GetQuality(float WeatherQuality);

    // Gathers frame time; the update step (s) once a 30 Hz period has gathered, nothing before.
    std::optional<float> TakeUpdateStep(float Dt);
    // One update of Step seconds from one state snapshot; returns the number of puffs alive.
    std::int32_t Update(float Step, const FKorvathWeatherSettings& Weather, const FKorvathVehicleState& State);
    // Starts at most one puff for a wheel; true when one started.
    bool SpawnWheelDustPuff(const FKorvathWheelState& Wheel, double VehicleSpeed,
                            const FKorvathWeatherSettings& Weather, std::int32_t Budget);
    // Ends every puff, hides every volume and restarts the wheels' spawn timers; the accumulator and counters stay.
    void ResetWheelDust();

    std::array<FKorvathWheelDustPuff, SlotCount> WheelDustPuffs;
    std::array<FKorvathFogVolumeLook, SlotCount> Volumes; // volume j shows puff j
    FRandomStream WheelDustRandom{508022};
    float WheelDustAccumulator = 0.0f;       // s gathered toward the next update
    std::array<float, 4> WheelSpawnTimers{}; // s per wheel (FL, FR, RL, RR) since its last attempt
    std::int32_t WheelDustBorn = 0;
    std::int32_t WheelDustPeakActive = 0;
    std::int32_t WheelDustReadbacks = 0; // snapshots read
};
