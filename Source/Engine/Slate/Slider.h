// A horizontal slider over [MinValue, MaxValue]: dragging with the left mouse button (a mouse capture) or
// stepping with Left/Right and the d-pad (a controller capture, ended by Enter, the bottom face button or losing
// focus) changes the (usually bound) value and reports every change.
#pragma once

#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/Widget.h"

#include <functional>

// The value is either a constant kept here or a binding read again at each Get. CommitValue leaves
// a binding in place and just reports the new number, so unless its owner stores that number the
// handle does not move.
class SSlider : public SWidget
{
    DROVANE_WIDGET(SSlider)
public:
    // ValueAtLocalX and OnPaint both subtract this from the width to get the handle's travel, so
    // pointer and handle agree.
    static constexpr float HandleWidth = 8.0f;    // layout units
    static constexpr float DesiredHeight = 16.0f; // layout units

    // Setters return *this so that calls chain. Construct copies the fields, so changing the
    // arguments afterwards does not reach the slider.
    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& Value(TAttribute<float> V)
        {
            _Value = std::move(V);
            return *this;
        }
        FArguments& MinValue(float V)
        {
            _MinValue = V;
            return *this;
        }
        // A maximum below the minimum is raised to it in Construct, leaving a range of one value.
        FArguments& MaxValue(float V)
        {
            _MaxValue = V;
            return *this;
        }
        // The amount one key press moves the value. At 0 nothing is rounded and a key press adds
        // nothing.
        FArguments& StepSize(float V)
        {
            _StepSize = V;
            return *this;
        }
        // Mouse drags move in steps too.
        FArguments& MouseUsesStep(bool V)
        {
            _MouseUsesStep = V;
            return *this;
        }
        FArguments& SliderBarColor(TAttribute<FLinearColor> V)
        {
            _SliderBarColor = std::move(V);
            return *this;
        }
        FArguments& SliderHandleColor(TAttribute<FLinearColor> V)
        {
            _SliderHandleColor = std::move(V);
            return *this;
        }
        // Receives the value after stepping and clamping; an unbound value has been stored by
        // then, so GetValue agrees with it.
        FArguments& OnValueChanged(std::function<void(float)> V)
        {
            _OnValueChanged = std::move(V);
            return *this;
        }
        // Runs on the left press, before that press changes the value.
        FArguments& OnMouseCaptureBegin(std::function<void()> V)
        {
            _OnMouseCaptureBegin = std::move(V);
            return *this;
        }
        // Runs when the capture is lost, whether by releasing the button or otherwise.
        FArguments& OnMouseCaptureEnd(std::function<void()> V)
        {
            _OnMouseCaptureEnd = std::move(V);
            return *this;
        }
        // Runs on the first step key, before the value moves.
        FArguments& OnControllerCaptureBegin(std::function<void()> V)
        {
            _OnControllerCaptureBegin = std::move(V);
            return *this;
        }
        FArguments& OnControllerCaptureEnd(std::function<void()> V)
        {
            _OnControllerCaptureEnd = std::move(V);
            return *this;
        }
        TAttribute<float> _Value = 0.0f;
        float _MinValue = 0.0f;
        float _MaxValue = 1.0f;
        float _StepSize = 0.01f;
        bool _MouseUsesStep = false;
        TAttribute<FLinearColor> _SliderBarColor = FCoreStyle::DefaultSliderBar;
        TAttribute<FLinearColor> _SliderHandleColor = FCoreStyle::DefaultSliderHandle;
        std::function<void(float)> _OnValueChanged;
        std::function<void()> _OnMouseCaptureBegin;
        std::function<void()> _OnMouseCaptureEnd;
        std::function<void()> _OnControllerCaptureBegin;
        std::function<void()> _OnControllerCaptureEnd;
    };

    void Construct(const FArguments& Args);
    // Can lie outside the range if a binding or SetValue supplied such a number.
    float GetValue() const { return Value.Get(); }
    // Replaces the whole attribute, including a binding, without clamping, stepping or calling
    // OnValueChanged. An out-of-range number stays until a later commit; painting limits just the
    // handle's position.
    void SetValue(TAttribute<float> InValue) { Value = std::move(InValue); }
    float GetStepSize() const { return StepSize; }
    // The value at a point of the bar, in the widget's local units.
    float ValueAtLocalX(double LocalX, double Width) const;
    // Clamps (and steps when asked), keeps an unbound value, and reports a change.
    void CommitValue(float NewValue, bool bUseStep);

    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    // Key steps need focus, and losing it ends a controller capture.
    bool SupportsKeyboardFocus() const override { return true; }
    FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent) override;
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override;
    void OnMouseCaptureLost() override;
    void OnFocusLost(const FFocusEvent& Event) override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    // Does nothing unless a capture is running, so the confirm keys and OnFocusLost can both call
    // it.
    void EndControllerCapture();

    TAttribute<float> Value;
    float MinValue = 0.0f;
    float MaxValue = 1.0f;
    float StepSize = 0.01f;
    bool bMouseUsesStep = false;
    TAttribute<FLinearColor> BarColor;
    TAttribute<FLinearColor> HandleColor;
    std::function<void(float)> OnValueChanged;
    std::function<void()> OnMouseCaptureBegin;
    std::function<void()> OnMouseCaptureEnd;
    std::function<void()> OnControllerCaptureBegin;
    std::function<void()> OnControllerCaptureEnd;
    // Set by a left press and cleared in OnMouseCaptureLost. Moves are ignored while it is false.
    bool bMouseCapture = false;
    // Set by the first step key, cleared in EndControllerCapture.
    bool bControllerCapture = false;
};
