// What a view extension learns of each frame the renderer is about to draw: its views and how they are
// anti-aliased. This renderer draws one player view per frame and has no temporal upscaler of its own.
#pragma once

#include <cstdint>
#include <string>

struct FSceneViewFamilyInfo
{
    std::int32_t ViewCount = 1;
    bool bFirstViewIsSceneCapture = false;
    // The debug name of the family's temporal upscaler; empty when the family has none.
    std::string TemporalUpscalerName;
    // The first view's anti-aliasing method, as r.AntiAliasingMethod numbers it (4 = temporal super-resolution).
    std::int32_t AntiAliasingMethod = 0;
};
