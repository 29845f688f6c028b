/*
 * Routes input through the widget tree under the viewport layer and runs its paint passes. Key and
 * analog events follow the path from the root to the focused widget; presses, releases and moves
 * go to the mouse captor or else to the path under the point. Hit testing reads the geometry, clip
 * rectangle and painted state cached in the widgets, so a widget has to be painted before a
 * pointer can reach it. Handlers answer with a reply, which ApplyReply turns into the capture and
 * focus that later events see. Focus, capture and hover are weak references, so a destroyed widget
 * drops out by itself.
 */
#include "Engine/Slate/SlateApplication.h"

#include "Engine/Framework/GameEngine.h"
#include "Engine/Slate/GameViewportLayer.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace
{
bool IsHitTestable(EVisibility Visibility)
{
    return Visibility == EVisibility::Visible;
}

// SelfHitTestInvisible passes here but fails IsHitTestable, so only the children can take the hit.
// HitTestInvisible fails both, which lets the pointer through the whole subtree.
bool ChildrenHitTestable(EVisibility Visibility)
{
    return Visibility == EVisibility::Visible || Visibility == EVisibility::SelfHitTestInvisible;
}

// Depth-first search with Path as its stack: a widget is pushed before its children are searched
// and popped when its subtree lacks Target. Success leaves Path running from root to Target,
// failure leaves it as it was on entry. Visibility is not consulted, so a hidden widget can still
// be found.
bool PathTo(const std::shared_ptr<SWidget>& Widget, const SWidget* Target, std::vector<std::shared_ptr<SWidget>>& Path)
{
    Path.push_back(Widget);
    if (Widget.get() == Target)
    {
        return true;
    }
    for (const std::shared_ptr<SWidget>& Child : Widget->GetChildren())
    {
        if (Child != nullptr && PathTo(Child, Target, Path))
        {
            return true;
        }
    }
    Path.pop_back();
    return false;
}

// A widget joins the path when a child is hit or when it is hit itself. The clip rectangle rejects
// the whole subtree, but the widget's own box is tested only after the children, so a child
// reaching outside its parent's box can still be hit.
bool PathUnder(const std::shared_ptr<SWidget>& Widget, const FVector2D& Point,
               std::vector<std::shared_ptr<SWidget>>& Path)
{
    if (!Widget->WasPaintedLastFrame())
    {
        return false;
    }
    const EVisibility Visibility = Widget->GetVisibility();
    const std::optional<FSlateRect>& Clip = Widget->GetCachedClipRect();
    if (Clip.has_value() && !Clip->ContainsPoint(Point))
    {
        return false;
    }
    Path.push_back(Widget);
    if (ChildrenHitTestable(Visibility))
    {
        // Later children are painted above earlier ones, so they are hit first.
        const std::vector<std::shared_ptr<SWidget>> Children = Widget->GetChildren();
        for (auto Child = Children.rbegin(); Child != Children.rend(); ++Child)
        {
            // The first child hit ends the search, so Path holds a single branch and overlapped
            // siblings below it are not tried.
            if (*Child != nullptr && PathUnder(*Child, Point, Path))
            {
                return true;
            }
        }
    }
    if (IsHitTestable(Visibility) && Widget->GetCachedGeometry().IsUnderLocation(Point))
    {
        return true;
    }
    Path.pop_back();
    return false;
}

// Lists a parent before its children, in child order, which is the order MoveFocus steps through.
// A hidden, collapsed or disabled widget takes its whole subtree out of the list.
void CollectFocusable(const std::shared_ptr<SWidget>& Widget, std::vector<std::shared_ptr<SWidget>>& Out)
{
    const EVisibility Visibility = Widget->GetVisibility();
    if (Visibility == EVisibility::Collapsed || Visibility == EVisibility::Hidden || !Widget->IsEnabled())
    {
        return;
    }
    if (Widget->SupportsKeyboardFocus())
    {
        Out.push_back(Widget);
    }
    for (const std::shared_ptr<SWidget>& Child : Widget->GetChildren())
    {
        if (Child != nullptr)
        {
            CollectFocusable(Child, Out);
        }
    }
}
} // namespace

