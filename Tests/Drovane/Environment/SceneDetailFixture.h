// A track environment with a small hand-made dressing for the scene-detail tests: instanced unit cubes under the
// dressing's component names, faceted-rock stand-ins, one tower and the apron tiles.
#pragma once

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/GeneratedMeshes.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace SceneDetailFixture
{
// One cube piece: its size in cm (the instance scale is a hundredth of it), its centre in cm and its yaw.
struct FPiece
{
    FVector SizeCm;
    FVector Location;
    double Yaw = 0.0;
};

inline const char* CubePath = "/Game/Environment/Meshes/SM_CourseCube.SM_CourseCube";

inline std::string MaterialPath(const UPrimitiveComponent* Component)
{
    const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, 0);
    return Material != nullptr ? Material->GetPathName() : std::string("missing");
}

// An instanced dressing component on the environment, as the dressing pass makes one.
inline UHierarchicalInstancedStaticMeshComponent* AddCubes(AKorvathEnvironment& Environment, const char* Name,
                                                           const char* Material, bool bBlocking,
                                                           std::initializer_list<FPiece> Pieces)
{
    auto* Component = NewObject<UHierarchicalInstancedStaticMeshComponent>(&Environment, Name);
    Component->SetupAttachment(Environment.Root);
    Component->SetStaticMesh(UStaticMesh::Find(CubePath));
    FMaterialSlots::SetMaterial(Component, 0, UMaterial::Load(Material));
    Component->SetCollisionProfileName(bBlocking ? "BlockAll" : "NoCollision");
    for (const FPiece& Piece : Pieces)
    {
        Component->AddInstance(FTransform(FRotator(0.0, Piece.Yaw, 0.0), Piece.Location, Piece.SizeCm / 100.0));
    }
    Component->RegisterComponent();
    Environment.Dressing.push_back(Component);
    Environment.Instances.push_back(Component);
    return Component;
}

// A closed box-shaped procedural mesh (section 0 spans Bounds, cm) named Name, as the rocks and towers are.
inline UProceduralMeshComponent* AddBoxMesh(AKorvathEnvironment& Environment, const std::string& Name,
                                            const FBox& Bounds, const char* Material)
{
    auto* Mesh = NewObject<UProceduralMeshComponent>(&Environment, Name);
    Mesh->SetupAttachment(Environment.Root);
    Mesh->bUseAsyncCooking = false;
    Mesh->SetCollisionProfileName("BlockAll");
    Mesh->RegisterComponent();
    std::vector<FVector> Positions;
    for (int Corner = 0; Corner < 8; ++Corner)
    {
        Positions.emplace_back((Corner & 1) != 0 ? Bounds.Max.X : Bounds.Min.X,
                               (Corner & 2) != 0 ? Bounds.Max.Y : Bounds.Min.Y,
                               (Corner & 4) != 0 ? Bounds.Max.Z : Bounds.Min.Z);
    }
    std::vector<FVector> Normals;
    for (const FVector& Position : Positions)
    {
        Normals.push_back((Position - Bounds.GetCenter()).GetSafeNormal());
    }
    std::vector<std::int32_t> Triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                           2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    // Wound by the engine's rule: (b - a) x (c - a) points into the box.
    for (std::size_t T = 0; T < Triangles.size(); T += 3)
    {
        const FVector& A = Positions[Triangles[T]];
        const FVector Cross = FVector::CrossProduct(Positions[Triangles[T + 1]] - A, Positions[Triangles[T + 2]] - A);
        if (FVector::DotProduct(Cross, A - Bounds.GetCenter()) > 0.0)
        {
            std::swap(Triangles[T + 1], Triangles[T + 2]);
        }
    }
    Mesh->CreateMeshSection_LinearColor(0, Positions, Triangles, Normals, {}, {}, {}, true);
    FMaterialSlots::SetMaterial(Mesh, 0, UMaterial::Load(Material));
    Environment.Dressing.push_back(Mesh);
    return Mesh;
}

inline UProceduralMeshComponent* AddRock(AKorvathEnvironment& Environment, int Index, const FBox& Bounds)
{
    return AddBoxMesh(Environment, "FacetedRock_" + std::to_string(Index), Bounds,
                      "/Game/Materials/M_XDarkRock.M_XDarkRock");
}

// A world on MapPath with one environment at the origin (its construction builds the road) and the graphics
// level 2; the fixture's level and command line are put back afterwards.
class FEnvironmentWorld
{
public:
    explicit FEnvironmentWorld(const char* MapPath)
    {
        FKorvathGraphicsSettings::SetSceneDetail(2);
        FGeneratedMeshes::RegisterAll();
        World = UWorld::CreateWorld(EWorldType::Game, nullptr, MapPath);
        Environment = World->SpawnActor<AKorvathEnvironment>(FTransform::Identity);
        ClearTrackDressing();
    }
    ~FEnvironmentWorld()
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
        FCommandLine::Set("");
        FKorvathGraphicsSettings::SetSceneDetail(2);
    }
    FEnvironmentWorld(const FEnvironmentWorld&) = delete;
    FEnvironmentWorld& operator=(const FEnvironmentWorld&) = delete;

    UWorld* World = nullptr;
    AKorvathEnvironment* Environment = nullptr;

