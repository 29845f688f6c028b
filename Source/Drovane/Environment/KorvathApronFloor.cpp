/*
 * Fills two instanced components with scaled cubes: a square field of slabs around the origin, and
 * thin crossing lines just above it. Neither function clears its component first, so a second call
 * on the same one adds the same instances again.
 */
#include "Drovane/Environment/KorvathApronFloor.h"

#include "Engine/Core/Transform.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"

namespace
{
constexpr int TileSteps = 32;        // tiles each side of the centre one
constexpr double TileSpacing = 6400; // cm
constexpr double GridSpacing = 600;  // cm
} // namespace

void AddApronTiles(UHierarchicalInstancedStaticMeshComponent* Tiles)
{
    Tiles->SetCullDistances(0.0, 0.0);
    Tiles->SetCastShadow(false);
    for (int X = -TileSteps; X <= TileSteps; ++X)
    {
        for (int Y = -TileSteps; Y <= TileSteps; ++Y)
        {
            // 64 times a 100 cm cube equals the 6400 cm spacing, so neighbours meet edge to edge;
            // a centre at -50 puts the top at 0.
            Tiles->AddInstance(FTransform(FQuat::Identity, FVector(X * TileSpacing, Y * TileSpacing, -50.0),
                                          FVector(64.0, 64.0, 1.0)));
        }
    }
}

void AddApronGrid(UHierarchicalInstancedStaticMeshComponent* Grid, double HalfExtent, double LengthAlongY,
                  double LengthAlongX)
{
    Grid->SetCastShadow(false);
    // Rounds to the nearest whole step: 1400 cm gives 2 steps each side, 1500 gives 3.
    const int Steps = static_cast<int>(HalfExtent / GridSpacing + 0.5);
    for (int I = -Steps; I <= Steps; ++I)
    {
        const double Offset = I * GridSpacing;
        Grid->AddInstance(FTransform(FQuat::Identity, FVector(Offset, 0.0, 0.2), FVector(0.018, LengthAlongY, 0.004)));
        Grid->AddInstance(FTransform(FQuat::Identity, FVector(0.0, Offset, 0.2), FVector(LengthAlongX, 0.018, 0.004)));
    }
}
