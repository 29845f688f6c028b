/*
 * Runs the base widget's layout and paint passes and gives the default answers to input. The
 * prepass goes bottom-up, so children have their desired sizes before the parent computes its own.
 * Painting goes top-down: Paint records geometry, clip and frame number, then OnPaint arranges the
 * children and paints them in turn. Focus, hover and capture are not stored in the widget but
 * asked of the application.
 */
#include "Engine/Slate/Widget.h"

#include "Engine/Slate/SlateApplication.h"

#include <algorithm>

void SWidget::SWidgetConstruct(const FSlateBaseNamedArgs& Args)
{
    Visibility = Args._Visibility;
    Enabled = Args._IsEnabled;
    ToolTip = Args._ToolTipText;
    Tag = Args._Tag;
}

bool SWidget::WasPaintedLastFrame() const
{
    // Zero marks a widget that was never painted, so it cannot match an application counter that
    // is itself zero.
    return LastPaintFrame != 0 && LastPaintFrame == FSlateApplication::Get().GetPaintFrame();
}

void SWidget::SlatePrepass(float LayoutScaleMultiplier)
{
    // The children are skipped too and keep the sizes of their last prepass. A hidden widget is
    // still measured and so can keep its space.
    if (GetVisibility() == EVisibility::Collapsed)
    {
        DesiredSize = FVector2D();
        return;
    }
    for (const std::shared_ptr<SWidget>& Child : GetChildren())
    {
        if (Child != nullptr)
        {
            Child->SlatePrepass(LayoutScaleMultiplier);
        }
    }
    // Must follow the loop so that an override can read its children's fresh desired sizes.
    DesiredSize = ComputeDesiredSize(LayoutScaleMultiplier);
}

FVector2D SWidget::ComputeDesiredSize(float) const
{
    return FVector2D();
}

void SWidget::ArrangeChildren(const FGeometry&, std::vector<FArrangedWidget>&) const {}

std::int32_t SWidget::Paint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                            std::int32_t LayerId, bool bParentEnabled) const
{
    const EVisibility CurrentVisibility = GetVisibility();
    // Leaving before the writes below keeps the geometry, clip and frame number of the last real
    // paint.
    if (CurrentVisibility == EVisibility::Collapsed || CurrentVisibility == EVisibility::Hidden)
    {
        return LayerId;
    }
    CachedGeometry = AllottedGeometry;
    CachedClipRect = OutDrawElements.GetCurrentClip();
    LastPaintFrame = FSlateApplication::Get().GetPaintFrame();
    // An enabled widget under a disabled parent still receives false here.
    return OnPaint(AllottedGeometry, OutDrawElements, LayerId, bParentEnabled && IsEnabled());
}

std::int32_t SWidget::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                              std::int32_t LayerId, bool bParentEnabled) const
{
    std::vector<FArrangedWidget> Arranged;
    ArrangeChildren(AllottedGeometry, Arranged);
    std::int32_t MaxLayer = LayerId;
    for (const FArrangedWidget& Child : Arranged)
    {
        // Siblings share the start layer LayerId + 1. With LayerId 3 and children returning 4 and
        // 6 the result is 6; without children it is LayerId itself.
        MaxLayer =
            std::max(MaxLayer, Child.Widget->Paint(Child.Geometry, OutDrawElements, LayerId + 1, bParentEnabled));
    }
    return MaxLayer;
}

bool SWidget::HasKeyboardFocus() const
{
    return FSlateApplication::Get().GetKeyboardFocusedWidget().get() == this;
}

bool SWidget::IsHovered() const
{
    return FSlateApplication::Get().IsWidgetHovered(this);
}

bool SWidget::HasMouseCapture() const
{
    return FSlateApplication::Get().GetMouseCaptor().get() == this;
}

FReply SWidget::OnPreviewKeyDown(const FGeometry&, const FKeyEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnKeyDown(const FGeometry&, const FKeyEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnKeyUp(const FGeometry&, const FKeyEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnAnalogValueChanged(const FGeometry&, const FAnalogInputEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnMouseButtonDown(const FGeometry&, const FPointerEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnMouseButtonUp(const FGeometry&, const FPointerEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnMouseMove(const FGeometry&, const FPointerEvent&)
{
    return FReply::Unhandled();
}

FReply SWidget::OnMouseWheel(const FGeometry&, const FPointerEvent&)
{
    return FReply::Unhandled();
}

void SWidget::OnFocusReceived(const FGeometry&, const FFocusEvent&) {}

void SWidget::OnFocusLost(const FFocusEvent&) {}
