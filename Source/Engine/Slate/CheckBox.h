// A tick box with optional content beside it; clicking it or pressing Enter, SpaceBar or the gamepad's bottom
// face button toggles the (usually bound) state and reports the new state.
#pragma once

#include "Engine/Slate/CompoundWidget.h"

#include <functional>

class SCheckBox : public SCompoundWidget
{
    DROVANE_WIDGET(SCheckBox)
public:
    static constexpr float BoxSize = 14.0f; // layout units
    static constexpr float BoxGap = 6.0f;   // layout units between the box and the content

    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& IsChecked(TAttribute<ECheckBoxState> Value)
        {
            _IsChecked = std::move(Value);
            return *this;
        }
        FArguments& OnCheckStateChanged(std::function<void(ECheckBoxState)> Value)
        {
            _OnCheckStateChanged = std::move(Value);
            return *this;
        }
        FArguments& operator[](std::shared_ptr<SWidget> Content)
        {
            _Content = std::move(Content);
            return *this;
        }
        TAttribute<ECheckBoxState> _IsChecked = ECheckBoxState::Unchecked;
        std::function<void(ECheckBoxState)> _OnCheckStateChanged;
        std::shared_ptr<SWidget> _Content;
    };

    void Construct(const FArguments& Args);
    ECheckBoxState GetCheckedState() const { return IsCheckedState.Get(); }
    bool IsChecked() const { return GetCheckedState() == ECheckBoxState::Checked; }
    // The state a click leads to is reported; an unbound box also keeps it.
    void ToggleCheckedState();

    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    // The release of a key that toggles is the box's too, so that it never reaches the game; it toggles nothing.
    FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseCaptureLost() override { bPressed = false; }

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    TAttribute<ECheckBoxState> IsCheckedState;
    std::function<void(ECheckBoxState)> OnCheckStateChanged;
    bool bPressed = false;
};
