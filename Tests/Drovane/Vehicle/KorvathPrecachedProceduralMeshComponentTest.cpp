/*
 * Checks that a precached procedural mesh component, once it has a material and is asked to
 * precache, queues a single high-priority pipeline state entry for it. The cases run in one world,
 * with a new actor and component for each. They share the global precache queue, so it is drained
 * at both ends of a case. Draining at the end also has to switch the component's precaching state
 * off.
 */
#include "Drovane/Vehicle/KorvathPrecachedProceduralMeshComponent.h"

#include "Engine/Framework/Actor.h"
#include "Engine/Framework/World.h"
#include "Engine/Object/Object.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"

#include <gtest/gtest.h>

TEST(KorvathPrecachedProceduralMeshComponent, AsksForEverySlotAtHighPriorityAndMirroredOnesReverseCulled)
{
    UWorld* World = UWorld::CreateWorld(EWorldType::Game);
    World->BeginPlay();
    UMaterial* Vapor = UMaterial::Load("/Game/Materials/M_RcsVapor.M_RcsVapor");
    ASSERT_NE(Vapor, nullptr);
    struct FCase
    {
        const char* Name;
        FVector Scale;
        bool bReverseCulling;
    };
    // Culling reverses when the product of the scale's signs is negative: one mirrored axis flips
    // it, while two mirrored axes cancel out.
    const FCase Cases[] = {
        {"plain", {1.0, 2.0, 0.5}, false},
        {"mirrored in x", {-1.0, 1.0, 1.0}, true},
        {"mirrored twice", {-1.0, -1.0, 1.0}, false},
    };
    for (const FCase& Case : Cases)
    {
        // Entries left pending by earlier work would break the count of one below.
        FPipelineStatePrecache::CompletePending();
        AActor* Actor = World->SpawnActor<AActor>();
        auto* Volume = NewObject<UKorvathPrecachedProceduralMeshComponent>(Actor, "Volume");
        Actor->SetRootComponent(Volume);
        Volume->SetWorldScale3D(Case.Scale);
        Volume->RegisterComponent();
        FMaterialSlots::SetMaterial(Volume, 0, Vapor);
        Volume->PrecachePSOs();
        EXPECT_EQ(Volume->CollectorCalls, 1) << Case.Name;
        EXPECT_TRUE(Volume->IsPSOPrecaching()) << Case.Name;
        const std::vector<FPSOPrecacheEntry> Entries = FPipelineStatePrecache::GetPendingEntries();
        ASSERT_EQ(Entries.size(), 1u) << Case.Name;
        EXPECT_EQ(Entries[0].Material, Vapor) << Case.Name;
        EXPECT_EQ(Entries[0].Priority, EPSOPrecachePriority::High) << Case.Name;
        EXPECT_EQ(Entries[0].VertexFactories, std::vector<std::string>{LocalVertexFactoryName}) << Case.Name;
        EXPECT_EQ(Entries[0].Params.bReverseCulling, Case.bReverseCulling) << Case.Name;
        FPipelineStatePrecache::CompletePending();
        EXPECT_FALSE(Volume->IsPSOPrecaching()) << Case.Name;
    }
    World->DestroyWorld(EEndPlayReason::Quit);
    CollectGarbage();
}
