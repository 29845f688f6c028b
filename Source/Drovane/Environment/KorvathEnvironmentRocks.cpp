// One faceted scenery rock: a flat-shaded icosahedron, horizontally a sphere of the given radius and vertically
// squashed and raised by its height factor, with collision.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathFacetedRock.h"
#include "Engine/Core/Color.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
// The texture repeats once every 200 cm.
constexpr double TextureRepeatPerCm = 0.005;
constexpr const char* RockMaterialPath = "/Game/Materials/M_XDarkRock.M_XDarkRock";
} // namespace

void AKorvathEnvironment::BuildFacetedRock(const FKorvathCourseVector& Centre, double Radius, double HeightFactor,
                                           std::int32_t Index)
{
    // Converts a unit direction to centimetres. Radius widens the rock only horizontally; the
    // height depends on HeightFactor alone, so the two must be chosen together.
    const auto VertexAt = [&](const FKorvathCourseVector& D)
    {
        return FVector(100.0 * (Centre.X + Radius * D.X), 100.0 * (Centre.Y + Radius * D.Y),
                       100.0 * Centre.Z + 100.0 * GetRockVertexHeight(D.Z, HeightFactor));
    };
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Triangles;
    std::vector<FVector> Normals;
    std::vector<FVector2D> UV0;
    std::vector<FColor> Colors;
    std::vector<FProcMeshTangent> Tangents;
    const auto& Directions = GetRockVertexDirections();
    for (const std::array<int, 3>& Face : GetRockFaces())
    {
        const FVector P0 = VertexAt(Directions[static_cast<std::size_t>(Face[0])]);
        const FVector P1 = VertexAt(Directions[static_cast<std::size_t>(Face[1])]);
        const FVector P2 = VertexAt(Directions[static_cast<std::size_t>(Face[2])]);
        // One normal for the whole face gives the flat shading, which is why each face adds three
        // vertices of its own instead of sharing them.
        const FVector N = FVector::CrossProduct(P1 - P0, P2 - P0).GetSafeNormal();
        const double Ax = std::abs(N.X);
        const double Ay = std::abs(N.Y);
        const double Az = std::abs(N.Z);
        // The texture is projected along the normal's largest axis to limit stretching. A normal
        // of (0.8, 0.3, 0.52) picks the X side and so maps Y and Z; a tie with Z counts as top.
        const bool bTop = Az >= std::max(Ax, Ay);
        const bool bSideX = !bTop && Ax > Ay;
        const FVector Reference = bSideX ? FVector(0.0, 1.0, 0.0) : FVector(1.0, 0.0, 0.0);
        // Reference is the axis that U follows in the chosen projection. It is never the normal's
        // dominant axis, so something is always left after removing the part along N.
        const FVector Tangent = (Reference - N * FVector::DotProduct(Reference, N)).GetSafeNormal();
        const std::int32_t First = static_cast<std::int32_t>(Positions.size());
        for (const FVector& P : {P0, P1, P2})
        {
            Positions.push_back(P);
            Normals.push_back(N);
            Colors.push_back(FColor::White);
            Tangents.push_back(FProcMeshTangent{Tangent, false});
            const FVector T = P * TextureRepeatPerCm;
            UV0.push_back(bTop ? FVector2D(T.X, T.Y) : (bSideX ? FVector2D(T.Y, T.Z) : FVector2D(T.X, T.Z)));
        }
        // The winding is the reverse of the order used for N, so a change to one needs the
        // matching change to the other. A face starting at 57 is stored as 57, 59, 58.
        Triangles.insert(Triangles.end(), {First, First + 2, First + 1});
    }

    char Name[40];
    // Index is the only part of the name that varies, so each rock of this actor needs its own.
    std::snprintf(Name, sizeof(Name), "FacetedRock_%d", static_cast<int>(Index));
    auto* Rock = NewObject<UProceduralMeshComponent>(this, Name);
    Rock->SetupAttachment(Root);
    Rock->SetCollisionProfileName("BlockAll");
    // Set before the section is created, so that its collision is cooked at once and not in the
    // background.
    Rock->bUseAsyncCooking = false;
    Rock->RegisterComponent();
    Dressing.push_back(Rock);
    Rock->CreateMeshSection(0, Positions, Triangles, Normals, UV0, Colors, Tangents, true);
    FMaterialSlots::SetMaterial(Rock, 0, UMaterial::Load(RockMaterialPath));
}
