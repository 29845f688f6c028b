// GPU cost of the vapour pass on whatever GL the machine has (Mesa's software rasteriser on a machine without a GPU):
// N vapour boxes (the eight jets and up to 48 clouds of the thrusters at the highest quality, 32 ray samples) over a
// lit ground at 1920 x 1080, seen from a chase camera. Reports the pass's own GPU time as the renderer's timer gives
// it; the wall time per frame is the whole frame's, read back.
#include "Engine/Framework/World.h"
#include "Engine/Render/EglContext.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialInstanceDynamic.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
// The thrusters' gas box: x and y from -100 to 100 cm, z from 0 to 100 cm.
void WriteGasBox(UProceduralMeshComponent& Mesh)
{
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Triangles;
    for (int Corner = 0; Corner < 8; ++Corner)
    {
        Positions.emplace_back((Corner & 1) != 0 ? 100.0 : -100.0, (Corner & 2) != 0 ? 100.0 : -100.0,
                               (Corner & 4) != 0 ? 100.0 : 0.0);
    }
    const std::int32_t Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                      {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& Face : Faces)
    {
        for (const std::int32_t Index : {Face[0], Face[1], Face[2], Face[0], Face[2], Face[3]})
        {
            Triangles.push_back(Index);
        }
    }
    Mesh.CreateMeshSection_LinearColor(0, Positions, Triangles, {}, {}, {}, {}, false);
}

void AddVapor(UWorld* World, int Index)
{
    AActor* Actor = World->SpawnActor<AActor>();
    auto* Mesh = NewObject<UProceduralMeshComponent>(Actor, "Vapor");
    Actor->SetRootComponent(Mesh);
    const bool bJet = Index < 8;
    // Jets fan out from the vehicle's sides; clouds drift in a ring around it.
    const double Angle = Index * 0.785398;
    const FVector Base =
        bJet ? FVector(600.0 + 120.0 * (Index % 4), (Index < 4 ? -110.0 : 110.0), 80.0)
             : FVector(700.0 + 260.0 * std::cos(Angle), 260.0 * std::sin(Angle), 10.0 + Index % 3 * 30.0);
    const FRotator Rotation = bJet ? FRotator(0.0, 0.0, Index < 4 ? 90.0 : -90.0) : FRotator();
    const FVector Scale = bJet ? FVector(0.35, 0.35, 1.6) : FVector(0.6, 0.6, 0.8);
    Mesh->SetWorldTransform(FTransform(Rotation, Base, Scale));
    Mesh->SetCastShadow(false);
    Mesh->RegisterComponent();
    WriteGasBox(*Mesh);
    UMaterialInstanceDynamic* Instance =
        UMaterialInstanceDynamic::Create(UMaterial::Load("/Game/Materials/M_RcsVapor.M_RcsVapor"), Actor);
    Instance->SetScalarParameterValue("CloudShape", bJet ? 0.0f : 1.0f);
    Instance->SetScalarParameterValue("RaySamples", 32.0f);
    Instance->SetScalarParameterValue("Seed", Index * 7.37f);
    Instance->SetVectorParameterValue("DirDirection0", FLinearColor(0.0f, 0.5f, 0.866f, 0.0f));
    Instance->SetVectorParameterValue("DirColor0", FLinearColor(10.0f, 10.0f, 9.0f));
    Instance->SetVectorParameterValue("DirShadow0", FLinearColor(1.0f, 0.8f, 0.6f, 0.0f));
    Instance->SetVectorParameterValue("AmbientIrradiance", FLinearColor(0.4f, 0.45f, 0.5f, 1.0f));
    FMaterialSlots::SetMaterial(Mesh, 0, Instance);
}

// Argument 0: the number of vapour boxes.
void BM_RenderVaporBoxes(benchmark::State& State)
{
    FEglContext Context;
    FSceneRenderer Renderer;
    FRenderTarget Target;
    if (!Context.Create() || !Renderer.Initialize() || !Target.Resize(1920, 1080))
    {
        State.SkipWithError("renderer set-up failed");
        return;
    }
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    World->BeginPlay();
    AActor* Ground = World->SpawnActor<AActor>();
    auto* Plane = NewObject<UStaticMeshComponent>(Ground, "Ground");
    Ground->SetRootComponent(Plane);
    Plane->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Plane->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Plane"));
    Plane->SetWorldScale3D(FVector(2000.0));
    FMaterialSlots::SetMaterial(Plane, 0, UMaterial::Load("/Game/Materials/M_XFloor.M_XFloor"));
    Plane->RegisterComponent();
    World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)))
        ->GetLightComponent()
        ->SetIntensity(10.0f);
    World->SpawnActor<ASkyLight>();
    for (int Index = 0; Index < State.range(0); ++Index)
    {
        AddVapor(World, Index);
    }
    FSceneView View;
    View.Origin = FVector(0.0, 0.0, 300.0);
    View.Rotation = FRotator(-15.0, 0.0, 0.0);
    View.Width = 1920;
    View.Height = 1080;
    double VaporGpuMs = 0.0;
    std::int64_t Samples = 0;
    FSceneRenderStatistics Statistics;
    for (auto _ : State)
    {
        Statistics = Renderer.Render(World, View, Target);
        Target.ReadPixels(); // waits for the frame to finish
        // The pass's timer comes back a frame or two later: the first frames have none.
        if (Statistics.VaporGpuMs > 0.0f)
        {
            VaporGpuMs += Statistics.VaporGpuMs;
            ++Samples;
        }
    }
    State.counters["vapor_gpu_ms"] = Samples > 0 ? VaporGpuMs / static_cast<double>(Samples) : 0.0;
    State.counters["vapor_volumes"] = Statistics.VaporVolumes;
    State.SetLabel(Context.GetRendererName());
    Renderer.Release();
    Target.Release();
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}
} // namespace

BENCHMARK(BM_RenderVaporBoxes)->Arg(0)->Arg(8)->Arg(56)->Unit(benchmark::kMillisecond)->MinTime(2.0);
