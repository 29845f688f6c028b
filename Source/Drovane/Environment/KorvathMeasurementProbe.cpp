/*
 * Each trace is counted and yields either a blocking hit or nothing, and the probe's group
 * supplies the tag that goes with it.
 */
#include "Drovane/Environment/KorvathMeasurementProbe.h"

#include "Engine/Physics/WorldCollision.h"

#include <array>

const std::string& GetKorvathProbeTag(EKorvathProbeGroup Group)
{
    // The group's value is the index, so the strings must keep the enumerators' order:
    // TrackSurfaceValidation is 4 and picks the fifth entry.
    static const std::array<std::string, 7> Tags = {
        "TransparentGlassDeck",   "BarrierFootGroundValidation", "ObstacleSafetyValidation", "GuideMountValidation",
        "TrackSurfaceValidation", "ArenaFloodlightVisibility",   "ArenaFloodlightCoverage",
    };
    return Tags[static_cast<std::size_t>(Group)];
}

FKorvathMeasurementProbe::FKorvathMeasurementProbe(UWorld* InWorld, const AActor* InIgnoredVehicle,
                                                   EKorvathProbeGroup InGroup)
    : World(InWorld), IgnoredVehicle(InIgnoredVehicle), Group(InGroup)
{
}

std::optional<FHitResult> FKorvathMeasurementProbe::Trace(const FVector& Start, const FVector& End)
{
    // Counted before the world check, so a probe without a world still raises the trace count
    // while its hit count stays 0.
    ++TraceCount;
    if (World == nullptr)
    {
        return std::nullopt;
    }
    FHitResult Hit;
    const FCollisionQueryParams Params(GetKorvathProbeTag(Group), true, IgnoredVehicle);
    if (!LineTraceSingleByChannel(World, Hit, Start, End, ECollisionChannel::Visibility, Params) || !Hit.bBlockingHit)
    {
        return std::nullopt;
    }
    ++HitCount;
    return Hit;
}
