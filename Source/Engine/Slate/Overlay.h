// Slots stacked on top of each other over the same area; later slots are painted above earlier ones.
#pragma once

#include "Engine/Slate/SlotBase.h"
#include "Engine/Slate/Widget.h"

class SOverlay : public SWidget
{
    DROVANE_WIDGET(SOverlay)
public:
    struct FSlot : TSlotBase<FSlot>
    {
    };
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        // Taken by value, so a named slot is copied in and a temporary is moved, with one overload
        // for both.
        FArguments& operator+(FSlot InSlot)
        {
            _Slots.push_back(std::move(InSlot));
            return *this;
        }
        std::vector<FSlot> _Slots;
    };
    static FSlot Slot() { return FSlot(); }

    // Replaces any slots already present, including those made by AddSlot.
    void Construct(const FArguments& Args) { Slots = Args._Slots; }
    // Appends an empty slot on top of the others. Its reference is valid only until the slot
    // vector next grows or is replaced.
    FSlot& AddSlot();
    std::vector<std::shared_ptr<SWidget>> GetChildren() const override;
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    // Bottom to top; entries may have a null widget, which GetChildren skips.
    std::vector<FSlot> Slots;
};
