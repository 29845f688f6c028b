// The procedural mesh the thruster gas is drawn in when its pipeline states are to be prepared ahead of the first
// jet: every collected state is asked for at high priority, and the collector counts its calls for the reports.
#pragma once

#include "Engine/Scene/ProceduralMeshComponent.h"

#include <cstdint>

class UKorvathPrecachedProceduralMeshComponent : public UProceduralMeshComponent
{
    DROVANE_CLASS(UKorvathPrecachedProceduralMeshComponent, UProceduralMeshComponent)

public:
    UKorvathPrecachedProceduralMeshComponent() = default;

    // One high-priority entry per material slot through the local vertex factory; reverse culling is added when the
    // component's transform mirrors it.
    void CollectPSOPrecacheData(const FPSOPrecacheParams& BasePrecachePSOParams,
                                std::vector<FPSOPrecacheEntry>& OutEntries) override;

    std::int32_t CollectorCalls = 0; // calls of the collector so far
};
