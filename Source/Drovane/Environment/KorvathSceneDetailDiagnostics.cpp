// The scene-detail block of the self-test report: what the detail dressing built, which materials its groups
// draw with, the tower and barrier revisions it carries, and whether any visual piece collides. Changes nothing.
#include "Drovane/Environment/KorvathEnvironment.h"

#include "Drovane/Shared/KorvathTextMatch.h"
#include "Engine/Scene/HierarchicalInstancedStaticMeshComponent.h"
#include "Engine/Scene/MaterialInterface.h"
#include "Engine/Scene/MaterialSlots.h"
#include "Engine/Scene/ProceduralMeshComponent.h"

namespace
{
constexpr const char* RockSource =
    "Boulder meshes: photogrammetry scans of a Nordic boulder, a sandstone boulder and a lichened forest boulder";
constexpr const char* DetailTowerMaterial = "/Game/Materials/M_SceneConcrete.M_SceneConcrete";
constexpr const char* BasicTowerMaterial = "/Game/Materials/M_XTower.M_XTower";
// Three quarters of 16 cm is 12 cm, so 4 cm go in all, 2 cm on each side. The report gives this
// constant as it stands and doesn't measure the pieces.
constexpr double StringerInsetCm = 2.0; // cm the 0.75 scale takes off each side of a 16 cm steel piece

// Returns an empty string when slot 0 has no material. Both callers depend on this: one reports
// the group as missing its material, the other leaves the column material unchanged.
std::string GetSlotZeroPath(const UPrimitiveComponent* Component)
{
    const UMaterialInterface* Material = FMaterialSlots::GetMaterial(Component, 0);
    return Material != nullptr ? Material->GetPathName() : std::string();
}

// Counts groups, not instances, and passes over groups whose component no longer exists.
std::int32_t CountColliding(const std::vector<TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>>& Groups)
{
    std::int32_t Count = 0;
    for (const TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>& Group : Groups)
    {
        if (const UHierarchicalInstancedStaticMeshComponent* Live = Group.Get();
            Live != nullptr && Live->IsCollisionEnabled())
        {
            ++Count;
        }
    }
    return Count;
}
} // namespace

