// The one kind of probe the track measurement report sends through the engine's collision scene: a single line
// trace on the visibility channel against complex collision, tagged by its group and blind to the player's vehicle.
#pragma once

#include "Engine/Core/Vector.h"
#include "Engine/Physics/HitResult.h"

#include <cstdint>
#include <optional>
#include <string>

class AActor;
class UWorld;

// The probe groups of the report; each carries a trace tag name of its own.
enum class EKorvathProbeGroup : std::uint8_t
{
    TransparentGlassDeck,
    BarrierFootGroundValidation,
    ObstacleSafetyValidation,
    GuideMountValidation,
    TrackSurfaceValidation,
    ArenaFloodlightVisibility,
    ArenaFloodlightCoverage,
};

// The trace tag of a group, built once per process.
const std::string& GetKorvathProbeTag(EKorvathProbeGroup Group);

class FKorvathMeasurementProbe
{
public:
    // IgnoredVehicle may be null (no player vehicle found yet); a null World makes every probe miss.
    FKorvathMeasurementProbe(UWorld* World, const AActor* IgnoredVehicle, EKorvathProbeGroup Group);

    // The first blocking hit from Start to End (cm, world), or none.
    std::optional<FHitResult> Trace(const FVector& Start, const FVector& End);

    EKorvathProbeGroup GetGroup() const { return Group; }
    const AActor* GetIgnoredVehicle() const { return IgnoredVehicle; }
    std::int32_t GetTraceCount() const { return TraceCount; } // traces sent so far
    std::int32_t GetHitCount() const { return HitCount; }     // of those, the ones that hit

private:
    UWorld* World = nullptr;
    const AActor* IgnoredVehicle = nullptr;
    EKorvathProbeGroup Group;
    std::int32_t TraceCount = 0;
    std::int32_t HitCount = 0;
};
