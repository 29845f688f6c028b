/*
 * Copies the arguments into the border and paints its brush, then its content.
 */
#include "Engine/Slate/Border.h"

void SBorder::Construct(const FArguments& Args)
{
    Brush = Args._BorderImage;
    BackgroundColor = Args._BorderBackgroundColor;
    ChildSlot.Widget = Args._Content;
    ChildSlot.SlotPadding = Args._Padding;
    ChildSlot.HAlignment = Args._HAlign;
    ChildSlot.VAlignment = Args._VAlign;
}

std::int32_t SBorder::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                              std::int32_t LayerId, bool bParentEnabled) const
{
    // The box is added before the base class paints. The colour is read on each paint, so a bound
    // colour can change without another call.
    FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), Brush,
                               BackgroundColor.Get());
    return SCompoundWidget::OnPaint(AllottedGeometry, OutDrawElements, LayerId, bParentEnabled);
}