FSlateApplication& FSlateApplication::Get()
{
    static FSlateApplication Application;
    return Application;
}

FSlateApplication::FSlateApplication() : ViewportLayer(std::make_shared<SGameViewportLayer>()) {}

// Focus and capture are dropped without calling OnFocusLost or OnMouseCaptureLost. PaintFrame
// keeps counting, so a pass number remembered by a widget does not come round again.
void FSlateApplication::Reset()
{
    ViewportLayer->RemoveAllViewportWidgets();
    FocusedWidget.reset();
    MouseCaptor.reset();
    HoveredPath.clear();
    CursorPosition = FVector2D();
    for (FGamepadUser& User : GamepadUsers)
    {
        // This also clears bHasAnalog, so the next reading reports all six analog values afresh.
        User = FGamepadUser();
    }
}

bool FSlateApplication::HasGameViewport()
{
    return UGameEngine::Get() != nullptr;
}

FVector2D FSlateApplication::GetViewportSize()
{
    const UGameEngine* Engine = UGameEngine::Get();
    const FGameViewport Viewport = Engine != nullptr ? Engine->GetViewport() : FGameViewport();
    return FVector2D(Viewport.SizeX, Viewport.SizeY);
}

std::shared_ptr<SWidget> FSlateApplication::GetRootWidget() const
{
    return ViewportLayer;
}

std::int32_t FSlateApplication::PaintViewport(FSlateWindowElementList& OutElements, std::int32_t BaseLayer,
                                              std::optional<FVector2D> Size)
{
    return PaintWidget(ViewportLayer, Size.value_or(GetViewportSize()), OutElements, BaseLayer);
}

std::int32_t FSlateApplication::PaintWidget(const std::shared_ptr<SWidget>& Widget, const FVector2D& Size,
                                            FSlateWindowElementList& OutElements, std::int32_t BaseLayer)
{
    // Advanced before Paint, so the widgets reached belong to the new pass. A null widget uses up
    // a number too.
    ++PaintFrame;
    if (Widget == nullptr)
    {
        return BaseLayer;
    }
    Widget->SlatePrepass();
    return Widget->Paint(FGeometry::MakeRoot(Size), OutElements, BaseLayer, true);
}

// A widget that already has focus gives true with no callbacks. Enabled state is not checked here;
// the mouse press and MoveFocus filter on it before calling.
bool FSlateApplication::SetKeyboardFocus(const std::shared_ptr<SWidget>& Widget, EFocusCause Cause)
{
    if (Widget == nullptr || !Widget->SupportsKeyboardFocus())
    {
        return false;
    }
    const std::shared_ptr<SWidget> Previous = FocusedWidget.lock();
    if (Previous == Widget)
    {
        return true;
    }
    // Stored before the callbacks, so a handler asking for the focused widget already gets the new
    // one. The old widget hears of its loss before the new one hears of its gain.
    FocusedWidget = Widget;
    FFocusEvent Event;
    Event.Cause = Cause;
    if (Previous != nullptr)
    {
        Previous->OnFocusLost(Event);
    }
    Widget->OnFocusReceived(Widget->GetCachedGeometry(), Event);
    return true;
}

void FSlateApplication::ClearKeyboardFocus(EFocusCause Cause)
{
    // Locked before the reset, since the widget is still needed for the callback, which then runs
    // with no focus set.
    const std::shared_ptr<SWidget> Previous = FocusedWidget.lock();
    FocusedWidget.reset();
    if (Previous != nullptr)
    {
        FFocusEvent Event;
        Event.Cause = Cause;
        Previous->OnFocusLost(Event);
    }
}

void FSlateApplication::ReleaseMouseCapture()
{
    const std::shared_ptr<SWidget> Captor = MouseCaptor.lock();
    // Cleared before the callback, so a handler that releases capture again finds no captor and
    // does not recurse.
    MouseCaptor.reset();
    if (Captor != nullptr)
    {
        Captor->OnMouseCaptureLost();
    }
}

