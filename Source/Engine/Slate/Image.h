// A brush drawn over the whole allotted area; its desired size is the brush's image size.
#pragma once

#include "Engine/Slate/Widget.h"

class SImage : public SWidget
{
    DROVANE_WIDGET(SImage)
public:
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        // Stores the pointer and not a copy, so the brush has to outlive the widget built from it.
        FArguments& Image(const FSlateBrush* Value)
        {
            _Image = Value;
            return *this;
        }
        FArguments& ColorAndOpacity(TAttribute<FLinearColor> Value)
        {
            _ColorAndOpacity = std::move(Value);
            return *this;
        }
        const FSlateBrush* _Image = nullptr;
        TAttribute<FLinearColor> _ColorAndOpacity = FLinearColor::White;
    };

    void Construct(const FArguments& Args);
    // Swaps the brush without touching the tint. Null is accepted and makes the desired size zero.
    void SetImage(const FSlateBrush* Brush) { Image = Brush; }
    const FSlateBrush* GetImage() const { return Image; }
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    // Not owned; it is dereferenced whenever the desired size is computed.
    const FSlateBrush* Image = nullptr;
    // Kept as an attribute instead of a plain colour, because OnPaint asks for its value at each
    // paint.
    TAttribute<FLinearColor> ColorAndOpacity;
};
