/*
 * Emits one box at the layer it was given and returns that same layer, so an image takes up a
 * single layer however large it is.
 */
#include "Engine/Slate/Image.h"

void SImage::Construct(const FArguments& Args)
{
    Image = Args._Image;
    ColorAndOpacity = Args._ColorAndOpacity;
}

FVector2D SImage::ComputeDesiredSize(float) const
{
    // Without a brush the image asks for no room.
    return Image != nullptr ? Image->ImageSize : FVector2D();
}

std::int32_t SImage::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                             std::int32_t LayerId, bool) const
{
    FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Image,
                               ColorAndOpacity.Get());
    return LayerId;
}
