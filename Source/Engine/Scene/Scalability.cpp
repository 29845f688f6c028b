/*
 * Turns quality levels into console variables and reads them back. Setting clamps the levels,
 * writes them to the "sg." variables and then looks up renderer values in per-level tables;
 * getting reads only the "sg." variables. Both first make sure that the variables are registered.
 * One table of names and member pointers drives the loops, so the struct and the console stay in
 * step.
 */
#include "Engine/Scene/Scalability.h"

#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <algorithm>
#include <cmath>

namespace
{
// Ties a console name to the struct member that holds the same level, so a loop can reach both.
struct FGroupVariable
{
    const char* Name;
    std::int32_t FScalabilityQualityLevels::*Field;
};

// A group added here is registered, clamped, written, read and compared without further code. The
// table must not be empty, since GetSingleQualityLevel reads its first entry.
constexpr FGroupVariable Groups[] = {
    {"sg.ViewDistanceQuality", &FScalabilityQualityLevels::ViewDistanceQuality},
    {"sg.AntiAliasingQuality", &FScalabilityQualityLevels::AntiAliasingQuality},
    {"sg.ShadowQuality", &FScalabilityQualityLevels::ShadowQuality},
    {"sg.GlobalIlluminationQuality", &FScalabilityQualityLevels::GlobalIlluminationQuality},
    {"sg.ReflectionQuality", &FScalabilityQualityLevels::ReflectionQuality},
    {"sg.PostProcessQuality", &FScalabilityQualityLevels::PostProcessQuality},
    {"sg.TextureQuality", &FScalabilityQualityLevels::TextureQuality},
    {"sg.EffectsQuality", &FScalabilityQualityLevels::EffectsQuality},
    {"sg.FoliageQuality", &FScalabilityQualityLevels::FoliageQuality},
    {"sg.ShadingQuality", &FScalabilityQualityLevels::ShadingQuality},
};
// Kept out of the table because it is a float percentage, not an int level.
constexpr const char* ResolutionVariable = "sg.ResolutionQuality";

// Runs at the start of each set and get. Repeating it is harmless to the renderer variables, whose
// existing values are left alone.
void RegisterGroups()
{
    RegisterRenderConsoleVariables();
    FConsoleVariables& Registry = FConsoleVariables::Get();
    Registry.RegisterFloat(ResolutionVariable, 100.0f, "Render resolution quality, percent [10, 100].");
    for (const FGroupVariable& Group : Groups)
    {
        Registry.RegisterInt(Group.Name, 3, "Quality level of the group, 0 low .. 4 cinematic.");
    }
}

// A name that is not registered is skipped silently, so registration must come first.
void SetVariable(const char* Name, std::int32_t Value)
{
    if (FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name))
    {
        Variable->SetInt(Value);
    }
}

void SetVariable(const char* Name, float Value)
{
    if (FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name))
    {
        Variable->SetFloat(Value);
    }
}

// The renderer variables each group's level stands for.
void ApplyGroupPresets(const FScalabilityQualityLevels& Levels)
{
    // Each table has one entry per level, 0 to 4, and is indexed unchecked, so Levels must already
    // be clamped. ShadowQuality 1, for example, gives 1024 texels and 4 local lights.
    static constexpr std::int32_t ShadowResolution[] = {512, 1024, 2048, 2048, 4096};
    static constexpr std::int32_t FogPixelSize[] = {16, 16, 8, 8, 4};
    static constexpr std::int32_t FogSlices[] = {64, 64, 128, 128, 160};
    static constexpr std::int32_t LocalLights[] = {2, 4, 8, 8, 16};
    static constexpr std::int32_t AntiAliasing[] = {0, 2, 4, 4, 4};
    SetVariable("r.Shadow.MaxResolution", ShadowResolution[Levels.ShadowQuality]);
    SetVariable("r.MaxLocalLights", LocalLights[Levels.ShadowQuality]);
    // Fog is off at levels 0 and 1, though its grid sizes are still written.
    SetVariable("r.VolumetricFog", Levels.EffectsQuality >= 2 ? 1 : 0);
    SetVariable("r.VolumetricFog.GridPixelSize", FogPixelSize[Levels.EffectsQuality]);
    SetVariable("r.VolumetricFog.GridSizeZ", FogSlices[Levels.EffectsQuality]);
    SetVariable("r.AntiAliasingMethod", AntiAliasing[Levels.AntiAliasingQuality]);
    SetVariable("r.ScreenPercentage", Levels.ResolutionQuality);
}
} // namespace

void FScalabilityQualityLevels::SetFromSingleQualityLevel(std::int32_t Level)
{
    const std::int32_t Clamped = std::clamp(Level, 0, FScalability::MaxLevel);
    for (const FGroupVariable& Group : Groups)
    {
        this->*Group.Field = Clamped;
    }
}

std::int32_t FScalabilityQualityLevels::GetSingleQualityLevel() const
{
    // The first group is the reference; one group that differs from it is enough for -1.
    const std::int32_t First = this->*Groups[0].Field;
    for (const FGroupVariable& Group : Groups)
    {
        if (this->*Group.Field != First)
        {
            return -1;
        }
    }
    return First;
}

void FScalability::SetQualityLevels(const FScalabilityQualityLevels& Levels)
{
    RegisterGroups();
    FScalabilityQualityLevels Clamped = Levels;
    // The finite test comes first because clamping a NaN would return the NaN; NaN and infinities
    // become 100.
    Clamped.ResolutionQuality =
        std::isfinite(Levels.ResolutionQuality) ? std::clamp(Levels.ResolutionQuality, 10.0f, 100.0f) : 100.0f;
    for (const FGroupVariable& Group : Groups)
    {
        // The clamped level is kept as well as written, because the presets index their tables
        // with it.
        Clamped.*Group.Field = std::clamp(Levels.*Group.Field, 0, MaxLevel);
        SetVariable(Group.Name, Clamped.*Group.Field);
    }
    SetVariable(ResolutionVariable, Clamped.ResolutionQuality);
    ApplyGroupPresets(Clamped);
}

FScalabilityQualityLevels FScalability::GetQualityLevels()
{
    RegisterGroups();
    FScalabilityQualityLevels Levels;
    const FConsoleVariables& Registry = FConsoleVariables::Get();
    // Find is dereferenced unchecked here and below because RegisterGroups has just registered
    // these names.
    Levels.ResolutionQuality = Registry.Find(ResolutionVariable)->GetFloat();
    for (const FGroupVariable& Group : Groups)
    {
        // A level set directly on the console may be out of range: 9 is read back as 4.
        Levels.*Group.Field = std::clamp(Registry.Find(Group.Name)->GetInt(), 0, MaxLevel);
    }
    return Levels;
}
