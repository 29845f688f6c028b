// The floodlight towers: per route lamp a tapering tower mesh, a plinth and a lamp housing, a lens whose custom
// value says whether the lamp glows, and the lamp's spot light, created dark; the time of day switches it.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Environment/KorvathRoadFixtures.h"
#include "Engine/Core/Color.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SpotLightComponent.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double DegreesPerRadian = 57.29577951308232;
constexpr double TextureRepeatPerCm = 0.005; // one texture repeat per 2 m
constexpr const char* TowerMaterialPath = "/Game/Materials/M_XTower.M_XTower";

// The six faces of the tower block as corner quadruples, each wound so that its normal points outward.
constexpr std::array<std::array<int, 4>, 6> TowerFaces{{
    {0, 3, 2, 1},
    {4, 5, 6, 7},
    {1, 2, 6, 5},
    {3, 0, 4, 7},
    {0, 1, 5, 4},
    {2, 3, 7, 6},
}};

// Six faces with four vertices of their own make 24 vertices and 36 indices. Corners are not
// shared between faces, because each face needs its own normal and texture coordinates to keep its
// edges hard.
struct FTowerMesh
{
    std::vector<FVector> Positions; // cm
    std::vector<std::int32_t> Triangles;
    std::vector<FVector> Normals;
    std::vector<FVector2D> UV0;
    std::vector<FColor> Colors;
    std::vector<FProcMeshTangent> Tangents;
};

// Builds the block from a full-size rectangle at the base and a rectangle of 72 percent at the
// top, moved sideways by the mast offsets. With a length of 2 m the base reaches from -1 to 1 m
// and the top from Tx - 0.72 to Tx + 0.72 m.
FTowerMesh BuildTowerMesh(const FKorvathRouteLamp& Lamp)
{
    const double Cos = std::cos(Lamp.Yaw);
    const double Sin = std::sin(Lamp.Yaw);
    const double L = Lamp.TowerLength;
    const double W = Lamp.TowerWidth;
    const double Tx = Lamp.MastOffsetLong;
    const double Ty = Lamp.MastOffsetLat;
    const double Z0 = Lamp.Base.Z;
    const double Top = Z0 + Lamp.TowerHeight;
    // Turns a local point, P along and Q across the tower, by the yaw in radians and moves it to
    // the lamp's base. The inputs are metres; ToEngine makes the engine position.
    const auto Corner = [&](double P, double Q, double Z)
    { return ToEngine(Lamp.Base.X + P * Cos - Q * Sin, Lamp.Base.Y + P * Sin + Q * Cos, Z); };
    // Corners 0 to 3 are the base ring and 4 to 7 the top ring in the same order, which is what
    // the indices in TowerFaces rely on. Corners 4 and 5 lie 0.5 m lower than 6 and 7, so the top
    // slopes: a 12 m tower is 11.5 m high on one side and 12 m on the other.
    const std::array<FVector, 8> Corners{
        Corner(-L / 2, -W / 2, Z0),
        Corner(L / 2, -W / 2, Z0),
        Corner(L / 2, W / 2, Z0),
        Corner(-L / 2, W / 2, Z0),
        Corner(Tx - 0.36 * L, Ty - 0.36 * W, Top - 0.5),
        Corner(Tx + 0.36 * L, Ty - 0.36 * W, Top - 0.5),
        Corner(Tx + 0.36 * L, Ty + 0.36 * W, Top),
        Corner(Tx - 0.36 * L, Ty + 0.36 * W, Top),
    };
    FTowerMesh Mesh;
    for (const std::array<int, 4>& Face : TowerFaces)
    {
        const FVector& A = Corners[static_cast<std::size_t>(Face[0])];
        const FVector& B = Corners[static_cast<std::size_t>(Face[1])];
        const FVector& C = Corners[static_cast<std::size_t>(Face[2])];
        const FVector& D = Corners[static_cast<std::size_t>(Face[3])];
        const FVector Normal = FVector::CrossProduct(B - A, C - A).GetSafeNormal();
        const FVector Tangent = (B - A).GetSafeNormal();
        // The texture coordinates follow the real edge lengths, so the pattern keeps its scale on
        // towers of different size. An edge of 400 cm gives 400 * 0.005 = 2 repeats.
        const double Ab = (B - A).Size() * TextureRepeatPerCm;
        const double Ad = (D - A).Size() * TextureRepeatPerCm;
        // Taken before the four corners are inserted, so it is the index of this face's first
        // vertex: 0 for the first face, 4 for the second.
        const std::int32_t First = static_cast<std::int32_t>(Mesh.Positions.size());
        Mesh.Positions.insert(Mesh.Positions.end(), {A, B, C, D});
        Mesh.UV0.insert(Mesh.UV0.end(),
                        {FVector2D(0.0, 0.0), FVector2D(Ab, 0.0), FVector2D(Ab, Ad), FVector2D(0.0, Ad)});
        for (int I = 0; I < 4; ++I)
        {
            Mesh.Normals.push_back(Normal);
            Mesh.Tangents.push_back(FProcMeshTangent{Tangent, false});
            Mesh.Colors.push_back(FColor::White);
        }
        // The triangles run A, C, B and A, D, C, against the corner order that the normal is
        // computed from. Both belong together: turning only one of them would make the visible
        // side and the lit side disagree. For the second face the indices are 4, 6, 5 and 4, 7, 6.
        Mesh.Triangles.insert(Mesh.Triangles.end(), {First, First + 2, First + 1, First, First + 3, First + 2});
    }
    return Mesh;
}
} // namespace

