// A widget made of one child slot: game widgets derive from it and fill ChildSlot in their Construct.
#pragma once

#include "Engine/Slate/SlotBase.h"
#include "Engine/Slate/Widget.h"

class SCompoundWidget : public SWidget
{
    DROVANE_WIDGET(SCompoundWidget)
public:
    struct FCompoundSlot : TSlotBase<FCompoundSlot>
    {
    };

    std::vector<std::shared_ptr<SWidget>> GetChildren() const override;
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const override;

    FCompoundSlot ChildSlot;
};

// Places one slot's child in AllottedGeometry (padding and alignment), when it is not collapsed.
void ArrangeSingleChild(const FGeometry& AllottedGeometry, const FSlotBase& Slot, std::vector<FArrangedWidget>& Out);
// The slot child's desired size plus the slot padding (zero for a missing or collapsed child).
FVector2D SlotDesiredSize(const FSlotBase& Slot);
