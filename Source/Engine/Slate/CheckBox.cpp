/*
 * Turns mouse clicks and toggle keys into state changes and paints the box with its tick. Both
 * input paths end in ToggleCheckedState, which works out the opposite state, stores it only when
 * the attribute is unbound, and then reports it. A mouse toggle spans two events: the press sets
 * bPressed and captures the mouse, and the release uses up that flag. The content sits in the
 * inherited ChildSlot, so the base class measures and paints it.
 */
#include "Engine/Slate/CheckBox.h"

#include "Engine/Slate/CoreStyle.h"

#include <algorithm>

void SCheckBox::Construct(const FArguments& Args)
{
    IsCheckedState = Args._IsChecked;
    OnCheckStateChanged = Args._OnCheckStateChanged;
    ChildSlot.Widget = Args._Content;
    // The left padding reserves the box's column: 14 + 6 = 20 units, so the content starts at X =
    // 20 and the measured width already includes the box.
    ChildSlot.SlotPadding = FMargin(BoxSize + BoxGap, 0.0f, 0.0f, 0.0f);
    ChildSlot.VAlignment = VAlign_Center;
}

FVector2D SCheckBox::ComputeDesiredSize(float LayoutScaleMultiplier) const
{
    const FVector2D Content = SCompoundWidget::ComputeDesiredSize(LayoutScaleMultiplier);
    return FVector2D(std::max(Content.X, static_cast<double>(BoxSize)),
                     std::max(Content.Y, static_cast<double>(BoxSize)));
}

void SCheckBox::ToggleCheckedState()
{
    const ECheckBoxState Next = IsChecked() ? ECheckBoxState::Unchecked : ECheckBoxState::Checked;
    // With a bound attribute nothing is stored here, so the tick changes only if the callback's
    // receiver updates the bound source.
    if (!IsCheckedState.IsBound())
    {
        IsCheckedState.Set(Next);
    }
    if (OnCheckStateChanged)
    {
        OnCheckStateChanged(Next);
    }
}

namespace
{
bool IsToggleKey(const FKey& Key)
{
    return Key == FKey("Enter") || Key == FKey("SpaceBar") || Key == FKey("Gamepad_FaceButton_Bottom");
}
} // namespace

FReply SCheckBox::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    if (IsToggleKey(KeyEvent.GetKey()))
    {
        // A held key sends repeated key-downs; they are swallowed without toggling, or the state
        // would flip back and forth.
        if (!KeyEvent.IsRepeat())
        {
            ToggleCheckedState();
        }
        return FReply::Handled();
    }
    return FReply::Unhandled();
}

FReply SCheckBox::OnKeyUp(const FGeometry&, const FKeyEvent& KeyEvent)
{
    return IsToggleKey(KeyEvent.GetKey()) ? FReply::Handled() : FReply::Unhandled();
}

FReply SCheckBox::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton"))
    {
        return FReply::Unhandled();
    }
    bPressed = true;
    return FReply::Handled().CaptureMouse(SharedThis(this));
}

FReply SCheckBox::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton") || !bPressed)
    {
        return FReply::Unhandled();
    }
    bPressed = false;
    // Releasing outside the box cancels the toggle, yet the press is still cleared and the capture
    // given up.
    if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()))
    {
        ToggleCheckedState();
    }
    return FReply::Handled().ReleaseMouseCapture();
}

std::int32_t SCheckBox::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                std::int32_t LayerId, bool bParentEnabled) const
{
    const double Top = (AllottedGeometry.GetLocalSize().Y - BoxSize) / 2.0;
    const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
    FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
                               AllottedGeometry.ToPaintGeometry(FVector2D(0.0, Top), FVector2D(BoxSize, BoxSize)),
                               White, FCoreStyle::DefaultButton);
    if (IsChecked())
    {
        // The tick is an 8 x 8 square inset by 3 units, one layer up so that it covers the box.
        FSlateDrawElement::MakeBox(
            OutDrawElements, LayerId + 1,
            AllottedGeometry.ToPaintGeometry(FVector2D(3.0, Top + 3.0), FVector2D(BoxSize - 6.0, BoxSize - 6.0)), White,
            FCoreStyle::DefaultSliderHandle);
    }
    return SCompoundWidget::OnPaint(AllottedGeometry, OutDrawElements, LayerId + 1, bParentEnabled);
}