// Expects RouteLamps to be filled and Lenses to be empty with one custom data float per instance.
// Each lamp adds two pieces to Fixtures but just one to Lenses, so only the lens instances share
// the lamp's index.
void AKorvathEnvironment::BuildArenaTowers(UHierarchicalInstancedStaticMeshComponent* Fixtures,
                                           UHierarchicalInstancedStaticMeshComponent* Lenses)
{
    UMaterial* TowerMaterial = UMaterial::Load(TowerMaterialPath);
    for (std::size_t I = 0; I < RouteLamps.size(); ++I)
    {
        const FKorvathRouteLamp& Lamp = RouteLamps[I];
        const int Index = static_cast<int>(I);
        // Used for both component names. The longer prefix has 16 characters and an int needs at
        // most 11, so neither name is cut.
        char Name[48];
        std::snprintf(Name, sizeof(Name), "ArenaTower_%d", Index);
        auto* Tower = NewObject<UProceduralMeshComponent>(this, Name);
        Tower->SetupAttachment(Root);
        Tower->SetCollisionProfileName("BlockAll");
        Tower->RegisterComponent();
        Dressing.push_back(Tower);
        const FTowerMesh Mesh = BuildTowerMesh(Lamp);
        Tower->CreateMeshSection(0, Mesh.Positions, Mesh.Triangles, Mesh.Normals, Mesh.UV0, Mesh.Colors, Mesh.Tangents,
                                 true);
        FMaterialSlots::SetMaterial(Tower, 0, TowerMaterial);

        // The plinth is 12 percent larger than the tower's base each way. It is 0.4 m high and
        // centred 20 cm above the base, so its underside lies exactly at base height.
        AddPiece(Fixtures, FVector(Lamp.Base.X * 100.0, Lamp.Base.Y * 100.0, Lamp.Base.Z * 100.0 + 20.0),
                 FRotator(0.0, Lamp.Yaw * DegreesPerRadian, 0.0).Quaternion(),
                 FVector(1.12 * Lamp.TowerLength, 1.12 * Lamp.TowerWidth, 0.4));

        const FVector Beam = (ToEngine(Lamp.Aim) - ToEngine(Lamp.Light)).GetSafeNormal();
        FRotator BeamRotator = Beam.Rotation();
        // Without roll the housing and lens stay level sideways, however steeply the beam points
        // down.
        BeamRotator.Roll = 0.0;
        const FQuat BeamRotation = BeamRotator.Quaternion();
        const FVector LampPoint = ToEngine(Lamp.Light);
        // Along the beam the housing is 28 cm deep and centred 20 cm behind the lamp point, so it
        // ends 6 cm behind it. The 2 cm lens, centred 4.5 cm behind, lies between 5.5 and 3.5 cm.
        // The light therefore starts in front of both and the housing does not block its own beam.
        AddPiece(Fixtures, LampPoint - Beam * 20.0, BeamRotation, FVector(0.28, 0.95, 0.45));
        AddPiece(Lenses, LampPoint - Beam * 4.5, BeamRotation, FVector(0.02, 0.78, 0.29));
        Lenses->SetCustomDataValue(static_cast<std::int32_t>(I), 0, Lamp.bEnabled ? 1.0f : 0.0f);

        std::snprintf(Name, sizeof(Name), "ArenaFloodlight_%d", Index);
        auto* Light = NewObject<USpotLightComponent>(this, Name);
        Light->SetupAttachment(Root);
        Light->SetMobility(EComponentMobility::Movable);
        Light->SetRelativeLocationAndRotation(LampPoint, BeamRotator);
        Light->SetUseInverseSquaredFalloff(true);
        // In candelas the brightness inside the beam does not depend on the cone angles, so a lamp
        // can be widened without becoming dimmer.
        Light->SetIntensityUnits(ELightUnits::Candelas);
        Light->SetIntensity(static_cast<float>(Lamp.Intensity));
        Light->SetTemperature(static_cast<float>(Lamp.ColorTemperature));
        Light->SetUseTemperature(true);
        Light->SetAttenuationRadius(static_cast<float>(Lamp.Range * 100.0));
        // The outer cone first: the inner one is limited by it.
        Light->SetOuterConeAngle(static_cast<float>(Lamp.OuterConeDegrees));
        Light->SetInnerConeAngle(static_cast<float>(Lamp.InnerConeDegrees));
        Light->SetSourceRadius(5.0f);
        Light->SetSoftSourceRadius(8.0f);
        Light->SetCastShadows(true);
        Light->SetVisibility(false, true);
        Light->RegisterComponent();
        Dressing.push_back(Light);
        // Disabled lamps get a light too. Leaving one out would shift the later entries, and
        // ApplyTimeOfDay would switch the wrong lights.
        RouteLights.push_back(Light);
    }
}
