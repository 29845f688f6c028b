// A number field of type T: dragging across it with the left mouse button moves the value over the slider range
// (one widget width spans the whole range), Left/Right and the d-pad step it by Delta, and typed text is parsed
// and clamped. Every change is clamped to [MinValue, MaxValue] and reported.
#pragma once

#include "Engine/Slate/CoreStyle.h"
#include "Engine/Slate/SlateFontCache.h"
#include "Engine/Slate/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

// Keys, drags and typed text all end in CommitValue, which holds the clamping and reporting. A
// drag remembers the value and pointer position at the press and works out each new value from
// those two, not from the previous move, so rounding to Delta or to an integer does not build up
// and small movements are not lost.
template <typename T> class SSpinBox : public SWidget
{
    static_assert(std::is_arithmetic_v<T>, "a spin box holds a number");

public:
    std::string_view GetType() const override { return "SSpinBox"; }

    struct FArguments : TSlateBaseArguments<FArguments>
    {
        FArguments& Value(TAttribute<T> V)
        {
            _Value = std::move(V);
            return *this;
        }
        // Left empty, there is no lower limit on commits. It also serves as the low end of the
        // slider range when MinSliderValue is empty.
        FArguments& MinValue(std::optional<T> V)
        {
            _MinValue = V;
            return *this;
        }
        FArguments& MaxValue(std::optional<T> V)
        {
            _MaxValue = V;
            return *this;
        }
        // The slider range sets the drag speed and the painted fill but does not limit the value:
        // keys, text and drags can pass it as far as MinValue and MaxValue allow.
        FArguments& MinSliderValue(std::optional<T> V)
        {
            _MinSliderValue = V;
            return *this;
        }
        FArguments& MaxSliderValue(std::optional<T> V)
        {
            _MaxSliderValue = V;
            return *this;
        }
        // The step of keys and drags; 0 for none (drags move freely, keys move by 1).
        FArguments& Delta(T V)
        {
            _Delta = V;
            return *this;
        }
        FArguments& MinDesiredWidth(float V)
        {
            _MinDesiredWidth = V;
            return *this;
        }
        FArguments& Font(FSlateFontInfo V)
        {
            _Font = std::move(V);
            return *this;
        }
        FArguments& OnValueChanged(std::function<void(T)> V)
        {
            _OnValueChanged = std::move(V);
            return *this;
        }
        TAttribute<T> _Value = T(0);
        std::optional<T> _MinValue;
        std::optional<T> _MaxValue;
        std::optional<T> _MinSliderValue;
        std::optional<T> _MaxSliderValue;
        T _Delta = T(0);
        float _MinDesiredWidth = 0.0f;
        FSlateFontInfo _Font = FCoreStyle::GetDefaultFont();
        std::function<void(T)> _OnValueChanged;
    };

    // Copies everything, the value included, so a second call also replaces the current value.
    void Construct(const FArguments& Args) { Arguments = Args; }

    T GetValue() const { return Arguments._Value.Get(); }
    // Clamped to [MinValue, MaxValue]; an unbound value is kept; a change is reported.
    void CommitValue(T NewValue)
    {
        // Integers have no NaN or infinity. A NaN would compare unequal to the current value below
        // and be reported as a change.
        if constexpr (std::is_floating_point_v<T>)
        {
            if (!std::isfinite(NewValue))
            {
                return;
            }
        }
        if (Arguments._MinValue.has_value())
        {
            NewValue = std::max(NewValue, *Arguments._MinValue);
        }
        // The maximum is applied last, so it wins if the limits cross: minimum 10 and maximum 5
        // give 5.
        if (Arguments._MaxValue.has_value())
        {
            NewValue = std::min(NewValue, *Arguments._MaxValue);
        }
        if (NewValue == GetValue())
        {
            return;
        }
        // A binding is left alone, and its owner has to store the reported value. An unbound value
        // is stored before the callback, so GetValue inside it returns the new number.
        if (!Arguments._Value.IsBound())
        {
            Arguments._Value.Set(NewValue);
        }
        if (Arguments._OnValueChanged)
        {
            Arguments._OnValueChanged(NewValue);
        }
    }
    // Typed text: a number commits (clamped); anything else is ignored and returns false.
    bool CommitText(std::string_view Text)
    {
        double Parsed = 0.0;
        // strtod needs a terminating null, which a string_view does not promise.
        const std::string Copy(Text);
        char* End = nullptr;
        Parsed = std::strtod(Copy.c_str(), &End);
        // End stays at the start when no number was read. Text after a number is ignored, so "12
        // px" commits 12; a number too large for a double comes back as infinity and is refused.
        if (End == Copy.c_str() || !std::isfinite(Parsed))
        {
            return false;
        }
        CommitValue(ToValue(Parsed));
        // True means that a number was read, even if clamping left the value as it was.
        return true;
    }
    // The value as displayed.
    std::string GetValueText() const
    {
        char Buffer[64];
        if constexpr (std::is_floating_point_v<T>)
        {
            // %g keeps six significant digits and drops trailing zeros: 0.5 shows as 0.5, 1234567
            // as 1.23457e+06.
            std::snprintf(Buffer, sizeof(Buffer), "%g", static_cast<double>(GetValue()));
        }
        else
        {
            // Widening to long long lets one format serve the different integer types.
            std::snprintf(Buffer, sizeof(Buffer), "%lld", static_cast<long long>(GetValue()));
        }
        return Buffer;
    }

    FVector2D ComputeDesiredSize(float) const override
    {
        const FVector2D Text = FSlateFontCache::Get().Measure(GetValueText(), Arguments._Font);
        // Room for margins of 8 units at each side and 2 above and below, matching the text offset
        // in OnPaint.
        return FVector2D(std::max(static_cast<double>(Arguments._MinDesiredWidth), Text.X + 16.0), Text.Y + 4.0);
    }
    bool SupportsKeyboardFocus() const override { return true; }

    FReply OnKeyDown(const FGeometry&, const FKeyEvent& KeyEvent) override
    {
        const FKey& Key = KeyEvent.GetKey();
        const T Step = Arguments._Delta != T(0) ? Arguments._Delta : T(1);
        if (Key == FKey("Right") || Key == FKey("Gamepad_DPad_Right"))
        {
            // Small integer types are promoted to int in the sum, so the result is cast back to T.
            CommitValue(static_cast<T>(GetValue() + Step));
            return FReply::Handled();
        }
        if (Key == FKey("Left") || Key == FKey("Gamepad_DPad_Left"))
        {
            CommitValue(static_cast<T>(GetValue() - Step));
            return FReply::Handled();
        }
        return FReply::Unhandled();
    }
    FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
    {
        if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton"))
        {
            return FReply::Unhandled();
        }
        // The press changes no value; it fixes the start of the drag. Capturing the mouse keeps
        // moves coming when the pointer leaves the field.
        bDragging = true;
        DragStartValue = static_cast<double>(GetValue());
        DragStartX = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).X;
        return FReply::Handled().CaptureMouse(this->shared_from_this());
    }
    FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent) override
    {
        if (!bDragging)
        {
            return FReply::Unhandled();
        }
        // At least 1, so a field without width does not divide by zero.
        const double Width = std::max(1.0, MyGeometry.GetLocalSize().X);
        const double LocalX = MyGeometry.AbsoluteToLocal(MouseEvent.GetScreenSpacePosition()).X;
        // Each end falls back from the slider limit to the value limit and then to 0 or 100, so a
        // field without limits can still be dragged.
        const double Low = static_cast<double>(Arguments._MinSliderValue.value_or(Arguments._MinValue.value_or(T(0))));
        const double High =
            static_cast<double>(Arguments._MaxSliderValue.value_or(Arguments._MaxValue.value_or(T(100))));
        // Over a range of 0 to 100 in a field 200 wide, moving 50 units right adds 25: a start of
        // 40 becomes 65.
        double NewValue = DragStartValue + (LocalX - DragStartX) / Width * (High - Low);
        // Rounds to multiples of Delta counted from zero, not from the minimum or the start value:
        // with Delta 5, 63 becomes 65.
        if (Arguments._Delta != T(0))
        {
            NewValue =
                std::round(NewValue / static_cast<double>(Arguments._Delta)) * static_cast<double>(Arguments._Delta);
        }
        CommitValue(ToValue(NewValue));
        return FReply::Handled();
    }
    FReply OnMouseButtonUp(const FGeometry&, const FPointerEvent& MouseEvent) override
    {
        if (MouseEvent.GetEffectingButton() != FKey("LeftMouseButton") || !bDragging)
        {
            return FReply::Unhandled();
        }
        // The drag flag stays set until OnMouseCaptureLost, which also ends a drag whose capture
        // is lost without a release.
        return FReply::Handled().ReleaseMouseCapture();
    }
    void OnMouseCaptureLost() override { bDragging = false; }

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool) const override
    {
        const FSlateBrush* White = FCoreStyle::GetBrush("WhiteBrush");
        FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(), White,
                                   FCoreStyle::DefaultButton);
        const double Low = static_cast<double>(Arguments._MinSliderValue.value_or(Arguments._MinValue.value_or(T(0))));
        const double High = static_cast<double>(Arguments._MaxSliderValue.value_or(Arguments._MaxValue.value_or(T(0))));
        // With no limits at all both ends are 0, so no fill is drawn.
        if (High > Low)
        {
            // The value may lie beyond the slider range; 80 on a range of 0 to 50 fills the whole
            // field.
            const double Fraction = std::clamp((static_cast<double>(GetValue()) - Low) / (High - Low), 0.0, 1.0);
            const FVector2D Size = AllottedGeometry.GetLocalSize();
            FSlateDrawElement::MakeBox(
                OutDrawElements, LayerId + 1,
                AllottedGeometry.ToPaintGeometry(FVector2D(), FVector2D(Size.X * Fraction, Size.Y)), White,
                FCoreStyle::DefaultButtonHovered);
        }
        FSlateDrawElement::MakeText(
            OutDrawElements, LayerId + 2,
            AllottedGeometry.ToPaintGeometry(FVector2D(8.0, 2.0), AllottedGeometry.GetLocalSize()), GetValueText(),
            Arguments._Font, FCoreStyle::DefaultForeground);
        // Background, fill and text take three layers in that order; the text's layer is the same
        // whether or not the fill is drawn.
        return LayerId + 2;
    }

private:
    // Integers round to the nearest, halves away from zero: 2.6 becomes 3, where a plain cast
    // would give 2.
    static T ToValue(double Value)
    {
        if constexpr (std::is_integral_v<T>)
        {
            return static_cast<T>(std::llround(Value));
        }
        else
        {
            return static_cast<T>(Value);
        }
    }

    // Live state as well as settings: _Value holds the current number when unbound.
    FArguments Arguments;
    bool bDragging = false;
    // Kept as a double so that a drag can add fractions to an integer's start value.
    double DragStartValue = 0.0;
    double DragStartX = 0.0;
};
