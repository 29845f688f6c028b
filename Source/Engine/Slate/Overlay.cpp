/*
 * Gives every slot the same allotted geometry, so the slots differ only in their own alignment and
 * padding, and stacks them by layer number. The vector order of the slots carries through
 * arrangement into painting.
 */
#include "Engine/Slate/Overlay.h"

#include "Engine/Slate/CompoundWidget.h"

#include <algorithm>

// The reference points into the vector and may dangle once another slot is added, so configure the
// slot first.
SOverlay::FSlot& SOverlay::AddSlot()
{
    Slots.emplace_back();
    return Slots.back();
}

std::vector<std::shared_ptr<SWidget>> SOverlay::GetChildren() const
{
    std::vector<std::shared_ptr<SWidget>> Children;
    for (const FSlot& Slot : Slots)
    {
        if (Slot.Widget != nullptr)
        {
            Children.push_back(Slot.Widget);
        }
    }
    return Children;
}

FVector2D SOverlay::ComputeDesiredSize(float) const
{
    FVector2D Desired;
    for (const FSlot& Slot : Slots)
    {
        const FVector2D Size = SlotDesiredSize(Slot);
        // Width and height are maximised separately: slots of 100x20 and 40x60 give 100x60.
        Desired = FVector2D(std::max(Desired.X, Size.X), std::max(Desired.Y, Size.Y));
    }
    return Desired;
}

void SOverlay::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const
{
    for (const FSlot& Slot : Slots)
    {
        ArrangeSingleChild(AllottedGeometry, Slot, Out);
    }
}

std::int32_t SOverlay::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                               std::int32_t LayerId, bool bParentEnabled) const
{
    std::vector<FArrangedWidget> Arranged;
    ArrangeChildren(AllottedGeometry, Arranged);
    // Stays at LayerId when nothing is arranged. From 5, the first child starts at 6; if it
    // returns 8, the next starts at 9.
    std::int32_t MaxLayer = LayerId;
    for (const FArrangedWidget& Child : Arranged)
    {
        // Each slot starts above everything the previous ones drew.
        MaxLayer = Child.Widget->Paint(Child.Geometry, OutDrawElements, MaxLayer + 1, bParentEnabled);
    }
    return MaxLayer;
}
