// The quality groups (0 low .. 4 cinematic) and the resolution quality, kept as "sg." console variables; applying
// them writes each group's renderer variables, so a later direct setting of one of those overrides the preset.
#pragma once

#include <cstdint>

struct FScalabilityQualityLevels
{
    float ResolutionQuality = 100.0f;     // percent, [10, 100]
    std::int32_t ViewDistanceQuality = 3; // each group [0, 4]
    std::int32_t AntiAliasingQuality = 3;
    std::int32_t ShadowQuality = 3;
    std::int32_t GlobalIlluminationQuality = 3;
    std::int32_t ReflectionQuality = 3;
    std::int32_t PostProcessQuality = 3;
    std::int32_t TextureQuality = 3;
    std::int32_t EffectsQuality = 3;
    std::int32_t FoliageQuality = 3;
    std::int32_t ShadingQuality = 3;

    // Every group to Level (clamped to [0, 4]); the resolution quality is left alone.
    void SetFromSingleQualityLevel(std::int32_t Level);
    // The level all groups share, or -1 when they differ.
    std::int32_t GetSingleQualityLevel() const;

    bool operator==(const FScalabilityQualityLevels&) const = default;
};

class FScalability
{
public:
    static constexpr std::int32_t MaxLevel = 4;

    // Clamps every value, writes the "sg." variables and each group's renderer variables. Game thread.
    static void SetQualityLevels(const FScalabilityQualityLevels& Levels);
    // Read back from the "sg." variables (registered with level 3 and 100 % on first use).
    static FScalabilityQualityLevels GetQualityLevels();
};
