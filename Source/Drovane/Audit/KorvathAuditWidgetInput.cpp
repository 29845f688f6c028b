/*
 * Finds a widget in a tree by its tag and builds the input events to send it.
 */
#include "Drovane/Audit/KorvathAuditWidgetInput.h"

#include <vector>

std::shared_ptr<SWidget> FindWidgetByTag(const std::shared_ptr<SWidget>& Root, std::string_view Tag)
{
    if (Root == nullptr)
    {
        return nullptr;
    }
    if (Root->GetTag() == Tag)
    {
        return Root;
    }
    for (const std::shared_ptr<SWidget>& Child : Root->GetChildren())
    {
        // A null child is harmless, as the call returns nullptr for it and the search goes on.
        if (std::shared_ptr<SWidget> Found = FindWidgetByTag(Child, Tag))
        {
            return Found;
        }
    }
    return nullptr;
}

FPointerEvent MakeLeftPressAtCentre(const FGeometry& Geometry)
{
    // Halved in local space, then converted: a 200 x 40 widget uses local point (100, 20).
    const FVector2D Centre = Geometry.LocalToAbsolute(Geometry.GetLocalSize() / 2.0);
    FPointerEvent Event(Centre, FVector2D(), FKey("LeftMouseButton"));
    Event.PressedButtons.insert(FKey("LeftMouseButton").GetLookupName());
    return Event;
}

FKeyEvent MakeEnterKeyEvent()
{
    return FKeyEvent(FKey("Enter"), false);
}
