// The records a paint pass produces: filled boxes, images, text and antialiased line strips, each with its layer,
// its paint geometry and the clipping rectangle in force. Renderers draw them sorted by layer, in recording order
// within a layer.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Core/Vector2D.h"
#include "Engine/Slate/Geometry.h"
#include "Engine/Slate/SlateBrush.h"
#include "Engine/Slate/SlateFontInfo.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class UTexture2D;

enum class ESlateDrawElementType : std::uint8_t
{
    Box,
    Text,
    Lines,
};

struct FSlateDrawElement
{
    ESlateDrawElementType Type = ESlateDrawElementType::Box;
    std::int32_t Layer = 0;
    // The element's box (Geometry.LocalSize in element units) and its transform to viewport pixels.
    FPaintGeometry Geometry;
    // The brush's tint times the element's colour (boxes), the text colour, or the line colour.
    FLinearColor Tint = FLinearColor::White;
    // Boxes: the texture drawn, nullptr for plain colour.
    const UTexture2D* Texture = nullptr;
    // Text: UTF-8, drawn from the box's top left with the first line's top there; sizes scale with the
    // geometry's scale.
    std::string Text;
    FSlateFontInfo Font;
    // Lines: points in element units, joined in order; thickness in element units.
    std::vector<FVector2D> Points;
    float Thickness = 1.0f;
    bool bAntialias = true;
    // Viewport pixels outside this rectangle are not drawn; none means the whole viewport.
    std::optional<FSlateRect> ClipRect;

    // Filled box or image: Brush's texture tinted by Brush.TintColor * Tint, nothing for NoDrawType brushes.
    static void MakeBox(class FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                        const FSlateBrush* Brush, const FLinearColor& Tint = FLinearColor::White);
    static void MakeText(class FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                         std::string Text, const FSlateFontInfo& Font, const FLinearColor& Tint);
    static void MakeLines(class FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                          std::vector<FVector2D> Points, const FLinearColor& Tint, bool bAntialias = true,
                          float Thickness = 1.0f);
};

class FSlateWindowElementList
{
public:
    void Add(FSlateDrawElement Element);
    const std::vector<FSlateDrawElement>& GetElements() const { return Elements; }
    // The elements ordered by layer, recording order kept within a layer.
    std::vector<const FSlateDrawElement*> GetSortedElements() const;
    void Clear();

    // Elements recorded until the matching pop are clipped to Rect (intersected with the clip in force).
    void PushClip(const FSlateRect& Rect);
    void PopClip();
    // The clip in force; none outside every PushClip.
    std::optional<FSlateRect> GetCurrentClip() const;

private:
    std::vector<FSlateDrawElement> Elements;
    std::vector<FSlateRect> ClipStack;
};
