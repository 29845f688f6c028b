// A vertical list of slots seen through a clipped window that scrolls (mouse wheel or SetScrollOffset). When
// keyboard focus moves to a widget inside a slot out of view, the window scrolls just enough to show that slot.
#pragma once

#include "Engine/Slate/SlotBase.h"
#include "Engine/Slate/Widget.h"

class SScrollBox : public SWidget
{
    DROVANE_WIDGET(SScrollBox)
public:
    struct FSlot : TSlotBase<FSlot>
    {
    };
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& operator+(FSlot InSlot)
        {
            _Slots.push_back(std::move(InSlot));
            return *this;
        }
        // Layout units scrolled per wheel notch.
        FArguments& WheelScrollMultiplier(float Value)
        {
            _WheelScrollMultiplier = Value;
            return *this;
        }
        std::vector<FSlot> _Slots;
        float _WheelScrollMultiplier = 48.0f;
    };
    static FSlot Slot() { return FSlot(); }

    void Construct(const FArguments& Args);
    FSlot& AddSlot();
    void ClearChildren() { Slots.clear(); }

    // Layout units from the content's top to the window's top. The offset set is kept as given (negative values
    // become 0); drawing stops at the content's end.
    float GetScrollOffset() const { return ScrollOffset; }
    void SetScrollOffset(float NewOffset);
    // The largest offset that still fills the window, from the last arrangement.
    float GetScrollOffsetOfEnd() const;

    std::vector<std::shared_ptr<SWidget>> GetChildren() const override;
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const override;
    FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    double ContentHeight() const;
    void ScrollFocusIntoView(double WindowHeight) const;

    std::vector<FSlot> Slots;
    // Painting may move it to bring newly focused content into view.
    mutable float ScrollOffset = 0.0f;
    mutable std::weak_ptr<SWidget> LastFocused;
    float WheelMultiplier = 48.0f;
    mutable double LastWindowHeight = 0.0;
};
