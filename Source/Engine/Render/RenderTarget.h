// An off-screen framebuffer of a given size: 8-bit RGBA colour and a 24-bit depth buffer. GL thread.
#pragma once

#include "Engine/Render/PngFile.h"

#include <cstdint>

class FRenderTarget
{
public:
    FRenderTarget() = default;
    ~FRenderTarget();
    FRenderTarget(const FRenderTarget&) = delete;
    FRenderTarget& operator=(const FRenderTarget&) = delete;

    // (Re)creates the buffers at Width x Height (each in [1, 8192]); false when the size is out of range or the
    // framebuffer is incomplete. Keeps the buffers when the size is unchanged.
    bool Resize(std::int32_t Width, std::int32_t Height);
    void Release();
    void Bind() const;
    std::int32_t GetWidth() const { return Width; }
    std::int32_t GetHeight() const { return Height; }
    bool IsValid() const { return Framebuffer != 0; }

    // The colour buffer, top row first (GL keeps the bottom row first).
    FRgbaImage ReadPixels() const;
    // Copies the colour buffer into the current context's window framebuffer (framebuffer 0), scaled to fill
    // DestinationWidth x DestinationHeight pixels; leaves framebuffer 0 bound.
    void CopyToWindowFramebuffer(std::int32_t DestinationWidth, std::int32_t DestinationHeight) const;

private:
    unsigned Framebuffer = 0;
    unsigned ColorBuffer = 0;
    unsigned DepthBuffer = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
