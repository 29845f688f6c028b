// Draws a world's scene records into a render target: the sky, the sun or moon with a shadow map, sky ambient,
// the nearest spot and point lights, static, instanced and procedural meshes with their materials (translucent
// ones blended last), text render components, exponential height fog with its local fog volumes, volume materials
// ray-marched through their meshes' boxes, then an overlay pass (the UI) before the frame is complete. GL thread,
// with a current context.
#pragma once

#include "Engine/Core/Box.h"
#include "Engine/Object/WeakObjectPtr.h"
#include "Engine/Render/GlProgram.h"
#include "Engine/Render/GpuMesh.h"
#include "Engine/Render/SceneView.h"
#include "Engine/Render/TextRasterizer.h"
#include "Engine/Render/VolumePass.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class FRenderTarget;
class UInstancedStaticMeshComponent;
class ULocalFogVolumeComponent;
class UProceduralMeshComponent;
class UStaticMesh;
class UTextRenderComponent;
class UWorld;

struct FSceneRenderStatistics
{
    std::uint32_t DrawCalls = 0;
    std::uint32_t Primitives = 0;       // triangles submitted
    std::uint32_t ShadowDrawCalls = 0;  // of the sun's shadow map, not counted in DrawCalls
    std::uint32_t ShadowPrimitives = 0; // triangles submitted to the shadow map
    std::uint32_t CulledDraws = 0;      // draws skipped because neither the view nor the shadow map could see them
    float CullMs = 0.0f;                // ms, CPU time of testing bounds against the view and the shadow volume
    std::uint32_t MeshUploads = 0;      // vertex and index buffers (meshes, procedural sections) sent this frame
    float RenderMs = 0.0f;              // ms, CPU time of the draw
    float GpuMs = 0.0f;                 // ms, GPU time of the last frame whose timer has come back (0 before that)
    std::int32_t LocalLights = 0;       // spot and point lights used
    bool bSunShadow = false;
    bool bFog = false;
    std::int32_t FogVolumes = 0; // local fog volumes drawn
    // The volume materials' pass.
    std::int32_t VaporVolumes = 0; // volume-material boxes ray-marched
    float VaporGpuMs = 0.0f;       // ms, GPU time of the vapour pass two frames back
};

class FSceneRenderer
{
public:
    FSceneRenderer();
    ~FSceneRenderer();
    FSceneRenderer(const FSceneRenderer&) = delete;
    FSceneRenderer& operator=(const FSceneRenderer&) = delete;

    // Builds the programs; false (reason in GetError) when a shader does not build.
    bool Initialize();
    const std::string& GetError() const { return Error; }

    // Draws World (may be null: the sky alone) as View sees it into Target, then calls Overlay with Target
    // bound. The target must already have the view's size.
    FSceneRenderStatistics Render(UWorld* World, const FSceneView& View, FRenderTarget& Target,
                                  const std::function<void()>& Overlay = {});

    // Frees every GPU resource (before the context goes).
    void Release();

private:
    struct FDrawItem;
    struct FFrameLighting;
    struct FProceduralEntry
    {
        TWeakObjectPtr<UProceduralMeshComponent> Component;
        std::uint64_t Revision = ~0ull;
        std::vector<std::unique_ptr<FGpuMesh>> Sections;
        std::vector<std::uint64_t> SectionRevisions; // parallel to Sections: the geometry each one holds
    };
    struct FTextEntry
    {
        TWeakObjectPtr<UTextRenderComponent> Component;
        std::uint64_t Revision = ~0ull;
        unsigned Texture = 0;
        double Aspect = 0.0; // width over height of the rasterised line; 0 for nothing to draw
    };
    struct FInstancedEntry
    {
        TWeakObjectPtr<UInstancedStaticMeshComponent> Component;
        const UStaticMesh* Mesh = nullptr;
        std::unique_ptr<FGpuMesh> Buffers;
    };
    struct FDrawRange
    {
        std::int32_t FirstIndex = 0;
        std::int32_t IndexCount = 0;
    };

    FGpuMesh* GetStaticMeshBuffers(const UStaticMesh* Mesh);
    FProceduralEntry& GetProceduralEntry(UProceduralMeshComponent* Component);
    FInstancedEntry& GetInstancedEntry(UInstancedStaticMeshComponent* Component);
    FTextEntry& GetTextEntry(UTextRenderComponent* Component);
    void DrawFogVolumes(const std::vector<const ULocalFogVolumeComponent*>& Volumes, const FSceneView& View,
                        const FFrameLighting& Lighting, FSceneRenderStatistics& Statistics);
    void DrawTexts(const std::vector<UTextRenderComponent*>& Texts, const FSceneView& View,
                   const FFrameLighting& Lighting, FSceneRenderStatistics& Statistics);
    // Marks what the view and the shadow map can see (everything while r.FrustumCulling is 0) and uploads the
    // instances of instanced items.
    void CullItems(std::vector<FDrawItem>& Items, const FSceneView& View, const FFrameLighting& Lighting,
                   FSceneRenderStatistics& Statistics);
    static bool IsShadowCaster(const FDrawItem& Item);
    static std::int32_t GetShadowMapSize();
    // Draws what CullItems left of Item for the view or the shadow pass, with the program already set up.
    void DrawItemGeometry(const FDrawItem& Item, bool bShadowPass, std::uint32_t& DrawCalls,
                          std::uint32_t& Primitives) const;
    void DrawShadowMap(const std::vector<FDrawItem>& Items, const FFrameLighting& Lighting,
                       FSceneRenderStatistics& Statistics);
    void PruneCaches();

    FGlProgram SurfaceProgram;
    FGlProgram ShadowProgram;
    FGlProgram SkyProgram;
    FGlProgram TextProgram;
    FGlProgram FogVolumeProgram;
    FVolumePass VolumePass;
    FTextRasterizer TextRasterizer;
    unsigned EmptyVertexArray = 0;
    unsigned ShadowTexture = 0;
    unsigned ShadowFramebuffer = 0;
    std::int32_t ShadowSize = 0;
    unsigned TimerQueries[2] = {0, 0};
    bool bTimerPending[2] = {false, false};
    std::uint32_t FrameIndex = 0;
    std::uint32_t FrameMeshUploads = 0;
    float LastGpuMs = 0.0f;
    std::string Error;

    std::unordered_map<const UStaticMesh*, std::unique_ptr<FGpuMesh>> StaticMeshes; // meshes live for the process
    std::unordered_map<const UProceduralMeshComponent*, FProceduralEntry> ProceduralMeshes;
    std::unordered_map<const UInstancedStaticMeshComponent*, FInstancedEntry> InstancedMeshes;
    std::unordered_map<const UTextRenderComponent*, FTextEntry> Texts;
    // The frame's culling results, kept between frames for their storage.
    std::vector<FDrawRange> FrameRanges;
    std::vector<FBox> FrameBounds;
    std::vector<std::uint8_t> FrameFlags; // one per box in FrameBounds: 1 when the view sees it
};
