// Instanced static meshes that a renderer groups into a hierarchy for culling; collision and data are those of
// the instanced component.
#pragma once

#include "Engine/Scene/InstancedStaticMeshComponent.h"

class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent
{
    DROVANE_CLASS(UHierarchicalInstancedStaticMeshComponent, UInstancedStaticMeshComponent)

public:
    UHierarchicalInstancedStaticMeshComponent() = default;
};
