/*
 * Keeps the widgets laid over the game view and the open menus in two lists: Entries sorted by
 * ZOrder, Menus in the order they were pushed. ArrangeChildren puts out entries first and menus
 * after them, and OnPaint stacks the children in that order, so a menu is drawn above the widgets
 * whatever their ZOrder.
 */
#include "Engine/Slate/GameViewportLayer.h"

#include <algorithm>

void SGameViewportLayer::AddViewportWidgetContent(const std::shared_ptr<SWidget>& Widget, std::int32_t ZOrder)
{
    if (Widget == nullptr)
    {
        return;
    }
    // Removing first keeps a widget to one entry, so adding it again moves it to the new ZOrder.
    RemoveViewportWidgetContent(Widget);
    // Finds the first entry with a greater ZOrder, which needs Entries sorted: adding 5 to 0, 5,
    // 5, 10 inserts before the 10, so the newest of equals is drawn last.
    const auto Position = std::upper_bound(Entries.begin(), Entries.end(), ZOrder,
                                           [](std::int32_t Z, const FEntry& Entry) { return Z < Entry.ZOrder; });
    Entries.insert(Position, FEntry{Widget, ZOrder});
}

bool SGameViewportLayer::RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget)
{
    const auto Found =
        std::find_if(Entries.begin(), Entries.end(), [&Widget](const FEntry& Entry) { return Entry.Widget == Widget; });
    if (Found == Entries.end())
    {
        return false;
    }
    Entries.erase(Found);
    return true;
}

void SGameViewportLayer::RemoveAllViewportWidgets()
{
    Entries.clear();
    Menus.clear();
}

std::vector<std::shared_ptr<SWidget>> SGameViewportLayer::GetViewportWidgets() const
{
    std::vector<std::shared_ptr<SWidget>> Widgets;
    for (const FEntry& Entry : Entries)
    {
        Widgets.push_back(Entry.Widget);
    }
    return Widgets;
}

// OutZOrder is written only when the widget is found; on false the caller's value is untouched.
bool SGameViewportLayer::GetZOrder(const SWidget* Widget, std::int32_t& OutZOrder) const
{
    for (const FEntry& Entry : Entries)
    {
        if (Entry.Widget.get() == Widget)
        {
            OutZOrder = Entry.ZOrder;
            return true;
        }
    }
    return false;
}

void SGameViewportLayer::PushMenu(const std::shared_ptr<SWidget>& Owner, const std::shared_ptr<SWidget>& Content,
                                  const FVector2D& Position)
{
    // Null content is dropped here because the layout code dereferences each menu's content
    // unchecked.
    if (Content != nullptr)
    {
        Menus.push_back(FMenu{Owner, Content, Position});
    }
}

void SGameViewportLayer::DismissMenus(const SWidget* Owner)
{
    Menus.erase(std::remove_if(Menus.begin(), Menus.end(),
                               [Owner](const FMenu& Menu) {
                                   // A null Owner dismisses every menu. Otherwise menus whose
                                   // owner no longer exists are swept out too, since no later call
                                   // could name that owner.
                                   return Owner == nullptr || Menu.Owner.lock().get() == Owner || Menu.Owner.expired();
                               }),
                Menus.end());
}

bool SGameViewportLayer::HasMenus(const SWidget* Owner) const
{
    // A menu whose owner is gone matches no given widget, but still counts when Owner is null.
    return std::any_of(Menus.begin(), Menus.end(),
                       [Owner](const FMenu& Menu) { return Owner == nullptr || Menu.Owner.lock().get() == Owner; });
}

std::vector<std::shared_ptr<SWidget>> SGameViewportLayer::GetChildren() const
{
    std::vector<std::shared_ptr<SWidget>> Children = GetViewportWidgets();
    for (const FMenu& Menu : Menus)
    {
        Children.push_back(Menu.Content);
    }
    return Children;
}

FVector2D SGameViewportLayer::ComputeDesiredSize(float) const
{
    return FVector2D();
}

void SGameViewportLayer::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const
{
    for (const FEntry& Entry : Entries)
    {
        if (Entry.Widget->GetVisibility() != EVisibility::Collapsed)
        {
            // Each widget gets the whole area whatever its desired size, so any placement within
            // it is up to the widget.
            Out.push_back(FArrangedWidget{Entry.Widget,
                                          AllottedGeometry.MakeChild(FVector2D(), AllottedGeometry.GetLocalSize())});
        }
    }
    const FVector2D Size = AllottedGeometry.GetLocalSize();
    for (const FMenu& Menu : Menus)
    {
        if (Menu.Content->GetVisibility() == EVisibility::Collapsed)
        {
            continue;
        }
        // A menu keeps its desired size and is moved back inside the viewport where it would leave it.
        const FVector2D Desired = Menu.Content->GetDesiredSize();
        // Position is kept in absolute coordinates and converted on each arrangement, so it
        // follows the current geometry.
        const FVector2D Local = AllottedGeometry.AbsoluteToLocal(Menu.Position);
        // In a viewport 800 wide, a 200 wide menu asked for at X = 700 is moved to 600. The inner
        // max keeps the upper bound from going negative, which std::clamp does not allow; a menu
        // larger than the viewport starts at 0.
        const FVector2D Position(std::clamp(Local.X, 0.0, std::max(0.0, Size.X - Desired.X)),
                                 std::clamp(Local.Y, 0.0, std::max(0.0, Size.Y - Desired.Y)));
        Out.push_back(FArrangedWidget{Menu.Content, AllottedGeometry.MakeChild(Position, Desired)});
    }
}

std::int32_t SGameViewportLayer::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                         std::int32_t LayerId, bool bParentEnabled) const
{
    std::vector<FArrangedWidget> Arranged;
    ArrangeChildren(AllottedGeometry, Arranged);
    std::int32_t MaxLayer = LayerId;
    for (const FArrangedWidget& Child : Arranged)
    {
        // Paint returns the highest layer the child used, and the next child starts one above it:
        // if the first begins at 11 and returns 14, the second begins at 15.
        MaxLayer = Child.Widget->Paint(Child.Geometry, OutDrawElements, MaxLayer + 1, bParentEnabled);
    }
    return MaxLayer;
}
