/*
 * Records draw elements during painting and hands them out in layer order. The Make functions skip
 * input that would draw nothing, fill in an element and pass it to Add, which stamps it with the
 * clip on top of ClipStack. PushClip and PopClip must therefore bracket the recording calls, since
 * a clip has no effect on elements recorded before it.
 */
#include "Engine/Slate/DrawElements.h"

#include <algorithm>

void FSlateDrawElement::MakeBox(FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                                const FSlateBrush* Brush, const FLinearColor& Tint)
{
    if (Brush == nullptr || Brush->DrawAs == ESlateBrushDrawType::NoDrawType)
    {
        return;
    }
    FSlateDrawElement Element;
    Element.Type = ESlateDrawElementType::Box;
    Element.Layer = Layer;
    Element.Geometry = Geometry;
    Element.Tint = Brush->TintColor * Tint;
    // The element holds a plain pointer, so the texture must live until the list has been drawn.
    Element.Texture = Brush->ResourceObject;
    List.Add(std::move(Element));
}

void FSlateDrawElement::MakeText(FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                                 std::string Text, const FSlateFontInfo& Font, const FLinearColor& Tint)
{
    if (Text.empty())
    {
        return;
    }
    FSlateDrawElement Element;
    Element.Type = ESlateDrawElementType::Text;
    Element.Layer = Layer;
    Element.Geometry = Geometry;
    Element.Tint = Tint;
    Element.Text = std::move(Text);
    Element.Font = Font;
    List.Add(std::move(Element));
}

void FSlateDrawElement::MakeLines(FSlateWindowElementList& List, std::int32_t Layer, const FPaintGeometry& Geometry,
                                  std::vector<FVector2D> Points, const FLinearColor& Tint, bool bAntialias,
                                  float Thickness)
{
    if (Points.size() < 2)
    {
        return;
    }
    FSlateDrawElement Element;
    Element.Type = ESlateDrawElementType::Lines;
    Element.Layer = Layer;
    Element.Geometry = Geometry;
    Element.Tint = Tint;
    Element.Points = std::move(Points);
    Element.Thickness = Thickness;
    Element.bAntialias = bAntialias;
    List.Add(std::move(Element));
}

void FSlateWindowElementList::Add(FSlateDrawElement Element)
{
    if (!ClipStack.empty())
    {
        // The rectangle is copied, so later pushes and pops leave recorded elements unchanged.
        Element.ClipRect = ClipStack.back();
    }
    Elements.push_back(std::move(Element));
}

std::vector<const FSlateDrawElement*> FSlateWindowElementList::GetSortedElements() const
{
    std::vector<const FSlateDrawElement*> Sorted;
    Sorted.reserve(Elements.size());
    for (const FSlateDrawElement& Element : Elements)
    {
        // These point into Elements, so a later Add or Clear can leave them dangling.
        Sorted.push_back(&Element);
    }
    // The sort must be stable: A, B, C recorded on layers 2, 1, 2 come out as B, A, C, and an
    // unstable sort could swap A and C.
    std::stable_sort(Sorted.begin(), Sorted.end(),
                     [](const FSlateDrawElement* A, const FSlateDrawElement* B) { return A->Layer < B->Layer; });
    return Sorted;
}

void FSlateWindowElementList::Clear()
{
    Elements.clear();
    ClipStack.clear();
}

void FSlateWindowElementList::PushClip(const FSlateRect& Rect)
{
    // Each stack entry is already the intersection with those below it, so back() alone is the
    // whole clip: X 0 to 100, then 50 to 150, stores 50 to 100.
    ClipStack.push_back(ClipStack.empty() ? Rect : ClipStack.back().IntersectionWith(Rect));
}

void FSlateWindowElementList::PopClip()
{
    if (!ClipStack.empty())
    {
        ClipStack.pop_back();
    }
}

std::optional<FSlateRect> FSlateWindowElementList::GetCurrentClip() const
{
    return ClipStack.empty() ? std::nullopt : std::optional<FSlateRect>(ClipStack.back());
}
