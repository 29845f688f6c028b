// A sphere of fog (radius 500 cm times the component's uniform world scale) with radial and height extinction,
// drawn through the height fog's volumetric pass.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Framework/SceneComponent.h"

class ULocalFogVolumeComponent : public USceneComponent
{
    DROVANE_CLASS(ULocalFogVolumeComponent, USceneComponent)

public:
    ULocalFogVolumeComponent() = default;

    static constexpr double UnitRadius = 500.0; // cm at scale 1

    // Extinctions per 1000 cm, >= 0; the falloff per 1000 cm of height, >= 0; phase G in [-0.99, 0.99]. A
    // non-finite value is refused.
    void SetRadialFogExtinction(float Value);
    float GetRadialFogExtinction() const { return RadialFogExtinction; }
    void SetHeightFogExtinction(float Value);
    float GetHeightFogExtinction() const { return HeightFogExtinction; }
    void SetHeightFogFalloff(float Value);
    float GetHeightFogFalloff() const { return HeightFogFalloff; }
    void SetHeightFogOffset(float Value); // cm
    float GetHeightFogOffset() const { return HeightFogOffset; }
    void SetFogPhaseG(float Value);
    float GetFogPhaseG() const { return FogPhaseG; }
    void SetFogAlbedo(const FLinearColor& Value) { FogAlbedo = Value; } // linear
    const FLinearColor& GetFogAlbedo() const { return FogAlbedo; }
    void SetFogEmissive(const FLinearColor& Value) { FogEmissive = Value; } // linear
    const FLinearColor& GetFogEmissive() const { return FogEmissive; }
    void SetFogSortPriority(std::int32_t Value) { FogSortPriority = Value; }
    std::int32_t GetFogSortPriority() const { return FogSortPriority; }

    // cm: 500 times the largest world-scale component.
    double GetWorldRadius() const;

private:
    float RadialFogExtinction = 1.0f;
    float HeightFogExtinction = 1.0f;
    float HeightFogFalloff = 1000.0f;
    float HeightFogOffset = 0.0f;
    float FogPhaseG = 0.2f;
    FLinearColor FogAlbedo = FLinearColor::White;
    FLinearColor FogEmissive = FLinearColor::Black;
    std::int32_t FogSortPriority = 0;
};