// HoveredPath holds the whole path from the last mouse move, so the ancestors of the widget under
// the pointer count as hovered too.
bool FSlateApplication::IsWidgetHovered(const SWidget* Widget) const
{
    return std::any_of(HoveredPath.begin(), HoveredPath.end(),
                       [Widget](const std::weak_ptr<SWidget>& Hovered) { return Hovered.lock().get() == Widget; });
}

// Searches the tree on each call, so the path reflects its current shape. A null Target, such as
// an expired focus, gives an empty path, and key and analog events then go unhandled.
std::vector<std::shared_ptr<SWidget>> FSlateApplication::FindPathToWidget(const SWidget* Target) const
{
    std::vector<std::shared_ptr<SWidget>> Path;
    if (Target == nullptr || !PathTo(ViewportLayer, Target, Path))
    {
        Path.clear();
    }
    return Path;
}

std::vector<std::shared_ptr<SWidget>> FSlateApplication::FindPathUnderPoint(const FVector2D& Point) const
{
    std::vector<std::shared_ptr<SWidget>> Path;
    if (!PathUnder(ViewportLayer, Point, Path))
    {
        Path.clear();
    }
    return Path;
}

void FSlateApplication::ApplyReply(const FReply& Reply)
{
    // Release comes before capture, so a reply asking for both ends with the new captor; the other
    // way round the new capture would be lost at once.
    if (Reply.ShouldReleaseMouse())
    {
        ReleaseMouseCapture();
    }
    if (Reply.GetMouseCaptor() != nullptr)
    {
        MouseCaptor = Reply.GetMouseCaptor();
    }
    if (Reply.GetFocusRecipient() != nullptr)
    {
        SetKeyboardFocus(Reply.GetFocusRecipient(), EFocusCause::SetDirectly);
    }
}

