// Wind-blown dust gusts: six short-lived clouds of four fog volumes each that start upwind of the vehicle, drift
// downwind, swell, wobble and fade. The same frame times give the same gusts, since all draws come from one
// fixed-seed stream.
#pragma once

#include "Drovane/Environment/KorvathFogVolumeLook.h"
#include "Drovane/Environment/KorvathWeatherSettings.h"
#include "Engine/Core/RandomStream.h"
#include "Engine/Core/Vector.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

struct FKorvathDustGust
{
    bool bActive = false;
    float Age = 0.0f;        // s since the gust started
    float Lifetime = 0.0f;   // s
    float SizeFactor = 0.0f; // m
    float Phase = 0.0f;      // rad, [0, 2 pi), offsets the wobble
    FVector Start;           // cm, world
    FVector Position;        // cm, world: the current centre
};

class FKorvathWeatherGusts
{
public:
    static constexpr std::int32_t SlotCount = 6;
    static constexpr std::int32_t VolumesPerGust = 4;
    static constexpr std::int32_t VolumeCount = SlotCount * VolumesPerGust; // volume 4 i + j belongs to slot i
    static constexpr float FirstGustSeconds = 0.5f;                         // s, countdown of a new environment
    static constexpr float ChangedGustSeconds = 0.35f;                      // s, countdown after a dust field changed

    // World height (cm) of the ground under a horizontal point (cm), or nothing where no ground blocks.
    using FGroundProbe = std::function<std::optional<double>(double X, double Y)>;

    // One frame of Dt seconds around Origin (cm, the vehicle or the world origin). Does nothing while the dust is
    // off or has no intensity.
    void Tick(float Dt, const FKorvathWeatherSettings& Weather, const FVector& Origin, const FGroundProbe& Ground);
    // Starts one gust in the first free slot; with all six alive, nothing happens and nothing is drawn.
    void SpawnDustGust(const FKorvathWeatherSettings& Weather, const FVector& Origin, const FGroundProbe& Ground);
    // Ends every gust and hides all volumes; the countdown and the counters stay.
    void ClearDustGusts();
    std::int32_t CountVisibleVolumes() const;

    std::array<FKorvathDustGust, SlotCount> DustGusts;
    std::array<FKorvathFogVolumeLook, VolumeCount> Volumes;
    FRandomStream GustRandom{79417};
    float NextGustSeconds = FirstGustSeconds; // s, countdown to the next gust
    std::int32_t GustsBorn = 0;
    std::int32_t GustsExpired = 0;
    double MaximumTravelM = 0.0; // m, largest horizontal travel of a gust
    double MaximumRadiusM = 0.0; // m, largest volume radius
    double MaximumDensity = 0.0; // largest radial extinction of a volume

private:
    void UpdateGust(std::int32_t Slot, float Dt, const FKorvathWeatherSettings& Weather);
    void HideGust(std::int32_t Slot);
};
