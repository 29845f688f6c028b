// Draws an element list into an RGBA image on the CPU: boxes with area-coverage edges, textures sampled nearest,
// text from the glyph atlas, antialiased lines. Colours are sRGB-encoded before blending, as the GL path blends
// into the frame's sRGB-encoded target. Used where no GL context exists and to check what a paint pass shows.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Render/PngFile.h"
#include "Engine/Slate/DrawElements.h"

class FSlateSoftwareRenderer
{
public:
    // Draws Elements (sorted by layer) over an image of Width x Height cleared to Background.
    static FRgbaImage Render(const FSlateWindowElementList& Elements, std::int32_t Width, std::int32_t Height,
                             const FLinearColor& Background = FLinearColor::Black);
};
