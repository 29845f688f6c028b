// Text shown in the world: a line in the component's Y-Z plane, read from its +X side (so it runs towards -Y),
// of a world height in cm, aligned about the component's origin. It never blocks a trace.
#pragma once

#include "Engine/Core/Color.h"
#include "Engine/Physics/PrimitiveComponent.h"

#include <string>

enum class EHorizTextAligment : std::uint8_t
{
    Left,
    Center,
    Right,
};

enum class EVerticalTextAligment : std::uint8_t
{
    TextTop,
    TextCenter,
    TextBottom,
    QuadTop,
};

class UTextRenderComponent : public UPrimitiveComponent
{
    DROVANE_CLASS(UTextRenderComponent, UPrimitiveComponent)

public:
    UTextRenderComponent();

    // UTF-8.
    void SetText(std::string_view Value);
    const std::string& GetText() const { return Text; }
    // cm, > 0: the height of a capital letter's em box.
    void SetWorldSize(float Value);
    float GetWorldSize() const { return WorldSize; }
    void SetHorizontalAlignment(EHorizTextAligment Value) { HorizontalAlignment = Value; }
    EHorizTextAligment GetHorizontalAlignment() const { return HorizontalAlignment; }
    void SetVerticalAlignment(EVerticalTextAligment Value) { VerticalAlignment = Value; }
    EVerticalTextAligment GetVerticalAlignment() const { return VerticalAlignment; }
    // 8-bit sRGB.
    void SetTextRenderColor(const FColor& Value) { TextRenderColor = Value; }
    const FColor& GetTextRenderColor() const { return TextRenderColor; }
    // Width and height factors of the glyphs, > 0.
    void SetXScale(float Value);
    void SetYScale(float Value);
    float GetXScale() const { return XScale; }
    float GetYScale() const { return YScale; }

    // Bumped when the text or its look changes.
    std::uint64_t GetRenderStateRevision() const { return RenderStateRevision; }

private:
    std::string Text{"Text"};
    float WorldSize = 26.0f;
    EHorizTextAligment HorizontalAlignment = EHorizTextAligment::Left;
    EVerticalTextAligment VerticalAlignment = EVerticalTextAligment::TextBottom;
    FColor TextRenderColor = FColor::White;
    float XScale = 1.0f;
    float YScale = 1.0f;
    std::uint64_t RenderStateRevision = 0;
};
