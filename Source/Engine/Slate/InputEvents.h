// The input events widgets receive: keys (with the repeat flag and the user), pointer buttons and motion in
// viewport pixels, analog axes, and focus changes.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Framework/Key.h"
#include "Engine/Slate/SlateEnums.h"

#include <cstdint>
#include <set>
#include <string>

struct FKeyEvent
{
    FKeyEvent() = default;
    FKeyEvent(FKey InKey, bool bInRepeat = false, std::uint32_t InUserIndex = 0, std::uint32_t InCharacter = 0)
        : Key(std::move(InKey)), bIsRepeat(bInRepeat), UserIndex(InUserIndex), CharacterCode(InCharacter)
    {
    }
    const FKey& GetKey() const { return Key; }
    bool IsRepeat() const { return bIsRepeat; }
    std::uint32_t GetUserIndex() const { return UserIndex; }
    std::uint32_t GetCharacter() const { return CharacterCode; }

    FKey Key;
    bool bIsRepeat = false;
    std::uint32_t UserIndex = 0;
    std::uint32_t CharacterCode = 0; // 0: none
};

struct FAnalogInputEvent
{
    FAnalogInputEvent() = default;
    FAnalogInputEvent(FKey InKey, float InValue, std::uint32_t InUserIndex = 0)
        : Key(std::move(InKey)), AnalogValue(InValue), UserIndex(InUserIndex)
    {
    }
    const FKey& GetKey() const { return Key; }
    float GetAnalogValue() const { return AnalogValue; }
    std::uint32_t GetUserIndex() const { return UserIndex; }

    FKey Key;                 // "Gamepad_LeftX", ...
    float AnalogValue = 0.0f; // sticks -1..1 (right and up positive), triggers 0..1
    std::uint32_t UserIndex = 0;
};

struct FPointerEvent
{
    FPointerEvent() = default;
    FPointerEvent(const FVector2D& InScreenPosition, const FVector2D& InDelta, FKey InEffectingButton = {})
        : ScreenSpacePosition(InScreenPosition), CursorDelta(InDelta), EffectingButton(std::move(InEffectingButton))
    {
    }
    const FVector2D& GetScreenSpacePosition() const { return ScreenSpacePosition; }
    const FVector2D& GetCursorDelta() const { return CursorDelta; }
    const FKey& GetEffectingButton() const { return EffectingButton; }
    float GetWheelDelta() const { return WheelDelta; }
    bool IsMouseButtonDown(const FKey& Button) const { return PressedButtons.count(Button.GetLookupName()) != 0; }

    FVector2D ScreenSpacePosition;        // viewport pixels
    FVector2D CursorDelta;                // pixels since the previous pointer event
    FKey EffectingButton;                 // the button pressed or released; empty for motion
    float WheelDelta = 0.0f;              // notches, positive away from the user
    std::set<std::string> PressedButtons; // lookup names of the buttons held
    std::uint32_t UserIndex = 0;
};

struct FFocusEvent
{
    EFocusCause Cause = EFocusCause::SetDirectly;
    std::uint32_t UserIndex = 0;
    EFocusCause GetCause() const { return Cause; }
};
