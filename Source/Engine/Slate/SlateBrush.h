// How an image or box is drawn: an optional texture (none means plain white), the image's size and a tint.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Vector2D.h"

class UTexture2D;

enum class ESlateBrushDrawType : unsigned char
{
    // Nothing is drawn.
    NoDrawType,
    // The texture (or white) stretched over the element's box.
    Image,
    // The same as Image for the stand-in textures, which carry no nine-slice margins.
    Box,
};

struct FSlateBrush
{
    FSlateBrush() = default;
    // A brush drawing Texture (may be null: white) at the texture's size, or 32 x 32 without one.
    static FSlateBrush FromTexture(const UTexture2D* Texture, ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image);

    const UTexture2D* GetResourceObject() const { return ResourceObject; }

    const UTexture2D* ResourceObject = nullptr;
    FVector2D ImageSize = FVector2D(32.0, 32.0); // layout units
    FLinearColor TintColor = FLinearColor::White;
    ESlateBrushDrawType DrawAs = ESlateBrushDrawType::Image;
};
