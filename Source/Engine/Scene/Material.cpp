/*
 * Turns manifest records into shared material objects and answers parameter reads from the record
 * each material copied at load. Parameter names must match exactly, including case.
 */
#include "Engine/Scene/Material.h"

#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Physics/PhysicalMaterial.h"

#include <map>
#include <string>

UMaterial* UMaterial::Load(std::string_view Path)
{
    // Looked up before the cache is touched, so an unknown path adds no entry.
    const FMaterialRecord* Record = FContentManifest::Get().FindMaterial(Path);
    if (Record == nullptr)
    {
        return nullptr;
    }
    // By normalised path. Weak: the assets live until the program ends and destroys every object, and a later load
    // makes them anew.
    static std::map<std::string, TWeakObjectPtr<UMaterial>> Loaded;
    // A map reference stays valid when other entries are inserted, so Slot can still be filled
    // after the object is created. If creation fails it stays empty and the next load tries again.
    TWeakObjectPtr<UMaterial>& Slot = Loaded[FContentManifest::NormalizeAssetPath(Path)];
    if (UMaterial* Held = Slot.Get())
    {
        return Held;
    }
    UMaterial* Material = NewObject<UMaterial>(nullptr, Record->Path);
    if (Material == nullptr)
    {
        return nullptr;
    }
    Material->Record = *Record;
    // Created inside the material, which gives each material its own friction value.
    Material->PhysicalMaterial = NewObject<UPhysicalMaterial>(Material, "PhysicalMaterial");
    Material->PhysicalMaterial->Friction = Record->PhysicalFriction;
    Slot = Material;
    return Material;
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
