// The stand-in content the game loads by asset path: the material records read from Content/Materials.json. A
// path is matched with or without its ".Name" object suffix and ignoring ASCII case.
#pragma once

#include "Engine/Core/Color.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How a material's surface combines with what lies behind it.
enum class EBlendMode : std::uint8_t
{
    Opaque,
    Masked,
    Translucent,
    Additive,
};

// How the renderer draws a material: as a lit surface, or as a medium filling the box of its mesh that scatters the
// light it is handed through its parameters (and gives none of its own).
enum class EMaterialShadingModel : std::uint8_t
{
    Surface,
    Volume,
};

// One material asset as the manifest declares it.
struct FMaterialRecord
{
    std::string Path; // full object path, "/Game/Materials/M_X.M_X"
    EBlendMode BlendMode = EBlendMode::Opaque;
    bool bTwoSided = false;
    EMaterialShadingModel ShadingModel = EMaterialShadingModel::Surface;
    FLinearColor BaseColor{0.5f, 0.5f, 0.5f, 1.0f};     // linear; alpha is the opacity of a translucent material
    float Roughness = 0.5f;                             // [0, 1]
    FLinearColor EmissiveColor{0.0f, 0.0f, 0.0f, 1.0f}; // linear, scaled by the emissive parameter
    // The scalar parameter that scales EmissiveColor (the glow), or empty for a material that does not glow.
    std::string EmissiveParameter;
    // Per-instance custom data float 0 multiplies the glow (lamp instances carry their power there).
    bool bGlowFromCustomData = false;
    double PhysicalFriction = 0.7; // friction coefficient of the material's physical material, [0, 3]
    std::vector<std::pair<std::string, float>> ScalarParameters;        // declared names with defaults
    std::vector<std::pair<std::string, FLinearColor>> VectorParameters; // declared names with defaults
};

class FContentManifest
{
public:
    // The manifest of the project's Content/ folder, read on first use; an unreadable file gives an empty one.
    static const FContentManifest& Get();

    // Reads a manifest text; false (and the manifest unchanged) when it is not valid JSON of the manifest's shape.
    [[nodiscard]] bool Parse(std::string_view Text);
    [[nodiscard]] bool LoadFile(const std::string& FilePath);

    // Nullptr when no material has that path.
    const FMaterialRecord* FindMaterial(std::string_view Path) const;
    std::size_t GetMaterialCount() const { return Materials.size(); }

    // "/game/materials/m_x" for "/Game/Materials/M_X.M_X": the key paths are compared by.
    static std::string NormalizeAssetPath(std::string_view Path);

private:
    std::map<std::string, FMaterialRecord> Materials; // by normalised path
};
