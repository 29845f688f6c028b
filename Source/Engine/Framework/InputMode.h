// How a player's input is routed: to the game only, to the user interface only, or to both.
#pragma once

#include <cstdint>
#include <memory>

class SWidget;

enum class EInputRouting : std::uint8_t
{
    GameOnly,
    UIOnly,
    GameAndUI,
};

enum class EMouseLockMode : std::uint8_t
{
    DoNotLock,
    LockOnCapture,
    LockAlways,
};

// The mode as the player controller keeps it; the widget and input layers act on it.
struct FInputModeDataBase
{
    EInputRouting Routing = EInputRouting::GameOnly;
    // The widget that takes keyboard focus when the mode is set (user-interface modes); may be empty.
    std::shared_ptr<SWidget> WidgetToFocus;
    EMouseLockMode MouseLock = EMouseLockMode::DoNotLock;
    bool bHideCursorDuringCapture = true;
};

struct FInputModeGameOnly : FInputModeDataBase
{
    FInputModeGameOnly() { Routing = EInputRouting::GameOnly; }
};

struct FInputModeUIOnly : FInputModeDataBase
{
    FInputModeUIOnly() { Routing = EInputRouting::UIOnly; }
    FInputModeUIOnly& SetWidgetToFocus(std::shared_ptr<SWidget> Widget)
    {
        WidgetToFocus = std::move(Widget);
        return *this;
    }
    FInputModeUIOnly& SetLockMouseToViewportBehavior(EMouseLockMode Mode)
    {
        MouseLock = Mode;
        return *this;
    }
};

struct FInputModeGameAndUI : FInputModeDataBase
{
    FInputModeGameAndUI() { Routing = EInputRouting::GameAndUI; }
    FInputModeGameAndUI& SetWidgetToFocus(std::shared_ptr<SWidget> Widget)
    {
        WidgetToFocus = std::move(Widget);
        return *this;
    }
    FInputModeGameAndUI& SetLockMouseToViewportBehavior(EMouseLockMode Mode)
    {
        MouseLock = Mode;
        return *this;
    }
    FInputModeGameAndUI& SetHideCursorDuringCapture(bool bHide)
    {
        bHideCursorDuringCapture = bHide;
        return *this;
    }
};
