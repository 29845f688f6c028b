// The image settings a post-process volume overrides: each value applies only while its override flag is set.
#pragma once

#include <cstdint>

enum class EAutoExposureMethod : std::uint8_t
{
    Histogram,
    Basic,
    Manual,
};

// How rays that reach a surface are lit: from the scene's surface cache, or by shading the hit itself.
enum class ERayLightingMode : std::uint8_t
{
    SurfaceCache = 0,
    HitLightingForReflections = 2,
};

struct FPostProcessSettings
{
    bool bOverride_BloomIntensity = false;
    float BloomIntensity = 0.675f; // [0, 8]

    bool bOverride_AutoExposureMethod = false;
    EAutoExposureMethod AutoExposureMethod = EAutoExposureMethod::Histogram;
    bool bOverride_AutoExposureBias = false;
    float AutoExposureBias = 1.0f; // exposure stops, [-15, 15]
    bool bOverride_AutoExposureApplyPhysicalCameraExposure = false;
    bool bAutoExposureApplyPhysicalCameraExposure = true;

    bool bOverride_SceneLightingQuality = false;
    float SceneLightingQuality = 1.0f; // [0.25, 2]
    bool bOverride_FinalGatherQuality = false;
    float FinalGatherQuality = 1.0f; // [0.25, 2]
    bool bOverride_ReflectionQuality = false;
    float ReflectionQuality = 1.0f; // [0.25, 2]
    bool bOverride_RayLightingMode = false;
    ERayLightingMode RayLightingMode = ERayLightingMode::SurfaceCache;
    bool bOverride_FrontLayerTranslucencyReflections = false;
    bool bFrontLayerTranslucencyReflections = false;
    bool bOverride_MaxReflectionBounces = false;
    std::int32_t MaxReflectionBounces = 1; // [1, 64]
};
