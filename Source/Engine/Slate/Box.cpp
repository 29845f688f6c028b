/*
 * Holds one child and adjusts the desired size reported for it.
 */
#include "Engine/Slate/Box.h"

#include <algorithm>

void SBox::Construct(const FArguments& Args)
{
    Sizes = Args;
    // ChildSlot alone should hold the child; a second reference in Sizes would keep it alive after
    // SetContent replaces it.
    Sizes._Content = nullptr;
    ChildSlot.Widget = Args._Content;
    ChildSlot.SlotPadding = Args._Padding;
    ChildSlot.HAlignment = Args._HAlign;
    ChildSlot.VAlignment = Args._VAlign;
}

FVector2D SBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
    FVector2D Desired = SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier);
    // A positive override wins outright. Otherwise the minimum is applied before the maximum, so
    // the maximum wins a conflict: 50 with minimum 100 and maximum 80 gives 80.
    const auto Apply = [](double Size, float Override, float Min, float Max)
    {
        if (Override > 0.0f)
        {
            return static_cast<double>(Override);
        }
        if (Min > 0.0f)
        {
            Size = std::max(Size, static_cast<double>(Min));
        }
        if (Max > 0.0f)
        {
            Size = std::min(Size, static_cast<double>(Max));
        }
        return Size;
    };
    Desired.X = Apply(Desired.X, Sizes._WidthOverride, Sizes._MinDesiredWidth, Sizes._MaxDesiredWidth);
    Desired.Y = Apply(Desired.Y, Sizes._HeightOverride, Sizes._MinDesiredHeight, Sizes._MaxDesiredHeight);
    return Desired;
}
