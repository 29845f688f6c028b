// Draws an element list over the bound framebuffer with OpenGL 3.3: boxes and images as textured quads, text
// from the glyph atlas (uploaded again whenever it changes), antialiased line strips, clipping by scissor,
// alpha blending in the frame's sRGB-encoded colours. GL thread with a current context.
#pragma once

#include "Engine/Render/GlProgram.h"
#include "Engine/Slate/DrawElements.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class FSlateGlRenderer
{
public:
    FSlateGlRenderer() = default;
    ~FSlateGlRenderer();
    FSlateGlRenderer(const FSlateGlRenderer&) = delete;
    FSlateGlRenderer& operator=(const FSlateGlRenderer&) = delete;

    // Builds the program and buffers; false (reason in GetError) when the shaders do not build.
    bool Initialize();
    void Release();
    const std::string& GetError() const { return Error; }

    // Draws Elements (by layer) over the bound framebuffer of Width x Height pixels.
    void Draw(const FSlateWindowElementList& Elements, std::int32_t Width, std::int32_t Height);

private:
    struct FVertex
    {
        float X, Y;       // pixels from the top left
        float U, V;       // texture coordinates
        float R, G, B, A; // sRGB-encoded colour, straight alpha
        float Edge;       // lines: pixels from the line's centre; else 0
    };
    enum class EMode : int
    {
        Texture = 0,
        Text = 1,
        Line = 2,
    };
    void Flush(EMode Mode, unsigned Texture, float HalfWidth);
    unsigned TextureFor(const class UTexture2D* Texture);
    void UploadAtlas();

    FGlProgram Program;
    unsigned VertexArray = 0;
    unsigned VertexBuffer = 0;
    unsigned WhiteTexture = 0;
    unsigned AtlasTexture = 0;
    std::uint64_t AtlasVersion = ~std::uint64_t(0);
    std::int32_t AtlasHeight = 0;
    std::unordered_map<const class UTexture2D*, unsigned> Textures;
    std::vector<FVertex> Vertices;
    std::string Error;
};
