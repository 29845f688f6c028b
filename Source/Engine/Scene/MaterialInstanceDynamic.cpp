/*
 * Layers named overrides over a parent material. A read searches this instance's own values first
 * and then asks the parent, which may itself be an instance, so the nearest override in the chain
 * wins and the root asset's record comes last. Each name has at most one entry per list, because
 * the setters overwrite a match before they append.
 */
#include "Engine/Scene/MaterialInstanceDynamic.h"

#include "Engine/Scene/Material.h"

#include <cmath>

UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* Parent, UObject* Outer,
                                                           std::string_view Name)
{
    UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(Outer, Name);
    Instance->Parent = Parent;
    return Instance;
}

UMaterial* UMaterialInstanceDynamic::GetMaterial() const
{
    // Recurses through parent instances until a material asset returns itself, or gives null where
    // the chain ends without one.
    return Parent != nullptr ? Parent->GetMaterial() : nullptr;
}

std::string UMaterialInstanceDynamic::GetBaseMaterialName() const
{
    const UMaterial* Root = GetMaterial();
    if (Root == nullptr)
    {
        return {};
    }
    const std::string& Path = Root->GetMaterialRecord().Path;
    const std::size_t Slash = Path.find_last_of('/');
    // Takes the part after the last slash and cuts it at the first dot: "/Game/Materials/M_X.M_X"
    // becomes "M_X.M_X", then "M_X". With no slash or no dot, that cut is skipped.
    std::string Name = Path.substr(Slash == std::string::npos ? 0 : Slash + 1);
    return Name.substr(0, Name.find('.'));
}

void UMaterialInstanceDynamic::SetScalarParameterValue(std::string_view Name, float Value)
{
    if (!std::isfinite(Value))
    {
        return;
    }
    for (auto& [ParameterName, Stored] : ScalarValues)
    {
        if (ParameterName == Name)
        {
            Stored = Value;
            return;
        }
    }
    ScalarValues.emplace_back(std::string(Name), Value);
}

void UMaterialInstanceDynamic::SetVectorParameterValue(std::string_view Name, const FLinearColor& Value)
{
    // One non-finite channel refuses the whole colour, so a stored override is never partly
    // updated.
    if (!std::isfinite(Value.R) || !std::isfinite(Value.G) || !std::isfinite(Value.B) || !std::isfinite(Value.A))
    {
        return;
    }
    for (auto& [ParameterName, Stored] : VectorValues)
    {
        if (ParameterName == Name)
        {
            Stored = Value;
            return;
        }
    }
    VectorValues.emplace_back(std::string(Name), Value);
}

bool UMaterialInstanceDynamic::GetScalarParameterValue(std::string_view Name, float& OutValue) const
{
    for (const auto& [ParameterName, Stored] : ScalarValues)
    {
        if (ParameterName == Name)
        {
            OutValue = Stored;
            return true;
        }
    }
    // OutValue is left untouched if no parent in the chain has the parameter either.
    return Parent != nullptr && Parent->GetScalarParameterValue(Name, OutValue);
}

bool UMaterialInstanceDynamic::GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const
{
    for (const auto& [ParameterName, Stored] : VectorValues)
    {
        if (ParameterName == Name)
        {
            OutValue = Stored;
            return true;
        }
    }
    return Parent != nullptr && Parent->GetVectorParameterValue(Name, OutValue);
}

void UMaterialInstanceDynamic::ClearParameterValues()
{
    // With the overrides gone, reads show the parent's current values again.
    ScalarValues.clear();
    VectorValues.clear();
}
