// Frames per second of the off-screen renderer on whatever GL the machine has (Mesa's software rasteriser on a
// machine without a GPU) at 1920 x 1080: 5,000 instanced cubes under a sun with a shadow map, 50 point and spot
// lights and fog; and the ground and sky alone.
#include "Engine/Framework/World.h"
#include "Engine/Render/EglContext.h"
#include "Engine/Render/RenderTarget.h"
#include "Engine/Render/SceneRenderer.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/ExponentialHeightFog.h"
#include "Engine/Scene/InstancedStaticMeshComponent.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/PointLightComponent.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/SpotLightComponent.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <benchmark/benchmark.h>

namespace
{
// Fills a world with a scene, then times how long a renderer takes to draw it and read it back.
// Both benchmarks go through RunFrames and differ only in the builder they pass: this one adds the
// cubes and lamps, BuildGround a bare plane. RunFrames creates the GL context first, because the
// renderer and target need it, and it lets them go while the context still exists. Set-up and
// clean-up lie outside the timed loop, so the builders' cost is not in the results.
void BuildScene(UWorld* World)
{
    AActor* Cubes = World->SpawnActor<AActor>();
    auto* Instanced = NewObject<UInstancedStaticMeshComponent>(Cubes, "Cubes");
    Cubes->SetRootComponent(Instanced);
    Instanced->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Instanced->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Cube.Cube"));
    FMaterialSlots::SetMaterial(Instanced, 0, UMaterial::Load("/Game/Materials/M_XOrange.M_XOrange"));
    for (int Index = 0; Index < 5000; ++Index)
    {
        // Integer division gives the row and the remainder the column, for 50 rows of 100 cubes.
        // Index 4321 is row 43, column 21: X = 300 + 43 * 250 = 11050 and Y = (21 - 50) * 250 =
        // -7250.
        const double X = 300.0 + (Index / 100) * 250.0;
        const double Y = (Index % 100 - 50) * 250.0;
        // The yaw grows by 7 degrees per cube, so neighbours do not share an orientation.
        Instanced->AddInstance(FTransform(FRotator(0.0, Index * 7.0, 0.0), FVector(X, Y, 50.0), FVector(1.0)));
    }
    // Registration waits until the mesh, material and instances are set, and the test keeps an
    // already registered component from being registered twice.
    if (!Instanced->IsRegistered())
    {
        Instanced->RegisterComponent();
    }

    ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)));
    Sun->GetLightComponent()->SetIntensity(10.0f);
    World->SpawnActor<ASkyLight>();
    World->SpawnActor<AExponentialHeightFog>()->GetComponent()->SetFogDensity(0.02f);

    AActor* Lamps = World->SpawnActor<AActor>();
    Lamps->SetRootComponent(NewObject<USceneComponent>(Lamps, "Root"));
    for (int Index = 0; Index < 50; ++Index)
    {
        // Even indices give point lights and odd ones spot lights, 25 of each. Both are held
        // through the point light type because the set-up below is the same for them.
        UPointLightComponent* Light =
            Index % 2 == 0 ? NewObject<UPointLightComponent>(Lamps) : NewObject<USpotLightComponent>(Lamps);
        Light->SetupAttachment(Lamps->GetRootComponent());
        // The lamps run away from the camera in a repeating pattern of five across. Index 7 lands
        // at X = 400 + 2100 = 2500 and Y = (2 - 2) * 800 = 0.
        Light->SetRelativeLocation(FVector(400.0 + Index * 300.0, (Index % 5 - 2) * 800.0, 400.0));
        // A pitch of -90 degrees aims the spot lights straight down; a point light shines the same
        // in all directions, so it is unaffected.
        Light->SetRelativeRotation(FRotator(-90.0, 0.0, 0.0));
        Light->SetIntensity(2000.0f);
        Light->SetAttenuationRadius(1500.0f);
        Light->RegisterComponent();
    }
}

// Renders World from a raised view at 1920 x 1080 for the benchmark's iterations.
void RunFrames(benchmark::State& State, void (*Build)(UWorld*))
{
    // Declared before the renderer and target, so it is destroyed after them on every way out of
    // the function.
    FEglContext Context;
    if (!Context.Create())
    {
        State.SkipWithError(Context.GetError().c_str());
        return;
    }
    FSceneRenderer Renderer;
    FRenderTarget Target;
    if (!Renderer.Initialize() || !Target.Resize(1920, 1080))
    {
        State.SkipWithError("renderer set-up failed");
        return;
    }
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    World->BeginPlay();
    Build(World);
    FSceneView View;
    // From 600 up and pitched 12 degrees down, the centre of the view meets the ground about 600 /
    // tan(12°) = 2823 ahead, near X = 2623.
    View.Origin = FVector(-200.0, 0.0, 600.0);
    View.Rotation = FRotator(-12.0, 0.0, 0.0);
    View.Width = 1920;
    View.Height = 1080;
    // Overwritten each frame, so the counters after the loop describe the last frame and are not
    // averages.
    FSceneRenderStatistics Statistics;
    for (auto _ : State)
    {
        Statistics = Renderer.Render(World, View, Target);
        Target.ReadPixels(); // waits for the frame to finish
    }
    // The rate counter divides the frame count by the measured time: 30 frames in 3 seconds report
    // 10.
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["draw_calls"] = Statistics.DrawCalls;
    State.counters["triangles"] = Statistics.Primitives;
    State.counters["local_lights"] = Statistics.LocalLights;
    State.SetLabel(Context.GetRendererName());
    // GL objects can only be deleted while their context is alive, so this comes before Context
    // leaves scope. The library may call the function several times to reach the minimum time, so
    // the world is also destroyed and collected here rather than left to pile up.
    Renderer.Release();
    Target.Release();
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}
// Ground, sun, sky and fog only: the floor of the renderer's cost per frame at this size.
void BuildGround(UWorld* World)
{
    AActor* Ground = World->SpawnActor<AActor>();
    auto* Plane = NewObject<UStaticMeshComponent>(Ground, "Ground");
    Ground->SetRootComponent(Plane);
    Plane->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Plane->SetStaticMesh(UStaticMesh::Find("/Engine/BasicShapes/Plane"));
    Plane->SetWorldScale3D(FVector(2000.0));
    FMaterialSlots::SetMaterial(Plane, 0, UMaterial::Load("/Game/Materials/M_XFloor.M_XFloor"));
    if (!Plane->IsRegistered())
    {
        Plane->RegisterComponent();
    }
    World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)));
    World->SpawnActor<ASkyLight>();
    World->SpawnActor<AExponentialHeightFog>()->GetComponent()->SetFogDensity(0.02f);
}

void BM_RenderInstancedCubesWithLights(benchmark::State& State)
{
    RunFrames(State, &BuildScene);
}

void BM_RenderGroundAndSky(benchmark::State& State)
{
    RunFrames(State, &BuildGround);
}

// Wall time is used because the calling thread's CPU time would miss the time it spends waiting
// for the frame.
BENCHMARK(BM_RenderInstancedCubesWithLights)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderGroundAndSky)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
} // namespace
