/*
 * Default answers for material kinds that don't supply their own: each finds the root asset
 * through the virtual GetMaterial and forwards the question to it. UMaterial overrides the virtual
 * reads used here, so a forwarded call ends there and doesn't loop back.
 */
#include "Engine/Scene/MaterialInterface.h"

#include "Engine/Scene/Material.h"

EBlendMode UMaterialInterface::GetBlendMode() const
{
    const UMaterial* Root = GetMaterial();
    // A chain without a root asset counts as opaque, and likewise as one-sided below.
    return Root != nullptr ? Root->GetBlendMode() : EBlendMode::Opaque;
}

bool UMaterialInterface::IsTwoSided() const
{
    const UMaterial* Root = GetMaterial();
    return Root != nullptr && Root->IsTwoSided();
}

UPhysicalMaterial* UMaterialInterface::GetPhysicalMaterial() const
{
    const UMaterial* Root = GetMaterial();
    return Root != nullptr ? Root->GetPhysicalMaterial() : nullptr;
}

bool UMaterialInterface::GetScalarParameterValue(std::string_view Name, float& OutValue) const
{
    const UMaterial* Root = GetMaterial();
    return Root != nullptr && Root->GetScalarParameterValue(Name, OutValue);
}

bool UMaterialInterface::GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const
{
    const UMaterial* Root = GetMaterial();
    return Root != nullptr && Root->GetVectorParameterValue(Name, OutValue);
}

const FMaterialRecord* UMaterialInterface::GetRecord() const
{
    const UMaterial* Root = GetMaterial();
    // Points into the root material itself, so it is valid only as long as that object lives.
    return Root != nullptr ? &Root->GetMaterialRecord() : nullptr;
}
