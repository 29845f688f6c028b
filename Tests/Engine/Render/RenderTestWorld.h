// A game world for renderer tests with builders for the parts of a test scene; frames are drawn off-screen by the
// render module at a small size so the software rasteriser stays fast.
#pragma once

#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"
#include "Engine/Render/RenderModule.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Scene/DirectionalLight.h"
#include "Engine/Scene/ExponentialHeightFog.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/RenderConsoleVariables.h"
#include "Engine/Scene/SkyLight.h"
#include "Engine/Scene/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

// SetUp gives each test a fresh world and a view, the test fills the world through the builders
// and moves View, and Draw, Project and At lead from the scene to a single pixel. A derived
// fixture that overrides TearDown has to call this one, or the world, the folder and the command
// line outlive the test.
class RenderTestWorld : public ::testing::Test
{
protected:
    static constexpr int Width = 160;
    static constexpr int Height = 90;

    void SetUp() override
    {
        // Named after the running test, so differently named tests do not share a folder.
        SavedDir = std::filesystem::temp_directory_path() /
                   ("drovane-render-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(SavedDir);
        FCommandLine::Set("-SavedDir=" + SavedDir.string());
        RegisterRenderConsoleVariables();
        World = UWorld::CreateWorld(EWorldType::Game);
        World->BeginPlay();
        View.Width = Width;
        View.Height = Height;
        View.FieldOfView = 90.0f;
    }
    void TearDown() override
    {
        World->DestroyWorld(EEndPlayReason::Quit);
        CollectGarbage();
        std::filesystem::remove_all(SavedDir);
        FCommandLine::Set("");
    }

    template <typename T> T* Register(T* Component)
    {
        // Lets a caller finish its setup first, such as adding instances, and register afterwards.
        if (!Component->IsRegistered())
        {
            Component->RegisterComponent();
        }
        return Component;
    }
    // A static mesh actor: Mesh ("/Engine/BasicShapes/Cube" ...) at Transform, drawn with MaterialPath.
    UStaticMeshComponent* AddMesh(const char* MeshPath, const char* MaterialPath, const FTransform& Transform)
    {
        AActor* Actor = World->SpawnActor<AActor>(Transform);
        auto* Mesh = NewObject<UStaticMeshComponent>(Actor, "Mesh");
        Actor->SetRootComponent(Mesh);
        // The component becomes the root only after the spawn, so it is given the transform
        // itself.
        Mesh->SetWorldTransform(Transform);
        Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Mesh->SetStaticMesh(UStaticMesh::Find(MeshPath));
        FMaterialSlots::SetMaterial(Mesh, 0, UMaterial::Load(MaterialPath));
        return Register(Mesh);
    }
    // Sun (pitch -45), sky light and optionally the height fog at ground level, starting 15 m from the camera.
    void AddDaylight(float FogDensity)
    {
        // The light points along about (0.61, 0.35, -0.71), so a shadow on flat ground reaches as
        // far as its caster is high.
        ADirectionalLight* Sun = World->SpawnActor<ADirectionalLight>(FTransform(FRotator(-45.0, 30.0, 0.0)));
        Sun->GetLightComponent()->SetIntensity(10.0f);
        World->SpawnActor<ASkyLight>();
        // At 0 no fog actor is spawned at all.
        if (FogDensity > 0.0f)
        {
            UExponentialHeightFogComponent* Fog = World->SpawnActor<AExponentialHeightFog>()->GetComponent();
            Fog->SetFogDensity(FogDensity);
            Fog->SetStartDistance(1500.0f);
        }
    }
    FRgbaImage Draw()
    {
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
        // draw the test still carries on.
        EXPECT_TRUE(FRenderModule::Get().DrawWorld(World, View)) << FRenderModule::Get().GetError();
        return FRenderModule::Get().ReadLastFrame();
    }
    // Uses View as it stands now, so project before moving the view away from the frame being
    // probed.
    FVector2D Project(const FVector& Position) const
    {
        FVector2D Pixel;
        EXPECT_TRUE(View.ProjectWorldToScreen(Position, Pixel)) << Position.ToString();
        return Pixel;
    }
    static FRgbaImage::FPixel At(const FRgbaImage& Image, const FVector2D& Pixel)
    {
        // The casts drop the fraction: (80.9, 45.2) reads pixel (80, 45).
        return Image.GetPixel(static_cast<int>(Pixel.X), static_cast<int>(Pixel.Y));
    }

    std::filesystem::path SavedDir;
    UWorld* World = nullptr;
    FSceneView View;
};
