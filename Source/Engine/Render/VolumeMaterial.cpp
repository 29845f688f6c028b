/*
 * Decides whether a material is drawn as a volume and turns its loosely typed parameters into
 * values the volume pass can use directly. ReadParameters takes the albedo from the material's
 * record and the rest from named scalars and vectors, going through small helpers that first
 * replace missing or non-finite values and then clamp or normalize. The names of the numbered
 * light slots come from a table built once, so reading a material does not assemble strings each
 * time.
 */
#include "Engine/Render/VolumeMaterial.h"

#include "Engine/Render/RenderModule.h"
#include "Engine/Scene/MaterialInterface.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
// Beyond this a light's colour would overflow the shader's single-precision sums.
constexpr float MaxColorChannel = 1.0e6f;

// A parameter set to NaN or infinity reads as if it were not set. The callers depend on this:
// std::clamp lets NaN through, and casting NaN to an integer is undefined.
float ReadScalar(const UMaterialInterface& Material, const char* Name, float Default)
{
    float Value = Default;
    return Material.GetScalarParameterValue(Name, Value) && std::isfinite(Value) ? Value : Default;
}

// One non-finite channel discards the whole vector, W included, so a position never mixes set and
// default parts.
FLinearColor ReadVector(const UMaterialInterface& Material, std::string_view Name, const FLinearColor& Default)
{
    FLinearColor Value = Default;
    if (!Material.GetVectorParameterValue(Name, Value) || !std::isfinite(Value.R) || !std::isfinite(Value.G) ||
        !std::isfinite(Value.B) || !std::isfinite(Value.A))
    {
        return Default;
    }
    return Value;
}

// Negative channels become 0. Alpha passes through unclamped.
FLinearColor ClampColor(const FLinearColor& Color)
{
    return FLinearColor(std::clamp(Color.R, 0.0f, MaxColorChannel), std::clamp(Color.G, 0.0f, MaxColorChannel),
                        std::clamp(Color.B, 0.0f, MaxColorChannel), Color.A);
}

// The xyz part made unit length with W kept; Default when it has no direction.
FLinearColor UnitDirection(const FLinearColor& Vector, const FLinearColor& Default)
{
    // Summed in double, since the square of a float above about 1.8e19 would overflow single
    // precision.
    const double Length =
        std::sqrt(static_cast<double>(Vector.R) * Vector.R + static_cast<double>(Vector.G) * Vector.G +
                  static_cast<double>(Vector.B) * Vector.B);
    if (!(Length > 1e-6) || !std::isfinite(Length))
    {
        // Default's W replaces the vector's own here, so a local light without a direction also
        // gets the default cone.
        return Default;
    }
    return FLinearColor(static_cast<float>(Vector.R / Length), static_cast<float>(Vector.G / Length),
                        static_cast<float>(Vector.B / Length), Vector.A);
}

// W is left alone because in the local slots it holds a cone cosine, which ReadParameters limits
// itself.
FLinearColor ClampVisibility(const FLinearColor& Visibility)
{
    return FLinearColor(std::clamp(Visibility.R, 0.0f, 1.0f), std::clamp(Visibility.G, 0.0f, 1.0f),
                        std::clamp(Visibility.B, 0.0f, 1.0f), Visibility.A);
}
} // namespace

const FVolumeMaterialParameterNames& FVolumeMaterialParameterNames::Get()
{
    // Initialization of a local static runs once even when several threads arrive together, and
    // the table is const afterwards.
    static const FVolumeMaterialParameterNames Names = []
    {
        FVolumeMaterialParameterNames Made;
        for (int Slot = 0; Slot < FVolumeMaterialParameters::DirectionalSlots; ++Slot)
        {
            const std::string Index = std::to_string(Slot);
            Made.DirDirection[Slot] = "DirDirection" + Index;
            Made.DirColor[Slot] = "DirColor" + Index;
            Made.DirShadow[Slot] = "DirShadow" + Index;
        }
        for (int Slot = 0; Slot < FVolumeMaterialParameters::LocalSlots; ++Slot)
        {
            const std::string Index = std::to_string(Slot);
            Made.LocalPosition[Slot] = "LocalPosition" + Index;
            Made.LocalDirection[Slot] = "LocalDirection" + Index;
            Made.LocalColor[Slot] = "LocalColor" + Index;
            Made.LocalShadow[Slot] = "LocalShadow" + Index;
        }
        return Made;
    }();
    return Names;
}

bool FVolumeMaterial::IsVolume(const UMaterialInterface* Material)
{
    const FMaterialRecord* Record = Material != nullptr ? Material->GetRecord() : nullptr;
    return Record != nullptr && Record->ShadingModel == EMaterialShadingModel::Volume;
}

bool FVolumeMaterial::IsShaderReady(const UMaterialInterface* Material)
{
    if (!IsVolume(Material))
    {
        return false;
    }
    // The volume program is built with the renderer's others, so a renderer without an error can draw it.
    return FRenderModule::IsNullRenderer() || FRenderModule::Get().GetError().empty();
}

