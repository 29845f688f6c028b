// A run-time instance of a material whose scalar and vector parameters code sets by name; reads fall back to the
// parent's declared defaults.
#pragma once

#include "Engine/Scene/MaterialInterface.h"

#include <string>
#include <utility>
#include <vector>

class UMaterialInstanceDynamic : public UMaterialInterface
{
    DROVANE_CLASS(UMaterialInstanceDynamic, UMaterialInterface)

public:
    UMaterialInstanceDynamic() = default;

    // A new instance of Parent (which may be null: the instance then has only what is set on it) inside Outer.
    static UMaterialInstanceDynamic* Create(UMaterialInterface* Parent, UObject* Outer, std::string_view Name = {});

    UMaterialInterface* GetParent() const { return Parent; }
    UMaterial* GetMaterial() const override;
    // The root asset's name ("M_X"), or empty without a parent.
    std::string GetBaseMaterialName() const;

    // A non-finite value is refused. The value is kept whether or not the parent declares the parameter.
    void SetScalarParameterValue(std::string_view Name, float Value);
    void SetVectorParameterValue(std::string_view Name, const FLinearColor& Value);
    bool GetScalarParameterValue(std::string_view Name, float& OutValue) const override;
    bool GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const override;
    void ClearParameterValues();

    const std::vector<std::pair<std::string, float>>& GetScalarOverrides() const { return ScalarValues; }

private:
    UMaterialInterface* Parent = nullptr;
    std::vector<std::pair<std::string, float>> ScalarValues;
    std::vector<std::pair<std::string, FLinearColor>> VectorValues;
};
