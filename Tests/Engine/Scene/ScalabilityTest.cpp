/*
 * Checks that quality presets reach the renderer through the console variable registry, and that
 * variables the game only reads have the expected defaults. A preset goes in through the
 * scalability settings and is read back both as quality levels and as named variables. The
 * registry is shared by the whole process, so values written by one case are still there when the
 * next begins.
 */
#include "Engine/Scene/Scalability.h"
#include "Engine/Core/ConsoleVariables.h"
#include "Engine/Scene/RenderConsoleVariables.h"

#include <gtest/gtest.h>

namespace
{
// Gives -1 for a variable that does not exist. The values expected below are zero or more, so a
// missing name fails the comparison.
std::int32_t ReadInt(const char* Name)
{
    const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Name);
    return Variable != nullptr ? Variable->GetInt() : -1;
}
} // namespace

// A quality preset sets every group and the resolution, and writes the renderer variables it stands for through
// the same registry; a value set directly afterwards (as the fog settings do) stays until the next preset.
TEST(Scalability, PresetWritesGroupsAndRendererVariablesThroughTheRegistry)
{
    struct FCase
    {
        std::int32_t Level;
        std::int32_t ExpectedLevel;
        std::int32_t GridPixelSize;
        std::int32_t GridSizeZ;
    };
    // Level 9 is above the range and is held at 4, so it must give the same grid as level 4.
    const FCase Cases[] = {{3, 3, 8, 128}, {4, 4, 4, 160}, {9, 4, 4, 160}, {0, 0, 16, 64}};
    for (const FCase& Case : Cases)
    {
        FScalabilityQualityLevels Levels = FScalability::GetQualityLevels();
        Levels.SetFromSingleQualityLevel(Case.Level);
        // Set after the preset level, which covers the resolution as well and would otherwise
        // overwrite it.
        Levels.ResolutionQuality = 100.0f;
        FScalability::SetQualityLevels(Levels);

        const FScalabilityQualityLevels Read = FScalability::GetQualityLevels();
        EXPECT_EQ(Read.GetSingleQualityLevel(), Case.ExpectedLevel) << Case.Level;
        EXPECT_EQ(Read.ShadowQuality, Case.ExpectedLevel) << Case.Level;
        EXPECT_EQ(Read.ResolutionQuality, 100.0f) << Case.Level;
        EXPECT_EQ(ReadInt("sg.ShadowQuality"), Case.ExpectedLevel) << Case.Level;
        EXPECT_EQ(ReadInt("r.VolumetricFog.GridPixelSize"), Case.GridPixelSize) << Case.Level;
        EXPECT_EQ(ReadInt("r.VolumetricFog.GridSizeZ"), Case.GridSizeZ) << Case.Level;

        FConsoleVariable* PixelSize = FConsoleVariables::Get().Find("r.VolumetricFog.GridPixelSize");
        ASSERT_NE(PixelSize, nullptr);
        // Leaves 6 behind for the next case to replace. Going from level 4 to 9 the effective
        // level stays 4, so the preset has to write its variables even when no level changes.
        ASSERT_TRUE(PixelSize->Set("6"));
        EXPECT_EQ(ReadInt("r.VolumetricFog.GridPixelSize"), 6) << Case.Level;
    }
    FScalabilityQualityLevels Mixed;
    // One group now differs from the rest, so no single level describes them and the answer is -1.
    Mixed.ShadowQuality = 1;
    EXPECT_EQ(Mixed.GetSingleQualityLevel(), -1);
}

// The renderer variables the game reads without ever setting start from their defaults.
TEST(Scalability, ReadOnlyRendererVariablesHaveTheirDefaults)
{
    // Registers the variables here so that the lookups do not depend on another test having run
    // first.
    RegisterRenderConsoleVariables();
    struct FCase
    {
        const char* Name;
        float Expected;
    };
    const FCase Cases[] = {
        {"r.VolumetricFog.ConservativeDepth", 0.0f},
        {"r.VolumetricFog.TemporalReprojection", 1.0f},
        {"r.VolumetricFog.Jitter", 1.0f},
        {"r.VolumetricFog.GridCenterOffsetFromDepthBuffer", 0.5f},
        {"r.Shadow.Virtual.OnePassProjection.MaxLightsPerPixel", 16.0f},
        {"r.LocalFogVolume.TileMaxInstanceCount", 32.0f},
        {"r.DynamicRes.OperationMode", 0.0f},
    };
    for (const FCase& Case : Cases)
    {
        const FConsoleVariable* Variable = FConsoleVariables::Get().Find(Case.Name);
        ASSERT_NE(Variable, nullptr) << Case.Name;
        // Exact comparison is sound because each expected value, 0.5 included, is held exactly by
        // a float.
        EXPECT_EQ(Variable->GetFloat(), Case.Expected) << Case.Name;
    }
    EXPECT_EQ(FConsoleVariables::Get().Find("r.NoSuchVariable"), nullptr);
}
