// The volume shading model's side of a material: which materials are drawn as a lit medium inside their mesh's box,
// whether the renderer can draw them, and the parameters such a material instance hands the volume pass.
#pragma once

#include "Engine/Core/Color.h"

#include <array>
#include <cstdint>
#include <string>

class UMaterialInterface;

// What one vapour volume is drawn with, read from its material instance (the manifest's defaults where the
// instance sets nothing). Positions and planes are world centimetres, colours linear.
struct FVolumeMaterialParameters
{
    static constexpr int DirectionalSlots = 2;
    static constexpr int LocalSlots = 8;
    static constexpr std::int32_t MaxRaySamples = 64;

    FLinearColor Albedo{0.9f, 0.92f, 0.95f, 1.0f}; // share of the arriving light the medium scatters, per channel
    bool bCloudShape = false;                      // a puff filling the box, else a jet leaving its bottom face
    float Density = 1.0f;                          // [0, 100]: scale of the medium's extinction
    float VaporSeconds = 0.0f;                     // s: animates the noise
    float Turbulence = 0.5f;                       // [0, 1]: how much the noise breaks up the shape
    std::int32_t RaySamples = 16;                  // [1, MaxRaySamples]: samples along the view ray inside the box
    float Seed = 0.0f;                             // per-volume offset of the noise
    bool bClipEnabled = false;
    FLinearColor ClipPlane{0.0f, 0.0f, 1.0f, 0.0f}; // unit normal toward the gas, w = -(normal . point) in cm
    bool bImpactEnd = false;                        // the jet is stopped by a surface: no fade at its far end

    std::array<FLinearColor, DirectionalSlots> DirDirection{}; // unit, toward the light
    std::array<FLinearColor, DirectionalSlots> DirColor{};     // incident colour (lux-like); black: an empty slot
    std::array<FLinearColor, DirectionalSlots> DirShadow{};    // visibility at the near, middle and far sample
    std::array<FLinearColor, LocalSlots> LocalPosition{};      // cm, w = attenuation radius in cm
    std::array<FLinearColor, LocalSlots> LocalDirection{};     // unit forward, w = cosine of the outer cone (-1: point)
    std::array<FLinearColor, LocalSlots> LocalColor{};         // incident colour (candela-like); black: an empty slot
    std::array<FLinearColor, LocalSlots> LocalShadow{}; // visibility near, middle, far; w = cosine of the inner cone
    FLinearColor AmbientIrradiance{0.0f, 0.0f, 0.0f, 0.0f}; // sky light reaching the volume (lux-like)
};

// The material parameter names of the light slots ("DirDirection0", "LocalColor7", ...), indexed by slot: the names
// the game writes and the pass reads, built once for the process.
struct FVolumeMaterialParameterNames
{
    template <int Slots> using FNames = std::array<std::string, Slots>;

    FNames<FVolumeMaterialParameters::DirectionalSlots> DirDirection;
    FNames<FVolumeMaterialParameters::DirectionalSlots> DirColor;
    FNames<FVolumeMaterialParameters::DirectionalSlots> DirShadow;
    FNames<FVolumeMaterialParameters::LocalSlots> LocalPosition;
    FNames<FVolumeMaterialParameters::LocalSlots> LocalDirection;
    FNames<FVolumeMaterialParameters::LocalSlots> LocalColor;
    FNames<FVolumeMaterialParameters::LocalSlots> LocalShadow;

    // Any thread.
    static const FVolumeMaterialParameterNames& Get();
};

class FVolumeMaterial
{
public:
    // Whether Material (or the asset at the root of its instance chain) is declared with the volume shading model.
    static bool IsVolume(const UMaterialInterface* Material);

    // The answer the game gives as its volume shader's readiness: Material is a volume material and the renderer
    // can draw that model in this run (under the null renderer it would, had it a GPU; with a GPU, its programs
    // were built).
    static bool IsShaderReady(const UMaterialInterface* Material);

    // The material's volume parameters, each clamped to its range; a value outside what the shader can use takes
    // the field's default.
    static FVolumeMaterialParameters ReadParameters(const UMaterialInterface& Material);
};
