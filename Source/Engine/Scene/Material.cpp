#include "Engine/Scene/Material.h"

#include "Engine/Physics/PhysicalMaterial.h"

#include <map>
#include <string>

UMaterial* UMaterial::Load(std::string_view Path)
{
    const FMaterialRecord* Record = FContentManifest::Get().FindMaterial(Path);
    if (Record == nullptr)
    {
        return nullptr;
    }
    static std::map<std::string, UMaterial*> Loaded; // by normalised path; the assets live for the process
    UMaterial*& Slot = Loaded[FContentManifest::NormalizeAssetPath(Path)];
    if (Slot == nullptr)
    {
        Slot = NewObject<UMaterial>(nullptr, Record->Path);
        Slot->Record = *Record;
        Slot->PhysicalMaterial = NewObject<UPhysicalMaterial>(Slot, "PhysicalMaterial");
        Slot->PhysicalMaterial->Friction = Record->PhysicalFriction;
    }
    return Slot;
}

bool UMaterial::GetScalarParameterValue(std::string_view Name, float& OutValue) const
{
    for (const auto& [ParameterName, Value] : Record.ScalarParameters)
    {
        if (ParameterName == Name)
        {
            OutValue = Value;
            return true;
        }
    }
    return false;
}

bool UMaterial::GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const
{
    for (const auto& [ParameterName, Value] : Record.VectorParameters)
    {
        if (ParameterName == Name)
        {
            OutValue = Value;
            return true;
        }
    }
    return false;
}
