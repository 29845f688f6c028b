// The renderer's pass for volume materials: after the opaque scene, each volume's box is ray-marched up to the scene's
// depth and the light its medium scatters is laid over the image. It keeps its own GPU timer, so the cost of the
// vapour can be read apart from the frame's. GL thread, with a current context.
#pragma once

#include "Engine/Core/Matrix.h"
#include "Engine/Render/GlProgram.h"

#include <cstdint>
#include <string>
#include <vector>

class FGpuMesh;
class UMaterialInterface;
struct FSceneView;

// One box to march: the mesh whose bounds are the box, where it stands and the material instance it is drawn with.
struct FVolumeDrawItem
{
    const FGpuMesh* Mesh = nullptr;
    FMatrix ComponentToRelativeWorld; // cm, view-relative world
    const UMaterialInterface* Material = nullptr;
};

class FVolumePass
{
public:
    FVolumePass() = default;
    ~FVolumePass();
    FVolumePass(const FVolumePass&) = delete;
    FVolumePass& operator=(const FVolumePass&) = delete;

    // Builds the program; false (reason in Error) when it does not build.
    bool Initialize(std::string& Error);
    void Release();

    // Draws Items over the frame bound as the draw framebuffer (Width x Height pixels, its depth holding the opaque
    // scene); light colours are scaled by the frame's Exposure as the surfaces' are. Returns the volumes drawn.
    std::int32_t Draw(const std::vector<FVolumeDrawItem>& Items, const FSceneView& View, float Exposure,
                      std::int32_t Width, std::int32_t Height);

    // ms: GPU time of the pass two Draw calls back, read by the latest Draw; 0 before there is such a frame and when
    // that frame had no volume to draw.
    float GetLastGpuMs() const { return LastGpuMs; }

private:
    // Copies the bound framebuffer's depth into SceneDepthTexture, at its size; texture unit 2 holds it.
    void CopySceneDepth(std::int32_t Width, std::int32_t Height);
    // Collects the timer of the frame two frames back in this slot, when it has one.
    void CollectTimer(std::uint32_t Slot);

    FGlProgram Program;
    unsigned SceneDepthTexture = 0;
    unsigned SceneDepthFramebuffer = 0;
    std::int32_t DepthWidth = 0;
    std::int32_t DepthHeight = 0;
    // Two slots of start and end timestamps, used by alternate frames: a frame first reads what its slot timed two
    // frames earlier, which has normally come back by then, so the read seldom waits on the GPU.
    unsigned TimestampQueries[2][2] = {{0, 0}, {0, 0}};
    bool bTimerPending[2] = {false, false}; // the slot's frame drew volumes and issued its timestamps
    bool bSlotUsed[2] = {false, false};     // a frame has run in the slot since its timer was last collected
    std::uint32_t FrameIndex = 0;
    float LastGpuMs = 0.0f;
};
