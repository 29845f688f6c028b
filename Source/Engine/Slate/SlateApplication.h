// The widget layer's application: the game viewport's widget layer (Z-ordered) and its menus, keyboard focus,
// pointer capture and hover, and the routing of key, analog and pointer events (real or synthetic, which take the
// same path), including gamepad state turned into key and analog events. Game thread only.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Input/GamepadKeyTracker.h"
#include "Engine/Slate/DrawElements.h"
#include "Engine/Slate/InputEvents.h"
#include "Engine/Slate/Widget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class SGameViewportLayer;

class FSlateApplication
{
public:
    static FSlateApplication& Get();
    FSlateApplication(const FSlateApplication&) = delete;
    FSlateApplication& operator=(const FSlateApplication&) = delete;

    // Drops every viewport widget, menu, focus, capture and hover, and the gamepads' state (tests, shutdown).
    void Reset();

    // The game viewport: it exists while an engine runs; headless it is 1920 x 1080 pixels.
    static bool HasGameViewport();
    static FVector2D GetViewportSize();
    SGameViewportLayer& GetViewportLayer() { return *ViewportLayer; }
    // The viewport layer's widgets by Z-order (higher above), then the open menus.
    std::shared_ptr<SWidget> GetRootWidget() const;

    // Lays out and paints the viewport's widgets into OutElements at Size (the viewport's size when none), from
    // BaseLayer up; returns the highest layer used.
    std::int32_t PaintViewport(FSlateWindowElementList& OutElements, std::int32_t BaseLayer = 0,
                               std::optional<FVector2D> Size = std::nullopt);
    // Lays out and paints Widget alone into a Size area (off-screen drawing, tests).
    std::int32_t PaintWidget(const std::shared_ptr<SWidget>& Widget, const FVector2D& Size,
                             FSlateWindowElementList& OutElements, std::int32_t BaseLayer = 0);
    // Counts paint passes; widgets remember the pass that last reached them.
    std::uint64_t GetPaintFrame() const { return PaintFrame; }

    // Keyboard focus (user 0). Focusing a widget that does not support focus does nothing and returns false.
    bool SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget, EFocusCause Cause = EFocusCause::SetDirectly);
    void ClearKeyboardFocus(EFocusCause Cause = EFocusCause::Cleared);
    std::shared_ptr<SWidget> GetKeyboardFocusedWidget() const { return FocusedWidget.lock(); }

    std::shared_ptr<SWidget> GetMouseCaptor() const { return MouseCaptor.lock(); }
    // Ends the capture; the captor's OnMouseCaptureLost runs.
    void ReleaseMouseCapture();
    bool IsWidgetHovered(const SWidget* Widget) const;

    // The cursor in viewport pixels: the last pointer event's position.
    FVector2D GetCursorPos() const { return CursorPosition; }
    void SetCursorPos(const FVector2D& Position) { CursorPosition = Position; }

    // Events; each returns whether a widget handled it. Key-down runs the preview pass from the root to the
    // focused widget, then bubbles from the focused widget up; while a widget has focus, an unhandled Tab, Down or
    // Gamepad_DPad_Down moves focus to the next focusable widget (in tree order, wrapping), Up or Gamepad_DPad_Up
    // to the previous. Without focus nothing is handled: the keys are the game's.
    bool ProcessKeyDownEvent(const FKeyEvent& Event);
    bool ProcessKeyUpEvent(const FKeyEvent& Event);
    bool ProcessAnalogInputEvent(const FAnalogInputEvent& Event);
    // Pointer events go to the captor when there is one, else bubble up from the widget under the pointer.
    // A press focuses the deepest focusable widget under it; a press outside the open menus dismisses them.
    bool ProcessMouseButtonDownEvent(const FPointerEvent& Event);
    bool ProcessMouseButtonUpEvent(const FPointerEvent& Event);
    bool ProcessMouseMoveEvent(const FPointerEvent& Event);
    bool ProcessMouseWheelEvent(const FPointerEvent& Event);

    // One reading of gamepad UserIndex (0..3): button presses, releases and repeats become key events, stick and
    // trigger values that changed since the last reading become analog events, all routed as above.
    void ProcessGamepadState(std::uint32_t UserIndex, const FGamepadState& State, double NowSeconds);

    // Menus: Content is shown at ScreenPosition (viewport pixels) above every viewport widget until dismissed.
    void PushMenu(const std::shared_ptr<SWidget>& Owner, const std::shared_ptr<SWidget>& Content,
                  const FVector2D& ScreenPosition);
    void DismissAllMenus();
    // Dismisses the menus opened by Owner.
    void DismissMenusOf(const SWidget* Owner);
    bool HasOpenMenus() const;
    bool IsMenuOpenFor(const SWidget* Owner) const;

    // The widgets from the root to Target (empty when Target is not in the tree).
    std::vector<std::shared_ptr<SWidget>> FindPathToWidget(const SWidget* Target) const;
    // The widgets from the root to the deepest hit-testable one under Point, as painted last.
    std::vector<std::shared_ptr<SWidget>> FindPathUnderPoint(const FVector2D& Point) const;

private:
    FSlateApplication();
    void ApplyReply(const FReply& Reply);
    bool MoveFocus(bool bForward);
    bool RoutePointer(const FPointerEvent& Event, FReply (SWidget::*Handler)(const FGeometry&, const FPointerEvent&));

    std::shared_ptr<SGameViewportLayer> ViewportLayer;
    std::weak_ptr<SWidget> FocusedWidget;
    std::weak_ptr<SWidget> MouseCaptor;
    std::vector<std::weak_ptr<SWidget>> HoveredPath;
    FVector2D CursorPosition;
    std::uint64_t PaintFrame = 0;
    struct FGamepadUser
    {
        FGamepadKeyTracker Tracker;
        std::array<float, 6> LastAnalog{};
        bool bHasAnalog = false;
    };
    std::array<FGamepadUser, 4> GamepadUsers;
};
