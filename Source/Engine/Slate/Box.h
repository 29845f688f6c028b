// One child with size overrides: a fixed width or height, or minimum and maximum desired sizes.
#pragma once

#include "Engine/Slate/CompoundWidget.h"

// Wraps one child and changes the size it asks its parent for. The chained setters fill an
// FArguments; Construct keeps a copy of it in Sizes and moves the child, padding and alignment
// into ChildSlot. ComputeDesiredSize then corrects the base class's result with the stored sizes,
// width and height independently.
class SBox : public SCompoundWidget
{
    DROVANE_WIDGET(SBox)
public:
    // Sizes in layout units; 0 means "not set".
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        // While this is above 0, the minimum and maximum widths have no effect.
        FArguments& WidthOverride(float Value)
        {
            _WidthOverride = Value;
            return *this;
        }
        FArguments& HeightOverride(float Value)
        {
            _HeightOverride = Value;
            return *this;
        }
        FArguments& MinDesiredWidth(float Value)
        {
            _MinDesiredWidth = Value;
            return *this;
        }
        FArguments& MinDesiredHeight(float Value)
        {
            _MinDesiredHeight = Value;
            return *this;
        }
        // Applied after the minimum, so the smaller maximum decides if the two contradict each
        // other.
        FArguments& MaxDesiredWidth(float Value)
        {
            _MaxDesiredWidth = Value;
            return *this;
        }
        FArguments& MaxDesiredHeight(float Value)
        {
            _MaxDesiredHeight = Value;
            return *this;
        }
        FArguments& Padding(const FMargin& Value)
        {
            _Padding = Value;
            return *this;
        }
        FArguments& HAlign(EHorizontalAlignment Value)
        {
            _HAlign = Value;
            return *this;
        }
        FArguments& VAlign(EVerticalAlignment Value)
        {
            _VAlign = Value;
            return *this;
        }
        FArguments& operator[](std::shared_ptr<SWidget> Content)
        {
            _Content = std::move(Content);
            return *this;
        }
        float _WidthOverride = 0.0f;
        float _HeightOverride = 0.0f;
        float _MinDesiredWidth = 0.0f;
        float _MinDesiredHeight = 0.0f;
        float _MaxDesiredWidth = 0.0f;
        float _MaxDesiredHeight = 0.0f;
        FMargin _Padding;
        EHorizontalAlignment _HAlign = HAlign_Fill;
        EVerticalAlignment _VAlign = VAlign_Fill;
        std::shared_ptr<SWidget> _Content;
    };

    void Construct(const FArguments& Args);
    // The size limits and the slot's padding and alignment carry over to the new child.
    void SetContent(std::shared_ptr<SWidget> Content) { ChildSlot.Widget = std::move(Content); }
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;

private:
    // Kept for its size values; Construct clears its _Content, and the child lives in ChildSlot.
    FArguments Sizes;
};
