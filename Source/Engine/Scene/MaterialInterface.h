// What a mesh is drawn with: a material asset or an instance of one, answering the parameter, blend and
// physical-material reads that game code and the renderer make.
#pragma once

#include "Engine/Object/Object.h"
#include "Engine/Scene/ContentManifest.h"

#include <string_view>

class UMaterial;
class UPhysicalMaterial;

class UMaterialInterface : public UObject
{
    DROVANE_CLASS(UMaterialInterface, UObject)

public:
    UMaterialInterface() = default;

    // The asset at the root of an instance chain; nullptr for an instance made from nothing.
    virtual UMaterial* GetMaterial() const { return nullptr; }
    virtual EBlendMode GetBlendMode() const;
    virtual bool IsTwoSided() const;
    virtual UPhysicalMaterial* GetPhysicalMaterial() const;

    // False (and OutValue untouched) when the parameter is not declared by the material or set on the instance.
    virtual bool GetScalarParameterValue(std::string_view Name, float& OutValue) const;
    virtual bool GetVectorParameterValue(std::string_view Name, FLinearColor& OutValue) const;

    // The record of the root asset, or nullptr.
    const FMaterialRecord* GetRecord() const;
    // Whether the shaders for this material are ready to draw (always, for the built-in surface shader).
    bool IsRenderResourceReady() const { return true; }
};
