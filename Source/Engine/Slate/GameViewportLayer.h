// The widget layer of the game viewport: widgets added with a Z-order fill the viewport, higher Z-orders above
// (equal ones in order of addition), with the open menus above them all.
#pragma once

#include "Engine/Slate/Widget.h"

#include <cstdint>
#include <memory>
#include <vector>

class SGameViewportLayer : public SWidget
{
    DROVANE_WIDGET(SGameViewportLayer)
public:
    void AddViewportWidgetContent(const std::shared_ptr<SWidget>& Widget, std::int32_t ZOrder = 0);
    // False when Widget was not on the layer.
    bool RemoveViewportWidgetContent(const std::shared_ptr<SWidget>& Widget);
    void RemoveAllViewportWidgets();
    // The widgets from bottom to top.
    std::vector<std::shared_ptr<SWidget>> GetViewportWidgets() const;
    // The Z-order Widget was added with; false when it is not on the layer.
    bool GetZOrder(const SWidget* Widget, std::int32_t& OutZOrder) const;

    void PushMenu(const std::shared_ptr<SWidget>& Owner, const std::shared_ptr<SWidget>& Content,
                  const FVector2D& Position);
    void DismissMenus(const SWidget* Owner);
    bool HasMenus(const SWidget* Owner) const;

    std::vector<std::shared_ptr<SWidget>> GetChildren() const override;
    FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const override;
    void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const override;

protected:
    std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                         std::int32_t LayerId, bool bParentEnabled) const override;

private:
    struct FEntry
    {
        std::shared_ptr<SWidget> Widget;
        std::int32_t ZOrder = 0;
    };
    struct FMenu
    {
        std::weak_ptr<SWidget> Owner;
        std::shared_ptr<SWidget> Content;
        FVector2D Position; // viewport pixels
    };
    std::vector<FEntry> Entries; // sorted by Z-order, stable
    std::vector<FMenu> Menus;    // in opening order
};
