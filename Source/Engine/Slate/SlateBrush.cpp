/*
 * Builds a brush around a texture it does not own; a null texture leaves the default image size.
 */
#include "Engine/Slate/SlateBrush.h"

#include "Engine/Slate/Texture2D.h"

FSlateBrush FSlateBrush::FromTexture(const UTexture2D* Texture, ESlateBrushDrawType DrawAs)
{
    FSlateBrush Brush;
    Brush.ResourceObject = Texture;
    Brush.DrawAs = DrawAs;
    if (Texture != nullptr)
    {
        Brush.ImageSize = FVector2D(Texture->GetSizeX(), Texture->GetSizeY());
    }
    return Brush;
}