FVolumeMaterialParameters FVolumeMaterial::ReadParameters(const UMaterialInterface& Material)
{
    FVolumeMaterialParameters Parameters;
    if (const FMaterialRecord* Record = Material.GetRecord())
    {
        Parameters.Albedo = ClampColor(Record->BaseColor);
        // ClampColor's limit suits lights; an albedo above 1 would scatter more light than
        // arrives.
        Parameters.Albedo.R = std::min(Parameters.Albedo.R, 1.0f);
        Parameters.Albedo.G = std::min(Parameters.Albedo.G, 1.0f);
        Parameters.Albedo.B = std::min(Parameters.Albedo.B, 1.0f);
    }
    // Switches are stored as scalars, so 0.5 and up counts as on.
    Parameters.bCloudShape = ReadScalar(Material, "CloudShape", 0.0f) >= 0.5f;
    Parameters.Density = std::clamp(ReadScalar(Material, "Density", Parameters.Density), 0.0f, 100.0f);
    Parameters.VaporSeconds = ReadScalar(Material, "VaporSeconds", 0.0f);
    Parameters.Turbulence = std::clamp(ReadScalar(Material, "Turbulence", Parameters.Turbulence), 0.0f, 1.0f);
    const float Samples = ReadScalar(Material, "RaySamples", static_cast<float>(Parameters.RaySamples));
    // Clamped while still a float, so a huge value cannot overflow the integer cast: 16.6 gives 17
    // and 1e9 gives MaxRaySamples.
    Parameters.RaySamples = static_cast<std::int32_t>(
        std::clamp(std::round(Samples), 1.0f, static_cast<float>(FVolumeMaterialParameters::MaxRaySamples)));
    Parameters.Seed = ReadScalar(Material, "Seed", 0.0f);
    Parameters.bImpactEnd = ReadScalar(Material, "ImpactEnd", 0.0f) >= 0.5f;
    const FLinearColor Plane = ReadVector(Material, "ClipPlane", Parameters.ClipPlane);
    const double NormalLength =
        std::sqrt(static_cast<double>(Plane.R) * Plane.R + static_cast<double>(Plane.G) * Plane.G +
                  static_cast<double>(Plane.B) * Plane.B);
    // A plane without a normal cuts nothing.
    Parameters.bClipEnabled = ReadScalar(Material, "ClipEnabled", 0.0f) >= 0.5f && NormalLength > 1e-6;
    if (Parameters.bClipEnabled)
    {
        // The offset is divided along with the normal, which keeps the plane where it was: (0, 0,
        // 2, -100) becomes (0, 0, 1, -50), still z = 50.
        Parameters.ClipPlane =
            FLinearColor(static_cast<float>(Plane.R / NormalLength), static_cast<float>(Plane.G / NormalLength),
                         static_cast<float>(Plane.B / NormalLength), static_cast<float>(Plane.A / NormalLength));
    }

    const FLinearColor Up(0.0f, 0.0f, 1.0f, 0.0f);
    // A slot whose shadow is not set counts as fully lit at all three samples.
    const FLinearColor Visible(1.0f, 1.0f, 1.0f, 0.0f);
    const FVolumeMaterialParameterNames& Names = FVolumeMaterialParameterNames::Get();
    for (int Slot = 0; Slot < FVolumeMaterialParameters::DirectionalSlots; ++Slot)
    {
        // Up is passed twice: once for a parameter that is missing, once for a vector too short to
        // have a direction.
        Parameters.DirDirection[Slot] = UnitDirection(ReadVector(Material, Names.DirDirection[Slot], Up), Up);
        // Black by default, which the volume pass takes as an empty slot.
        Parameters.DirColor[Slot] = ClampColor(ReadVector(Material, Names.DirColor[Slot], FLinearColor::Black));
        Parameters.DirShadow[Slot] = ClampVisibility(ReadVector(Material, Names.DirShadow[Slot], Visible));
    }
    for (int Slot = 0; Slot < FVolumeMaterialParameters::LocalSlots; ++Slot)
    {
        FLinearColor Position = ReadVector(Material, Names.LocalPosition[Slot], FLinearColor::Transparent);
        // A negative radius becomes 0, and the volume pass skips local lights with no radius.
        Position.A = std::max(Position.A, 0.0f);
        Parameters.LocalPosition[Slot] = Position;
        // The default W of -1 makes an unset light shine in all directions.
        FLinearColor Direction =
            UnitDirection(ReadVector(Material, Names.LocalDirection[Slot], FLinearColor(1.0f, 0.0f, 0.0f, -1.0f)),
                          FLinearColor(1.0f, 0.0f, 0.0f, -1.0f));
        // Must come before the inner cone is clamped below: std::clamp needs its lower bound to be
        // no greater than its upper one, here 1. With an outer cosine of 0.7, an inner one of 0.5
        // is raised to 0.7.
        Direction.A = std::clamp(Direction.A, -1.0f, 1.0f);
        Parameters.LocalDirection[Slot] = Direction;
        Parameters.LocalColor[Slot] = ClampColor(ReadVector(Material, Names.LocalColor[Slot], FLinearColor::Black));
        FLinearColor Shadow = ClampVisibility(ReadVector(Material, Names.LocalShadow[Slot], Visible));
        // The inner cone lies inside the outer one.
        Shadow.A = std::clamp(Shadow.A, Direction.A, 1.0f);
        Parameters.LocalShadow[Slot] = Shadow;
    }
    Parameters.AmbientIrradiance = ClampColor(ReadVector(Material, "AmbientIrradiance", FLinearColor::Transparent));
    return Parameters;
}
