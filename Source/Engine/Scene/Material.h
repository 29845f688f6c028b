// A material asset loaded by path from the content manifest. Each path gives one object for the life of the
// process, named by its full object path so GetPathName() returns "/Game/Materials/M_X.M_X".
#pragma once

#include "Engine/Scene/MaterialInterface.h"

class UMaterial : public UMaterialInterface
{
    DROVANE_CLASS(UMaterial, UMaterialInterface)

public:
    UMaterial() = default;

    // The material at Path (with or without the ".Name" suffix, ignoring ASCII case); nullptr when the manifest
    // has no such material. Game thread.
    static UMaterial* Load(std::string_view Path);

    UMaterial* GetMaterial() const override { return const_cast<UMaterial*>(this); }
    EBlendMode GetBlendMode() const override { return Record.BlendMode; }
    bool IsTwoSided() const override { return Record.bTwoSided; }
    UPhysicalMaterial* GetPhysicalMaterial() const override { return PhysicalMaterial; }
    bool GetScalarParameterValue(std::string_view Name, float& OutValue) const override;
    bool GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const override;

    const FMaterialRecord& GetMaterialRecord() const { return Record; }

private:
    FMaterialRecord Record;
    UPhysicalMaterial* PhysicalMaterial = nullptr; // inner object, friction from the record
};
