// A row or column of slots: auto slots take their child's desired size along the axis, fill slots share what is
// left by weight. SHorizontalBox and SVerticalBox are its two orientations.
#pragma once

#include "Engine/Slate/SlotBase.h"
#include "Engine/Slate/Widget.h"

#include <cstddef>
#include <vector>

class SBoxPanel : public SWidget
{
    DROVANE_WIDGET(SBoxPanel)
public:
    struct FSlot : TSlotBase<FSlot>
    {
        FSlot& AutoWidth() { return Auto(); }
        FSlot& AutoHeight() { return Auto(); }
        FSlot& FillWidth(float Weight) { return Fill(Weight); }
        FSlot& FillHeight(float Weight) { return Fill(Weight); }
        // Largest size along the box's axis in layout units; 0 for no limit.
        FSlot& MaxWidth(float Value) { return Max(Value); }
        FSlot& MaxHeight(float Value) { return Max(Value); }

        bool bFill = false;
        float FillWeight = 1.0f;
        float MaxSize = 0.0f;

    private:
        FSlot& Auto()
        {
            bFill = false;
            return *this;
        }
        FSlot& Fill(float Weight)
        {
            bFill = true;
            FillWeight = Weight;
            return *this;
        }
        FSlot& Max(float Value)
        {
            MaxSize = Value;
            return *this;
        }
    };

    explicit SBoxPanel(EOrientation InOrientation) : Orientation(InOrientation) {}

    // Appends a slot and returns it for chaining: Box->AddSlot().AutoHeight().Padding(4)[Child].
    FSlot& AddSlot();
    // Removes every slot holding Widget; returns how many there were.
    std::size_t RemoveSlot(const std::shared_ptr<SWidget>& Widget);
    void ClearChildren();
    std::size_t NumSlots() const { return Slots.size(); }
    const FSlot& GetSlot(std::size_t Index) const { return Slots[Index]; }

    std::vector<std::shared_ptr<SWidget>> GetChildren() const override;
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const override;

protected:
    // A slot reference from AddSlot is valid until the next AddSlot or RemoveSlot.
    std::vector<FSlot> Slots;
    EOrientation Orientation;
};