// Combines two sources: the counters are members reported as they stand, while materials, instance
// counts and collision are read from the live components at the time of the call.
FJsonObject AKorvathEnvironment::BuildSceneDetailDiagnostics() const
{
    // Two report fields repeat this single condition, so at level 0 both are false even when the
    // detail is available.
    const bool bDetailShown = bSceneDetailAvailable && SceneDetailLevel > 0;
    FJsonObject Diagnostics;
    Diagnostics.SetNumberField("level", SceneDetailLevel);
    Diagnostics.SetBoolField("available", bSceneDetailAvailable);
    Diagnostics.SetBoolField("naniteStaticDetails", bDetailShown);
    Diagnostics.SetNumberField("renderGroups", RenderGroupCount);
    Diagnostics.SetNumberField("replacementInstances", ReplacementInstanceCount);
    Diagnostics.SetNumberField("rockInstances", RockInstanceCount);
    Diagnostics.SetNumberField("fasteners", FastenerCount);
    Diagnostics.SetNumberField("beaconFasteners", BeaconFastenerCount);
    Diagnostics.SetNumberField("beveledBeacons", BeveledBeaconCount);
    Diagnostics.SetBoolField("photogrammetryRocks", bDetailShown);
    Diagnostics.SetStringField("rockSource", RockSource);

    std::vector<FJsonValue> Assigned;
    std::int64_t InsetStringers = 0;
    std::int64_t TaperedBarriers = 0;
    std::int64_t StripedFeet = 0;
    for (const TWeakObjectPtr<UHierarchicalInstancedStaticMeshComponent>& Group : SceneDetailGroups)
    {
        const UHierarchicalInstancedStaticMeshComponent* Live = Group.Get();
        // A group whose component is gone is left out of the material list and of the totals
        // below.
        if (Live == nullptr)
        {
            continue;
        }
        const std::string Material = GetSlotZeroPath(Live);
        const std::int32_t Instances = Live->GetInstanceCount();
        FJsonObject Entry;
        Entry.SetStringField("group", Live->GetName());
        Entry.SetStringField("material", Material.empty() ? std::string("missing") : Material);
        Entry.SetNumberField("instances", Instances);
        Assigned.push_back(FJsonValue::MakeObject(std::move(Entry)));
        // A prefix match can take in several groups, so their instances are added up: groups of 40
        // and 25 report 65. The barrier and stripe tests below match one full name each and
        // therefore assign.
        if (KorvathText::StartsWithIgnoreCase(Live->GetName(), "SceneDetail_SteelFixtures_1000"))
        {
            InsetStringers += Instances;
        }
        if (KorvathText::EqualsIgnoreCase(Live->GetName(), "SceneDetail_ExhibitionBarriers_2"))
        {
            TaperedBarriers = Instances;
        }
        if (KorvathText::EqualsIgnoreCase(Live->GetName(), "SceneDetail_WarningStripes_7"))
        {
            StripedFeet = Instances;
        }
    }
    Diagnostics.SetArrayField("assignedMaterials", std::move(Assigned));
    Diagnostics.SetNumberField("insetBridgeStringers", static_cast<double>(InsetStringers));
    Diagnostics.SetNumberField("visualStringerInsetCm", StringerInsetCm);
    // The revision fields are fixed text, not derived from the scene, so they change only when
    // they are edited here.
    Diagnostics.SetStringField("surfaceRevision", "2026-10-26-ground-structure");
    Diagnostics.SetStringField("roadBarrierRevision", "2026-10-27-tapered-orange");
    Diagnostics.SetStringField("columnSurfaceRevision", "2026-10-27-rustic-gray-concrete");

    std::string ColumnMaterial;
    std::int32_t RusticColumns = 0;
    for (const UActorComponent* Component : Dressing)
    {
        const auto* Tower = Cast<UProceduralMeshComponent>(Component);
        // The cast gives null for a component of another type, so the name is read only from
        // procedural meshes.
        if (Tower == nullptr || !KorvathText::StartsWithIgnoreCase(Tower->GetName(), "ArenaTower_"))
        {
            continue;
        }
        const std::string Material = GetSlotZeroPath(Tower);
        if (!Material.empty())
        {
            // The last tower with a material names the column material for the whole report; a
            // tower without one doesn't erase it.
            ColumnMaterial = Material;
        }
        // Either tower material counts, so the number doesn't depend on which of the two is in
        // use. Unlike the name tests, this comparison is case-sensitive and needs the full path.
        if (Material == DetailTowerMaterial || Material == BasicTowerMaterial)
        {
            ++RusticColumns;
        }
    }
    Diagnostics.SetStringField("columnMaterial", ColumnMaterial);
    Diagnostics.SetNumberField("rusticConcreteColumns", RusticColumns);
    Diagnostics.SetNumberField("taperedRoadBarriers", static_cast<double>(TaperedBarriers));
    Diagnostics.SetNumberField("stripedRoadBarrierFeet", static_cast<double>(StripedFeet));
    // Needs at least one barrier and as many striped feet as barriers: 12 and 12 give true, while
    // 12 and 11, or 0 and 0, give false.
    Diagnostics.SetBoolField("roadBarrierProfileVisible", TaperedBarriers > 0 && TaperedBarriers == StripedFeet);
    // The sum covers all three group lists, not just the one walked above. A single colliding
    // group in any of them makes the last field false.
    const std::int32_t CollisionFailures = CountColliding(SceneDetailGroups) + CountColliding(SceneDetailFullGroups) +
                                           CountColliding(SceneDetailBasicGroups);
    Diagnostics.SetNumberField("visualDetailCollisionFailures", CollisionFailures);
    Diagnostics.SetBoolField("physicalGeometryPreserved", CollisionFailures == 0);
    return Diagnostics;
}
