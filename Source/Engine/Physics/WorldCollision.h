// Scene queries of a world by collision channel, as game code asks them on the game thread: single line traces,
// sweeps and overlap tests, with ignored actors and components and a trace tag.
#pragma once

#include "Engine/Core/Quat.h"
#include "Engine/Core/Vector.h"
#include "Engine/Physics/CollisionTypes.h"
#include "Engine/Physics/HitResult.h"

#include <string>
#include <vector>

class AActor;
class UPrimitiveComponent;
class UWorld;

struct FCollisionQueryParams
{
    std::string TraceTag;       // names the query for diagnostics; does not change the answer
    bool bTraceComplex = false; // the scene's collision is the same either way: meshes are always exact
    std::vector<const AActor*> IgnoredActors;
    std::vector<const UPrimitiveComponent*> IgnoredComponents;

    FCollisionQueryParams() = default;
    FCollisionQueryParams(std::string InTraceTag, bool bInTraceComplex, const AActor* IgnoreActor = nullptr)
        : TraceTag(std::move(InTraceTag)), bTraceComplex(bInTraceComplex)
    {
        AddIgnoredActor(IgnoreActor);
    }
    void AddIgnoredActor(const AActor* Actor)
    {
        if (Actor != nullptr)
        {
            IgnoredActors.push_back(Actor);
        }
    }
    void AddIgnoredComponent(const UPrimitiveComponent* Component)
    {
        if (Component != nullptr)
        {
            IgnoredComponents.push_back(Component);
        }
    }
};

// The shape of a sweep or overlap (cm).
struct FCollisionShape
{
    enum class EKind : std::uint8_t
    {
        Box,
        Sphere,
    };
    EKind Kind = EKind::Sphere;
    FVector HalfExtent;
    double Radius = 0.0;

    static FCollisionShape MakeBox(const FVector& HalfExtent) { return {EKind::Box, HalfExtent, 0.0}; }
    static FCollisionShape MakeSphere(double Radius) { return {EKind::Sphere, FVector::ZeroVector, Radius}; }
};

// The first blocking hit of the segment Start-End among shapes that block Channel. False (and OutHit with
// bBlockingHit false, Time 1) when nothing blocks.
bool LineTraceSingleByChannel(UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                              ECollisionChannel Channel, const FCollisionQueryParams& Params = {});
// The first blocking hit of Shape (rotated by Rotation) moved from Start to End. A shape already overlapping a
// blocker at Start gives a hit with bStartPenetrating, Time 0 and its depth.
bool SweepSingleByChannel(UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End,
                          const FQuat& Rotation, ECollisionChannel Channel, const FCollisionShape& Shape,
                          const FCollisionQueryParams& Params = {});
// Whether Shape at Position overlaps any shape that blocks Channel.
bool OverlapBlockingTestByChannel(UWorld* World, const FVector& Position, const FQuat& Rotation,
                                  ECollisionChannel Channel, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params = {});
