// The road stud: a lamp body on a base plate, lifted where the built road would swallow it. Only the road's own
// components lift it; a rock, barrier or any other piece above the road does not.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Engine/Physics/WorldCollision.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <algorithm>

namespace
{
constexpr double PlateHalfLength = 20.0; // cm
constexpr double PlateHalfWidth = 9.0;   // cm
constexpr double TraceReach = 50.0;      // cm above and below each sample
constexpr double MinimumClearance = 1.5; // cm every sample must end above the road
} // namespace

void AKorvathEnvironment::AddRoadStud(UInstancedStaticMeshComponent* Plates, UInstancedStaticMeshComponent* Lamps,
                                      const FVector& Point, const FQuat& Rotation, double PlateDepth, double LampLength)
{
    const FVector X = Rotation.RotateVector(FVector(1.0, 0.0, 0.0));
    const FVector Y = Rotation.RotateVector(FVector(0.0, 1.0, 0.0));
    const FVector Z = Rotation.RotateVector(FVector(0.0, 0.0, 1.0));
    const FTransform& ActorTransform = GetActorTransform();
    const FCollisionQueryParams Params("GuideTopPlacement", true);
    double Clearance = 1000.0; // cm
    for (const double G : {-0.975, -0.5, 0.0, 0.5, 0.975})
    {
        for (const double H : {-0.85, 0.0, 0.85})
        {
            const FVector Sample = Point + X * (PlateHalfLength * G) + Y * (PlateHalfWidth * H);
            FHitResult Hit;
            if (!LineTraceSingleByChannel(GetWorld(), Hit, ActorTransform.TransformPosition(Sample + Z * TraceReach),
                                          ActorTransform.TransformPosition(Sample - Z * TraceReach),
                                          ECollisionChannel::Visibility, Params))
            {
                continue;
            }
            const UPrimitiveComponent* Component = Hit.GetComponent();
            const bool bRoad = Component != nullptr &&
                               (Component == Road ||
                                std::find(TerrainParts.begin(), TerrainParts.end(), Component) != TerrainParts.end());
            if (bRoad)
            {
                const FVector Local = ActorTransform.InverseTransformPosition(Hit.ImpactPoint);
                Clearance = std::min(Clearance, FVector::DotProduct(Sample - Local, Z));
            }
        }
    }
    const double Lift = std::max(MinimumClearance - Clearance, 0.0);
    const FVector Lifted = Point + Z * Lift;
    AddPiece(Plates, Point + Z * (Lift * 0.5 - PlateDepth * 0.5), Rotation,
             FVector(0.4, 0.18, (PlateDepth + Lift) / 100.0));
    AddPiece(Lamps, Lifted + Z * 2.5, Rotation, FVector(LampLength / 100.0, 0.09, 0.05));
}
