/*
 * Turns pointer and key input into a value within the range and paints a bar with a handle. Mouse
 * presses and moves go through ValueAtLocalX, keys add or subtract a step, and both end in
 * CommitValue, which stores and reports the change. Two flags record a running mouse or controller
 * capture and guard the end callbacks. A button release merely asks for the capture to be
 * released; the mouse flag is cleared in OnMouseCaptureLost.
 */
#include "Engine/Slate/Slider.h"

#include <algorithm>
#include <cmath>

void SSlider::Construct(const FArguments& Args)
{
    Value = Args._Value;
    MinValue = Args._MinValue;
    // Keeps the range valid for std::clamp: a minimum of 5 with a maximum of 2 becomes 5 to 5.
    MaxValue = std::max(Args._MinValue, Args._MaxValue);
    StepSize = Args._StepSize;
    bMouseUsesStep = Args._MouseUsesStep;
    BarColor = Args._SliderBarColor;
    HandleColor = Args._SliderHandleColor;
    OnValueChanged = Args._OnValueChanged;
    OnMouseCaptureBegin = Args._OnMouseCaptureBegin;
    OnMouseCaptureEnd = Args._OnMouseCaptureEnd;
    OnControllerCaptureBegin = Args._OnControllerCaptureBegin;
    OnControllerCaptureEnd = Args._OnControllerCaptureEnd;
}

// The handle's centre travels from half a handle to Width minus half a handle. At Width 108 the
// track is 100, so LocalX 54 gives (54 - 4) / 100 = 0.5 of the range. A widget no wider than the
// handle yields MinValue.
float SSlider::ValueAtLocalX(double LocalX, double Width) const
{
    const double Track = Width - HandleWidth;
    const double Fraction = Track > 0.0 ? std::clamp((LocalX - HandleWidth / 2.0) / Track, 0.0, 1.0) : 0.0;
    return static_cast<float>(MinValue + Fraction * (MaxValue - MinValue));
}

void SSlider::CommitValue(float NewValue, bool bUseStep)
{
    // NaN would pass through the clamp and differ from any value, so it would be stored and
    // reported.
    if (!std::isfinite(NewValue))
    {
        return;
    }
    // Steps count from MinValue, not from zero: minimum 1, step 2 and input 3.5 give 3.
    if (bUseStep && StepSize > 0.0f)
    {
        NewValue = MinValue + std::round((NewValue - MinValue) / StepSize) * StepSize;
    }
    // Clamping follows rounding, which can overshoot: over 0 to 1 with step 0.6, input 1 rounds to
    // 1.2.
    NewValue = std::clamp(NewValue, MinValue, MaxValue);
    if (NewValue == Value.Get())
    {
        return;
    }
    // A bound value belongs to its owner, who has to apply the change in OnValueChanged.
    if (!Value.IsBound())
    {
        Value.Set(NewValue);
    }
    if (OnValueChanged)
    {
        OnValueChanged(NewValue);
    }
}

FVector2D SSlider::ComputeDesiredSize(float) const
{
    return FVector2D(HandleWidth * 4.0, DesiredHeight);
}

FReply SSlider::OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent)
{
    const FKey& Key = KeyEvent.GetKey();
    const bool bLeft = Key == FKey("Left") || Key == FKey("Gamepad_DPad_Left");
    const bool bRight = Key == FKey("Right") || Key == FKey("Gamepad_DPad_Right");
    if (bLeft || bRight)
    {
        // Repeated steps belong to one capture, so the begin callback runs once until it ends.
        if (!bControllerCapture)
        {
            bControllerCapture = true;
            if (OnControllerCaptureBegin)
            {
                OnControllerCaptureBegin();
            }
        }
        CommitValue(Value.Get() + (bRight ? StepSize : -StepSize), true);
        return FReply::Handled();
    }
    // Outside a controller capture these keys stay unhandled.
    if (bControllerCapture && (Key == FKey("Enter") || Key == FKey("Gamepad_FaceButton_Bottom")))
    {
        EndControllerCapture();
        return FReply::Handled();
    }
    return FReply::Unhandled();
}

FReply SSlider::OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton"))
    {
        return FReply::Unhandled();
    }
    // The begin callback comes before the first value change; the press itself moves the value to
    // the pointer.
    bMouseCapture = true;
    if (OnMouseCaptureBegin)
    {
        OnMouseCaptureBegin();
    }
    CommitValue(
        ValueAtLocalX(MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).X, MyGeometry.GetLocalSize().X),
        bMouseUsesStep);
    return FReply::Handled().CaptureMouse(SharedThis(this));
}

FReply SSlider::OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent)
{
    if (!bMouseCapture)
    {
        return FReply::Unhandled();
    }
    CommitValue(
        ValueAtLocalX(MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).X, MyGeometry.GetLocalSize().X),
        bMouseUsesStep);
    return FReply::Handled();
}

FReply SSlider::OnMouseButtonUp(const FGeometry&, const FPointerEvent& MouseEvent)
{
    if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton") || !bMouseCapture)
    {
        return FReply::Unhandled();
    }
    return FReply::Handled().ReleaseMouseCapture();
}

void SSlider::OnMouseCaptureLost()
{
    if (bMouseCapture)
    {
        // Cleared before the callback, so a nested call does not report the end twice.
        bMouseCapture = false;
        if (OnMouseCaptureEnd)
        {
            OnMouseCaptureEnd();
        }
    }
}

void SSlider::OnFocusLost(const FFocusEvent&)
{
    EndControllerCapture();
}

void SSlider::EndControllerCapture()
{
    if (bControllerCapture)
    {
        bControllerCapture = false;
        if (OnControllerCaptureEnd)
        {
            OnControllerCaptureEnd();
        }
    }
}

std::int32_t SSlider::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                              std::int32_t LayerId, bool bParentEnabled) const
{
    const FVector2D Size = AllottedGeometry.GetLocalSize();
    const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
    const float Alpha = bParentEnabled ? 1.0f : 0.5f;
    FLinearColor Bar = BarColor.Get();
    Bar.A *= Alpha;
    FSlateDrawElement::MakeBox(
        OutDrawElements, LayerId,
        AllottedGeometry.ToPaintGeometry(FVector2D(0.0, Size.Y / 2.0 - 2.0), FVector2D(Size.X, 4.0)), White, Bar);
    const double Range = MaxValue - MinValue;
    // Inverse of ValueAtLocalX: at width 108 a fraction of 0.5 puts the handle's left edge at 50
    // and its centre at 54. The clamp matters because a bound value may lie outside the range.
    const double Fraction = Range > 0.0 ? std::clamp((Value.Get() - MinValue) / Range, 0.0, 1.0) : 0.0;
    FLinearColor Handle = HandleColor.Get();
    Handle.A *= Alpha;
    FSlateDrawElement::MakeBox(OutDrawElements, LayerId + 1,
                               AllottedGeometry.ToPaintGeometry(FVector2D(Fraction * (Size.X - HandleWidth), 0.0),
                                                                FVector2D(HandleWidth, Size.Y)),
                               White, Handle);
    // The highest layer used, where the handle lies over the bar.
    return LayerId + 1;
}
