/*
 * A component's precache request is put in a queue shared by all components, and the component
 * reports itself as precaching until that queue is completed. The test makes one request, inspects
 * the queued entries and then completes them in the renderer's place.
 */
#include "Engine/Scene/PipelineStatePrecache.h"
#include "Engine/Scene/Material.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"
#include "SceneTestWorld.h"

namespace
{
using PipelineStatePrecacheTest = SceneTestWorld;
}

TEST_F(PipelineStatePrecacheTest, ComponentRequestStaysPendingUntilTheRendererPreparesIt)
{
    // The queue is static and may hold requests from earlier tests; emptying it first makes the
    // counts below exact.
    FPipelineStatePrecache::CompletePending();
    auto* Mesh = SpawnWithRoot<UProceduralMeshComponent>("Mesh");
    EXPECT_FALSE(Mesh->IsPSOPrecaching()) << "no request made yet";

    UMaterial* Steel = UMaterial::Load("/Game/Materials/M_VSteel.M_VSteel");
    ASSERT_NE(Steel, nullptr);
    FMaterialSlots::SetMaterial(Mesh, 1, Steel);
    Mesh->SetCastShadow(false);
    Mesh->PrecachePSOs();
    EXPECT_TRUE(Mesh->IsPSOPrecaching());
    // Requests are counted per component, not per material: this one request holds two entries.
    EXPECT_EQ(FPipelineStatePrecache::GetPendingCount(), 1u);

    // Slot 0 was never set: the built-in surface material (null) stands in for it.
    const std::vector<FPSOPrecacheEntry> Entries = FPipelineStatePrecache::GetPendingEntries();
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[0].Material, nullptr);
    EXPECT_EQ(Entries[1].Material, Steel);
    for (const FPSOPrecacheEntry& Entry : Entries)
    {
        EXPECT_EQ(Entry.VertexFactories, std::vector<std::string>{LocalVertexFactoryName});
        EXPECT_EQ(Entry.Priority, EPSOPrecachePriority::Medium);
        // The flag follows SetCastShadow(false), which therefore has to come before PrecachePSOs.
        EXPECT_FALSE(Entry.Params.bCastShadow);
        EXPECT_FALSE(Entry.Params.bReverseCulling);
    }

    FPipelineStatePrecache::CompletePending();
    EXPECT_FALSE(Mesh->IsPSOPrecaching());
    EXPECT_EQ(FPipelineStatePrecache::GetPendingCount(), 0u);
}
