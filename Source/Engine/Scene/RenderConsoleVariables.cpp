/*
 * Gives each renderer setting a name, a starting value and a help text in the one shared console
 * registry. Whether a setting is registered as an int or a float decides its kind. Scalability.cpp
 * calls this before it writes its presets, because its writes skip names that are not registered
 * yet.
 */
#include "Engine/Scene/RenderConsoleVariables.h"

#include "Engine/Core/ConsoleVariables.h"

void RegisterRenderConsoleVariables()
{
    FConsoleVariables& Registry = FConsoleVariables::Get();
    // The starting values of the variables that the scalability groups drive equal their level 3
    // presets, here 1. Changing one side alone makes the picture change when level 3 is first
    // applied.
    Registry.RegisterInt("r.VolumetricFog", 1, "Volumetric fog on (1) or off (0).");
    // The bracketed range is only help text, as no bounds are passed with it. At 8 pixels a cell,
    // a view 1920 pixels wide spans 240 cells.
    Registry.RegisterInt("r.VolumetricFog.GridPixelSize", 8, "Screen pixels per volumetric fog cell, [1, 64].");
    Registry.RegisterInt("r.VolumetricFog.GridSizeZ", 128, "Depth slices of the volumetric fog grid, [8, 512].");
    Registry.RegisterInt("r.VolumetricFog.ConservativeDepth", 0, "Cull fog cells behind the nearest opaque depth.");
    Registry.RegisterInt("r.VolumetricFog.TemporalReprojection", 1, "Blend the fog grid with the last frame's.");
    Registry.RegisterInt("r.VolumetricFog.Jitter", 1, "Jitter the fog samples each frame.");
    Registry.RegisterFloat("r.VolumetricFog.GridCenterOffsetFromDepthBuffer", 0.5f,
                           "Cell-centre offset towards the depth buffer, in cells, [0, 1].");
    Registry.RegisterInt("r.LocalFogVolume", 1, "Local fog volumes drawn (1) or not (0).");
    // 2000 cm puts the start 20 m from the camera.
    Registry.RegisterFloat("r.LocalFogVolume.GlobalStartDistance", 2000.0f,
                           "cm from the camera where local fog volumes begin.");
    Registry.RegisterInt("r.LocalFogVolume.RenderIntoVolumetricFog", 1,
                         "Local fog volumes drawn through the volumetric fog pass.");
    Registry.RegisterInt("r.LocalFogVolume.TileMaxInstanceCount", 32, "Most local fog volumes per screen tile.");
    Registry.RegisterInt("r.Shadow.Virtual.OnePassProjection.MaxLightsPerPixel", 16,
                         "Most shadowed local lights projected in one pass per pixel.");
    // The number selects a method and is not a quality scale, so a higher value need not mean
    // better.
    Registry.RegisterInt("r.AntiAliasingMethod", 4, "0 none, 1 FXAA, 2 temporal, 3 MSAA, 4 temporal super-resolution.");
    Registry.RegisterInt("r.DynamicRes.OperationMode", 0, "0 off, 1 on when the settings enable it, 2 always.");
    Registry.RegisterFloat("r.ScreenPercentage", 100.0f, "Render resolution as a percentage of the output, [10, 400].");
    Registry.RegisterInt("r.Shadow.MaxResolution", 2048, "Largest shadow-map size in texels.");
    Registry.RegisterInt("r.FrustumCulling", 1,
                         "Skip meshes outside the view and shadow casters outside the shadow map (1) or draw all (0).");
    Registry.RegisterInt("r.MaxLocalLights", 8, "Most spot and point lights that light one frame.");
}
