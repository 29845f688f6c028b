/*
 * Lays out a widget with a single child slot. SlotDesiredSize measures the child and
 * ArrangeSingleChild places it; both treat a missing or collapsed child as absent, so it takes no
 * room, not even its padding.
 */
#include "Engine/Slate/CompoundWidget.h"

std::vector<std::shared_ptr<SWidget>> SCompoundWidget::GetChildren() const
{
    // Only an empty slot gives no children; a collapsed child is still listed here, although it is
    // not arranged.
    if (ChildSlot.Widget == nullptr)
    {
        return {};
    }
    return {ChildSlot.Widget};
}

FVector2D SCompoundWidget::ComputeDesiredSize(float) const
{
    return SlotDesiredSize(ChildSlot);
}

void SCompoundWidget::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const
{
    ArrangeSingleChild(AllottedGeometry, ChildSlot, Out);
}

void ArrangeSingleChild(const FGeometry& AllottedGeometry, const FSlotBase& Slot, std::vector<FArrangedWidget>& Out)
{
    if (Slot.Widget == nullptr || Slot.Widget->GetVisibility() == EVisibility::Collapsed)
    {
        return;
    }
    const FVector2D Size = AllottedGeometry.GetLocalSize();
    const FVector2D Desired = Slot.Widget->GetDesiredSize();
    // The axes are resolved separately by one helper that takes the alignment as an int, so
    // matching horizontal and vertical enum values must stay numerically equal.
    const FAlignedChild X =
        AlignChild(Size.X, Desired.X, Slot.SlotPadding.Left, Slot.SlotPadding.Right, static_cast<int>(Slot.HAlignment));
    const FAlignedChild Y =
        AlignChild(Size.Y, Desired.Y, Slot.SlotPadding.Top, Slot.SlotPadding.Bottom, static_cast<int>(Slot.VAlignment));
    Out.push_back(FArrangedWidget{
        Slot.Widget, AllottedGeometry.MakeChild(FVector2D(X.Offset, Y.Offset), FVector2D(X.Size, Y.Size))});
}

FVector2D SlotDesiredSize(const FSlotBase& Slot)
{
    if (Slot.Widget == nullptr || Slot.Widget->GetVisibility() == EVisibility::Collapsed)
    {
        return FVector2D();
    }
    return Slot.Widget->GetDesiredSize() + Slot.SlotPadding.GetDesiredSize();
}