bool FSlateApplication::ProcessKeyDownEvent(const FKeyEvent& Event)
{
    const std::shared_ptr<SWidget> Focused = FocusedWidget.lock();
    // The path's shared pointers keep these widgets alive while handlers run, even if one of them
    // removes widgets from the tree.
    const std::vector<std::shared_ptr<SWidget>> Path = FindPathToWidget(Focused.get());
    for (const std::shared_ptr<SWidget>& Widget : Path)
    {
        const FReply Reply = Widget->OnPreviewKeyDown(Widget->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        // A disabled widget is passed over in the bubbling pass, but its ancestors are still
        // offered the key.
        if (!(*Widget)->IsEnabled())
        {
            continue;
        }
        const FReply Reply = (*Widget)->OnKeyDown((*Widget)->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    // Navigation needs a focused widget: without one the keys belong to the game.
    if (Path.empty())
    {
        return false;
    }
    const std::string Key = Event.GetKey().GetLookupName();
    if (Key == "tab" || Key == "down" || Key == "gamepad_dpad_down")
    {
        return MoveFocus(true);
    }
    if (Key == "up" || Key == "gamepad_dpad_up")
    {
        return MoveFocus(false);
    }
    return false;
}

// There is no preview pass and no navigation on release: the focused widget is asked first, then
// its ancestors until one handles the key.
bool FSlateApplication::ProcessKeyUpEvent(const FKeyEvent& Event)
{
    const std::vector<std::shared_ptr<SWidget>> Path = FindPathToWidget(FocusedWidget.lock().get());
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        const FReply Reply = (*Widget)->OnKeyUp((*Widget)->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    return false;
}

bool FSlateApplication::ProcessAnalogInputEvent(const FAnalogInputEvent& Event)
{
    const std::vector<std::shared_ptr<SWidget>> Path = FindPathToWidget(FocusedWidget.lock().get());
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        const FReply Reply = (*Widget)->OnAnalogValueChanged((*Widget)->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    return false;
}

bool FSlateApplication::MoveFocus(bool bForward)
{
    std::vector<std::shared_ptr<SWidget>> Focusable;
    CollectFocusable(ViewportLayer, Focusable);
    if (Focusable.empty())
    {
        return false;
    }
    const std::shared_ptr<SWidget> Focused = FocusedWidget.lock();
    const auto Current = std::find(Focusable.begin(), Focusable.end(), Focused);
    std::size_t Next = 0;
    // The focused widget can be missing from the list, for example after being disabled or hidden.
    // Movement then starts at the first entry going forward or the last going back.
    if (Current == Focusable.end())
    {
        Next = bForward ? 0 : Focusable.size() - 1;
    }
    else
    {
        const auto Index = static_cast<std::size_t>(Current - Focusable.begin());
        // Adding the size before subtracting keeps the unsigned index from going below zero. With
        // 3 widgets, forward from 2 gives 3 % 3 = 0, and back from 0 gives (0 + 3 - 1) % 3 = 2.
        Next = bForward ? (Index + 1) % Focusable.size() : (Index + Focusable.size() - 1) % Focusable.size();
    }
    return SetKeyboardFocus(Focusable[Next], EFocusCause::Navigation);
}

bool FSlateApplication::RoutePointer(const FPointerEvent& Event,
                                     FReply (SWidget::*Handler)(const FGeometry&, const FPointerEvent&))
{
    CursorPosition = Event.GetScreenSpacePosition();
    // The captor gets the event wherever the pointer is, without a hit test. Its answer is final:
    // an unhandled event does not bubble to its parents.
    if (const std::shared_ptr<SWidget> Captor = MouseCaptor.lock())
    {
        const FReply Reply = ((*Captor).*Handler)(Captor->GetCachedGeometry(), Event);
        ApplyReply(Reply);
        return Reply.IsEventHandled();
    }
    const std::vector<std::shared_ptr<SWidget>> Path = FindPathUnderPoint(Event.GetScreenSpacePosition());
    // A separate pass before any handler runs, because a disabled ancestor must also block the
    // enabled widgets beneath it, which would otherwise be asked first.
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        if (!(*Widget)->IsEnabled())
        {
            // A disabled widget swallows pointer input for itself and its children.
            return false;
        }
    }
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        const FReply Reply = ((**Widget).*Handler)((*Widget)->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    return false;
}

bool FSlateApplication::ProcessMouseButtonDownEvent(const FPointerEvent& Event)
{
    // During a capture a press neither dismisses menus nor moves focus here; it goes straight to
    // the captor.
    if (MouseCaptor.expired())
    {
        const std::vector<std::shared_ptr<SWidget>> Path = FindPathUnderPoint(Event.GetScreenSpacePosition());
        const std::vector<std::shared_ptr<SWidget>> Menus = [this]
        {
            std::vector<std::shared_ptr<SWidget>> Open;
            const std::vector<std::shared_ptr<SWidget>> Children = ViewportLayer->GetChildren();
            // The layer's children are the viewport widgets followed by the menus, so skipping the
            // first group leaves the menus. With 3 widgets and 5 children, entries 3 and 4 are
            // menus.
            const std::size_t Widgets = ViewportLayer->GetViewportWidgets().size();
            Open.assign(Children.begin() + static_cast<std::ptrdiff_t>(Widgets), Children.end());
            return Open;
        }();
        // Path includes ancestors, so a hit deep inside a menu also contains that menu's top
        // widget.
        const bool bInMenu = std::any_of(Path.begin(), Path.end(),
                                         [&Menus](const std::shared_ptr<SWidget>& Widget)
                                         { return std::find(Menus.begin(), Menus.end(), Widget) != Menus.end(); });
        if (!Menus.empty() && !bInMenu)
        {
            // Dismissing does not use up the press: it still sets focus and is routed below.
            DismissAllMenus();
        }
        // Focus is set before the press handler runs, so the handler's reply has the last word on
        // it.
        for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
        {
            if ((*Widget)->SupportsKeyboardFocus() && (*Widget)->IsEnabled())
            {
                SetKeyboardFocus(*Widget, EFocusCause::Mouse);
                break;
            }
        }
    }
    return RoutePointer(Event, &SWidget::OnMouseButtonDown);
}

// Letting go of the button does not end a capture by itself; the handler's reply has to ask for
// it.
bool FSlateApplication::ProcessMouseButtonUpEvent(const FPointerEvent& Event)
{
    return RoutePointer(Event, &SWidget::OnMouseButtonUp);
}

bool FSlateApplication::ProcessMouseMoveEvent(const FPointerEvent& Event)
{
    // Renewed even during a capture, so hover follows what is under the pointer, not the captor.
    // It is done first so that OnMouseMove handlers see the new hover.
    HoveredPath.clear();
    for (const std::shared_ptr<SWidget>& Widget : FindPathUnderPoint(Event.GetScreenSpacePosition()))
    {
        HoveredPath.push_back(Widget);
    }
    return RoutePointer(Event, &SWidget::OnMouseMove);
}

bool FSlateApplication::ProcessMouseWheelEvent(const FPointerEvent& Event)
{
    // The wheel does not pass through RoutePointer, so the cursor position has to be recorded
    // here.
    CursorPosition = Event.GetScreenSpacePosition();
    const std::vector<std::shared_ptr<SWidget>> Path = FindPathUnderPoint(Event.GetScreenSpacePosition());
    for (auto Widget = Path.rbegin(); Widget != Path.rend(); ++Widget)
    {
        const FReply Reply = (*Widget)->OnMouseWheel((*Widget)->GetCachedGeometry(), Event);
        if (Reply.IsEventHandled())
        {
            ApplyReply(Reply);
            return true;
        }
    }
    return false;
}

void FSlateApplication::ProcessGamepadState(std::uint32_t UserIndex, const FGamepadState& State, double NowSeconds)
{
    if (UserIndex >= GamepadUsers.size())
    {
        return;
    }
    FGamepadUser& User = GamepadUsers[UserIndex];
    for (const FGamepadKeyEvent& KeyEvent : User.Tracker.Update(State, NowSeconds))
    {
        const FKeyEvent Event(FKey(KeyEvent.Key), KeyEvent.Type == EGamepadKeyEventType::Repeat, UserIndex);
        // Presses and repeats both take the key-down route, so a held direction keeps moving
        // focus; the repeat flag in Event tells them apart.
        if (KeyEvent.Type == EGamepadKeyEventType::Released)
        {
            ProcessKeyUpEvent(Event);
        }
        else
        {
            ProcessKeyDownEvent(Event);
        }
    }
    const std::array<FGamepadAnalogValue, 6> Values = FGamepadKeyTracker::AnalogValues(State);
    for (std::size_t Index = 0; Index < Values.size(); ++Index)
    {
        // The first reading sends all six values, as there is nothing to compare with. After that
        // a stick held at 0.5 sends one event, and its return to 0 sends another.
        if (User.bHasAnalog && User.LastAnalog[Index] == Values[Index].Value)
        {
            continue;
        }
        User.LastAnalog[Index] = Values[Index].Value;
        ProcessAnalogInputEvent(FAnalogInputEvent(FKey(Values[Index].Key), Values[Index].Value, UserIndex));
    }
    // Set only after the loop; set earlier, the first reading would be compared with the initial
    // zeros and values at rest would be dropped.
    User.bHasAnalog = true;
}

void FSlateApplication::PushMenu(const std::shared_ptr<SWidget>& Owner, const std::shared_ptr<SWidget>& Content,
                                 const FVector2D& ScreenPosition)
{
    ViewportLayer->PushMenu(Owner, Content, ScreenPosition);
}

void FSlateApplication::DismissAllMenus()
{
    // A null owner stands for the menus of every owner.
    ViewportLayer->DismissMenus(nullptr);
}

void FSlateApplication::DismissMenusOf(const SWidget* Owner)
{
    // Null is stopped here because the layer would take it as a request to dismiss every menu.
    if (Owner != nullptr)
    {
        ViewportLayer->DismissMenus(Owner);
    }
}

bool FSlateApplication::HasOpenMenus() const
{
    return ViewportLayer->HasMenus(nullptr);
}

bool FSlateApplication::IsMenuOpenFor(const SWidget* Owner) const
{
    // Null is refused for the same reason: the layer would answer for menus of any owner.
    return Owner != nullptr && ViewportLayer->HasMenus(Owner);
}
