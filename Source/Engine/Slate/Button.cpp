/*
 * Turns mouse and key input into calls of OnClicked and paints the button by its state. A left
 * press sets bPressed and captures the mouse; the release clears it and may click. Key presses
 * click at once, without touching bPressed.
 */
#include "Engine/Slate/Button.h"

#include "Engine/Slate/TextBlock.h"

void SButton::Construct(const FArguments& Args)
{
    OnClicked = Args._OnClicked;
    ButtonColor = Args._ButtonColorAndOpacity;
    ChildSlot.Widget = Args._Content;
    // Given content wins over text. A bound text gets its text block even if it is empty now,
    // since its getter may return something later.
    if (ChildSlot.Widget == nullptr && (Args._Text.IsBound() || !Args._Text.Get().empty()))
    {
        ChildSlot.Widget = SNew<STextBlock>(STextBlock::FArguments().Text(Args._Text));
    }
    ChildSlot.SlotPadding = Args._ContentPadding;
    ChildSlot.HAlignment = Args._HAlign;
    ChildSlot.VAlignment = Args._VAlign;
}

FReply SButton::Click()
{
    return OnClicked ? OnClicked() : FReply::Unhandled();
}

FReply SButton::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    const FKey& Key = KeyEvent.GetKey();
    if (Key == FKey("Enter") || Key == FKey("SpaceBar") || Key == FKey("Gamepad_FaceButton_Bottom"))
    {
        // A held key clicks once; its repeats are consumed without another click.
        if (KeyEvent.IsRepeat())
        {
            return FReply::Handled();
        }
        const FReply Reply = Click();
        // The key counts as handled even when the handler is missing or declines it.
        return Reply.IsEventHandled() ? Reply : FReply::Handled();
    }
    return FReply::Unhandled();
}

FReply SButton::OnMouseButtonDown(const FGeometry&, const FPointerEvent& MouseEvent)
{
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton"))
    {
        return FReply::Unhandled();
    }
    bPressed = true;
    // Capturing the mouse lets the button receive the release even when the pointer has left it.
    return FReply::Handled().CaptureMouse(SharedThis(this));
}

FReply SButton::OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    // A release without an earlier press here, or after the capture was lost, is not a click.
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton") || !bPressed)
    {
        return FReply::Unhandled();
    }
    // Cleared before Click, so the handler already sees IsPressed return false.
    bPressed = false;
    FReply Reply = FReply::Handled();
    // The click counts only when the button is released over the button.
    if (MyGeometry.IsUnderLocation(MouseEvent.GetScreenSpacePosition()) && IsEnabled())
    {
        Reply = Click();
        if (!Reply.IsEventHandled())
        {
            Reply = FReply::Handled();
        }
    }
    // The capture is released whether or not the click counted.
    return Reply.ReleaseMouseCapture();
}

std::int32_t SButton::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                              std::int32_t LayerId, bool bParentEnabled) const
{
    const FLinearColor Base = bPressed      ? FCoreStyle::DefaultButtonHovered * 0.8f
                              : IsHovered() ? FCoreStyle::DefaultButtonHovered
                                            : FCoreStyle::DefaultButton;
    FLinearColor Tint = Base * ButtonColor.Get();
    // Alpha comes from the button colour alone, halved under a disabled parent: 1.0 becomes 0.5.
    Tint.A = ButtonColor.Get().A * (bParentEnabled ? 1.0f : 0.5f);
    FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(),
                               FCoreStyle::GetBrush("WhiteBrush"), Tint);
    return SCompoundWidget::OnPaint(AllottedGeometry, OutDrawElements, LayerId, bParentEnabled);
}
