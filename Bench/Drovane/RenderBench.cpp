// Frames per second of the off-screen renderer on whatever GL the machine has (Mesa's software rasteriser on a
// machine without a GPU) at 1920 x 1080: 5,000 instanced cubes under a sun with a shadow map, 50 point and spot
// lights and fog; and the ground and sky alone. Then one frame of the exhibition track as the game builds it, seen
// from the vehicle's chase camera at recovery point 0 at 1280 x 720 (the scene without the HUD), with culling off
// and on, as the game lights it today (no sun) and under a stand-in sun with its shadow map.
#include "Drovane/KorvathMaps.h"
#include "Drovane/Session/KorvathSession.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Framework/GameEngine.h"
#include "Engine/Framework/MinimalViewInfo.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/EglContext.h"
#include "Engine/Render/GlHeaders.h"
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

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{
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
        const double X = 300.0 + (Index / 100) * 250.0;
        const double Y = (Index % 100 - 50) * 250.0;
        Instanced->AddInstance(FTransform(FRotator(0.0, Index * 7.0, 0.0), FVector(X, Y, 50.0), FVector(1.0)));
    }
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
        UPointLightComponent* Light =
            Index % 2 == 0 ? NewObject<UPointLightComponent>(Lamps) : NewObject<USpotLightComponent>(Lamps);
        Light->SetupAttachment(Lamps->GetRootComponent());
        Light->SetRelativeLocation(FVector(400.0 + Index * 300.0, (Index % 5 - 2) * 800.0, 400.0));
        Light->SetRelativeRotation(FRotator(-90.0, 0.0, 0.0));
        Light->SetIntensity(2000.0f);
        Light->SetAttenuationRadius(1500.0f);
        Light->RegisterComponent();
    }
}

// Renders World from a raised view at 1920 x 1080 for the benchmark's iterations.
void RunFrames(benchmark::State& State, void (*Build)(UWorld*))
{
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
    View.Origin = FVector(-200.0, 0.0, 600.0);
    View.Rotation = FRotator(-12.0, 0.0, 0.0);
    View.Width = 1920;
    View.Height = 1080;
    FSceneRenderStatistics Statistics;
    for (auto _ : State)
    {
        Statistics = Renderer.Render(World, View, Target);
        Target.ReadPixels(); // waits for the frame to finish
    }
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["draw_calls"] = Statistics.DrawCalls;
    State.counters["triangles"] = Statistics.Primitives;
    State.counters["local_lights"] = Statistics.LocalLights;
    State.SetLabel(Context.GetRendererName());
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

// The exhibition track from the chase camera: the game is started on the track map with its session, as a test
// world does, and runs a second so the vehicle settles at recovery point 0; then the frame is drawn and finished
// (the bench has no window to present to) for each iteration. Argument 0 draws with culling off, 1 with it on.
void BM_RenderExhibitionChaseCamera(benchmark::State& State)
{
    const std::string SavedDir =
        (std::filesystem::temp_directory_path() / ("drovane-render-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(SavedDir);
    FCommandLine::Set("-FixedFrameRate=60 -SavedDir=" + SavedDir);
    FExitRequest::Reset();
    RegisterKorvathMaps();
    FEglContext Context;
    FSceneRenderer Renderer;
    FRenderTarget Target;
    UGameEngine* Engine = NewObject<UGameEngine>(nullptr);
    bool bStarted = false;
    if (!Context.Create() || !Renderer.Initialize() || !Target.Resize(1280, 720))
    {
        State.SkipWithError("renderer set-up failed");
    }
    else if (!(bStarted = Engine->Start(UKorvathSession::StaticClass(), KorvathMaps::Exhibition)))
    {
        State.SkipWithError("the exhibition map did not start");
    }
    else
    {
        double TickMs = 0.0;
        constexpr int SettleFrames = 60;
        for (int Frame = 0; Frame < SettleFrames; ++Frame)
        {
            const auto TickStart = std::chrono::steady_clock::now();
            Engine->Tick(1.0f / 60.0f);
            Engine->EndFrame();
            TickMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - TickStart).count();
        }
        if (State.range(1) != 0)
        {
            // The environment does not light the scene yet: the sun and sky of the track tests stand in, so that
            // the frame carries the shadow pass it will have.
            Engine->GetWorld()->SpawnActor<ADirectionalLight>(FTransform(FRotator(-40.0, 30.0, 0.0)));
            Engine->GetWorld()->SpawnActor<ASkyLight>();
        }
        FSceneView View;
        View.Width = 1280;
        View.Height = 720;
        if (APlayerController* Player = Engine->GetWorld()->GetFirstPlayerController())
        {
            FMinimalViewInfo Info;
            Player->GetPlayerViewInfo(Info);
            View.Origin = Info.Location;
            View.Rotation = Info.Rotation;
            View.FieldOfView = Info.FOV;
        }
        FConsoleVariable* Culling = FConsoleVariables::Get().Find("r.FrustumCulling");
        const std::int32_t WasCulling = Culling != nullptr ? Culling->GetInt() : 1;
        if (Culling != nullptr)
        {
            Culling->SetInt(static_cast<std::int32_t>(State.range(0)));
        }
        FSceneRenderStatistics Statistics = Renderer.Render(Engine->GetWorld(), View, Target);
        glFinish();
        double RenderMs = 0.0;
        for (auto _ : State)
        {
            Statistics = Renderer.Render(Engine->GetWorld(), View, Target);
            glFinish();
            RenderMs += Statistics.RenderMs;
        }
        if (Culling != nullptr)
        {
            Culling->SetInt(WasCulling);
        }
        const double Frames = static_cast<double>(std::max<benchmark::IterationCount>(State.iterations(), 1));
        State.counters["fps"] =
            benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
        State.counters["draw_calls"] = Statistics.DrawCalls;
        State.counters["triangles"] = Statistics.Primitives;
        State.counters["shadow_draw_calls"] = Statistics.ShadowDrawCalls;
        State.counters["shadow_triangles"] = Statistics.ShadowPrimitives;
        State.counters["sun_shadow"] = Statistics.bSunShadow ? 1.0 : 0.0;
        State.counters["culled"] = Statistics.CulledDraws;
        State.counters["cull_ms"] = Statistics.CullMs;
        State.counters["submit_ms"] = RenderMs / Frames;
        State.counters["tick_ms"] = TickMs / SettleFrames;
        State.SetLabel(Context.GetRendererName());
    }
    if (bStarted)
    {
        Engine->Shutdown();
    }
    Engine->MarkAsGarbage();
    CollectGarbage();
    Renderer.Release();
    Target.Release();
    FCommandLine::Set("");
    std::error_code Ignored;
    std::filesystem::remove_all(SavedDir, Ignored);
}

BENCHMARK(BM_RenderInstancedCubesWithLights)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_RenderGroundAndSky)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(BM_RenderExhibitionChaseCamera)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"culling", "sun"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(30);
} // namespace
