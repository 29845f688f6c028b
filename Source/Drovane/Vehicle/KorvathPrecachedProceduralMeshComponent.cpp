/*
 * Appends one pipeline precache request per material slot, adapting the caller's parameters to a
 * mirrored component.
 */
#include "Drovane/Vehicle/KorvathPrecachedProceduralMeshComponent.h"

#include "Engine/Scene/MaterialSlots.h"

#include <algorithm>

void UKorvathPrecachedProceduralMeshComponent::CollectPSOPrecacheData(const FPSOPrecacheParams& BasePrecachePSOParams,
                                                                      std::vector<FPSOPrecacheEntry>& OutEntries)
{
    ++CollectorCalls;
    FPSOPrecacheParams Params = BasePrecachePSOParams;
    // A negative determinant means the transform mirrors the mesh and flips its triangle winding,
    // as a scale of (-1, 1, 1) does. Otherwise the caller's culling flag stands.
    if (GetComponentTransform().GetDeterminant() < 0.0)
    {
        Params.bReverseCulling = true;
    }
    // A component reporting no materials still gets an entry for slot 0.
    const std::int32_t Slots = std::max(FMaterialSlots::GetNumMaterials(this), 1);
    for (std::int32_t Slot = 0; Slot < Slots; ++Slot)
    {
        FPSOPrecacheEntry Entry;
        Entry.Material = FMaterialSlots::GetMaterial(this, Slot);
        Entry.VertexFactories = {LocalVertexFactoryName};
        Entry.Params = Params;
        Entry.Priority = EPSOPrecachePriority::High;
        OutEntries.push_back(std::move(Entry));
    }
}