private:
    // The track's own dressing goes, so that the fixture's pieces take its component names.
    void ClearTrackDressing()
    {
        for (UActorComponent* Component : Environment->Dressing)
        {
            if (Component != nullptr)
            {
                Component->DestroyComponent();
            }
        }
        Environment->Dressing.clear();
        Environment->Instances.clear();
        Environment->RouteLights.clear();
        Environment->FloorTiles = nullptr;
        CollectGarbage();
    }
};

// The pieces of every kind the scene detail tells apart, one or two of each, along a row on the apron.
struct FStandardDressing
{
    UHierarchicalInstancedStaticMeshComponent* Steel = nullptr;
    UHierarchicalInstancedStaticMeshComponent* Markings = nullptr;
    UHierarchicalInstancedStaticMeshComponent* Stripes = nullptr;
    UHierarchicalInstancedStaticMeshComponent* Guardrails = nullptr;
    UHierarchicalInstancedStaticMeshComponent* TowerFixtures = nullptr;
    UHierarchicalInstancedStaticMeshComponent* Barriers = nullptr;
    UHierarchicalInstancedStaticMeshComponent* Apron = nullptr;
    std::vector<UProceduralMeshComponent*> Rocks;
    UProceduralMeshComponent* Tower = nullptr;
};

inline FStandardDressing AddStandardDressing(AKorvathEnvironment& Environment)
{
    FStandardDressing D;
    D.Steel = AddCubes(Environment, "SteelFixtures", "/Game/Materials/M_XSteel.M_XSteel", true,
                       {{{10.0, 260.0, 64.0}, {0.0, 0.0, 250.0}},    // sign board: key 1004
                        {{9.0, 9.0, 300.0}, {0.0, 140.0, 150.0}},    // sign post: key 2005, plate and bolts
                        {{300.0, 16.0, 22.0}, {300.0, 0.0, 11.0}}}); // stringer: narrowed, key 10003
    D.Markings = AddCubes(Environment, "CompactMarkings", "/Game/Materials/M_XMark.M_XMark", false,
                          {{{100.0, 30.0, 1.0}, {600.0, 0.0, 0.5}}});
    D.Stripes = AddCubes(Environment, "WarningStripes", "/Game/Materials/M_XSafety.M_XSafety", false,
                         {{{50.0, 20.0, 8.0}, {800.0, 0.0, 4.0}, 30.0}, // beacon: key 1, four bolts
                          {{148.0, 50.0, 12.0}, {800.0, 300.0, 6.0}}}); // barrier foot: key 7
    D.Guardrails = AddCubes(Environment, "BridgeGuardrails", "/Game/Materials/M_XSafety.M_XSafety", true,
                            {{{1000.0, 20.0, 20.0}, {1000.0, -300.0, 100.0}}}); // beam in X: key 3
    D.TowerFixtures = AddCubes(Environment, "FloodTowerFixtures", "/Game/Materials/M_XCharcoal.M_XCharcoal", true,
                               {{{200.0, 200.0, 40.0}, {1200.0, 0.0, 20.0}},  // plinth: key 100, four bolts
                                {{28.0, 95.0, 45.0}, {1200.0, 0.0, 900.0}}}); // housing: key 0
    D.Barriers = AddCubes(Environment, "ExhibitionBarriers", "/Game/Materials/M_XOrange.M_XOrange", true,
                          {{{140.0, 40.0, 80.0}, {800.0, 300.0, 52.0}}, {{9.0, 9.0, 300.0}, {800.0, 600.0, 150.0}}});
    D.Apron = AddCubes(Environment, "OpenApronTiles", "/Game/Materials/M_XFloor.M_XFloor", false,
                       {{{6400.0, 6400.0, 100.0}, {0.0, 0.0, -50.0}}});
    Environment.FloorTiles = D.Apron;
    for (int Index = 0; Index < 4; ++Index)
    {
        const double X = 1500.0 + 250.0 * Index;
        D.Rocks.push_back(
            AddRock(Environment, Index, FBox(FVector(X, -60.0 - 10.0 * Index, -20.0), FVector(X + 120.0, 60.0, 90.0))));
    }
    D.Tower =
        AddBoxMesh(Environment, "ArenaTower_0", FBox(FVector(2500.0, -100.0, 0.0), FVector(2700.0, 100.0, 1200.0)),
                   "/Game/Materials/M_XTower.M_XTower");
    return D;
}

inline UHierarchicalInstancedStaticMeshComponent* FindGroup(const AKorvathEnvironment& Environment,
                                                            const std::string& Name)
{
    return Cast<UHierarchicalInstancedStaticMeshComponent>(FindObjectInOuter(&Environment, Name));
}

// The live components of the environment whose names begin with "SceneDetail_".
inline int CountSceneDetailComponents(const AKorvathEnvironment& Environment)
{
    int Count = 0;
    for (const UObject* Inner : Environment.GetInnerObjects())
    {
        Count += IsValid(Inner) && Inner->GetName().rfind("SceneDetail_", 0) == 0 ? 1 : 0;
    }
    return Count;
}
} // namespace SceneDetailFixture
