// The base of every widget: construction arguments, visibility, enabled state, tag and tool tip, desired size and
// arrangement, painting into draw elements, keyboard focus, input handlers and reflection (type name, ordered
// children, cached geometry). Widgets are shared objects made by SNew and used on the game thread only.
#pragma once

#include "Engine/Core/Vector2D.h"
#include "Engine/Slate/Attribute.h"
#include "Engine/Slate/DrawElements.h"
#include "Engine/Slate/Geometry.h"
#include "Engine/Slate/InputEvents.h"
#include "Engine/Slate/Reply.h"
#include "Engine/Slate/SlateEnums.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SWidget;

// The arguments every widget takes.
struct FSlateBaseNamedArgs
{
    TAttribute<EVisibility> _Visibility = EVisibility::Visible;
    TAttribute<bool> _IsEnabled = true;
    TAttribute<std::string> _ToolTipText;
    std::string _Tag;
};

// Chainable setters of the base arguments for a widget's FArguments (Derived).
template <typename Derived> struct TSlateBaseArguments : FSlateBaseNamedArgs
{
    Derived& Visibility(TAttribute<EVisibility> Value)
    {
        _Visibility = std::move(Value);
        return Me();
    }
    Derived& IsEnabled(TAttribute<bool> Value)
    {
        _IsEnabled = std::move(Value);
        return Me();
    }
    Derived& ToolTipText(TAttribute<std::string> Value)
    {
        _ToolTipText = std::move(Value);
        return Me();
    }
    Derived& Tag(std::string Value)
    {
        _Tag = std::move(Value);
        return Me();
    }

protected:
    Derived& Me() { return static_cast<Derived&>(*this); }
};

// A child with the geometry its parent gave it.
struct FArrangedWidget
{
    std::shared_ptr<SWidget> Widget;
    FGeometry Geometry;
};

// Gives a widget class its reflected type name.
#define DROVANE_WIDGET(ThisClass)                                                                                      \
public:                                                                                                                \
    std::string_view GetType() const override                                                                          \
    {                                                                                                                  \
        return #ThisClass;                                                                                             \
    }                                                                                                                  \
                                                                                                                       \
private:

class SWidget : public std::enable_shared_from_this<SWidget>
{
public:
    SWidget() = default;
    virtual ~SWidget() = default;
    SWidget(const SWidget&) = delete;
    SWidget& operator=(const SWidget&) = delete;

    // Applies the base arguments; SNew calls it before the widget's own Construct.
    void SWidgetConstruct(const FSlateBaseNamedArgs& Args);

    // Reflection.
    virtual std::string_view GetType() const { return "SWidget"; }
    const std::string& GetTag() const { return Tag; }
    void SetTag(std::string InTag) { Tag = std::move(InTag); }
    // Every child in order, whatever its visibility (collapsed children included).
    virtual std::vector<std::shared_ptr<SWidget>> GetChildren() const { return {}; }
    // The geometry of the last paint that reached this widget.
    const FGeometry& GetCachedGeometry() const { return CachedGeometry; }
    const FGeometry& GetPaintSpaceGeometry() const { return CachedGeometry; }
    // The clipping in force when the widget was last painted.
    const std::optional<FSlateRect>& GetCachedClipRect() const { return CachedClipRect; }
    // True when the last paint pass of the application reached this widget.
    bool WasPaintedLastFrame() const;

    // Layout: desired sizes bottom-up (SlatePrepass), then arrangement top-down within the allotted geometry.
    void SlatePrepass(float LayoutScaleMultiplier = 1.0f);
    const FVector2D& GetDesiredSize() const { return DesiredSize; }
    virtual FVector2D ComputeDesiredSize(float LayoutScaleMultiplier) const;
    // The visible (not collapsed) children with their geometry inside AllottedGeometry.
    virtual void ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const;

    // Paints this widget (when not collapsed or hidden) at LayerId and returns the highest layer used.
    std::int32_t Paint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                       std::int32_t LayerId, bool bParentEnabled) const;

    TAttribute<EVisibility>& VisibilityAttribute() { return Visibility; }
    EVisibility GetVisibility() const { return Visibility.Get(); }
    void SetVisibility(TAttribute<EVisibility> InVisibility) { Visibility = std::move(InVisibility); }
    bool IsEnabled() const { return Enabled.Get(); }
    void SetEnabled(TAttribute<bool> InEnabled) { Enabled = std::move(InEnabled); }
    std::string GetToolTipText() const { return ToolTip.Get(); }
    void SetToolTipText(TAttribute<std::string> Text) { ToolTip = std::move(Text); }

    // Repainted every frame; this layer repaints every frame anyway, so the flag is kept for the widgets that ask.
    void ForceVolatile(bool bVolatile) { bForceVolatile = bVolatile; }
    bool IsVolatile() const { return bForceVolatile; }
    void SetCanTick(bool bInCanTick) { bCanTick = bInCanTick; }
    bool GetCanTick() const { return bCanTick; }
    // Asks for a repaint; counted so that tests can see it.
    void Invalidate() { ++InvalidationCount; }
    std::uint32_t GetInvalidationCount() const { return InvalidationCount; }

    virtual bool SupportsKeyboardFocus() const { return false; }
    bool HasKeyboardFocus() const;
    // True while the pointer was over this widget at the last pointer event.
    bool IsHovered() const;
    bool HasMouseCapture() const;

    // Input. Unhandled replies travel to the parent (bubbling); preview key-down travels from the root to the
    // focused widget before the focused widget's own key-down.
    virtual FReply OnPreviewKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent);
    virtual FReply OnKeyDown(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent);
    virtual FReply OnKeyUp(const FGeometry& MyGeometry, const FKeyEvent& KeyEvent);
    virtual FReply OnAnalogValueChanged(const FGeometry& MyGeometry, const FAnalogInputEvent& Event);
    virtual FReply OnMouseButtonDown(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
    virtual FReply OnMouseButtonUp(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
    virtual FReply OnMouseMove(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
    virtual FReply OnMouseWheel(const FGeometry& MyGeometry, const FPointerEvent& MouseEvent);
    virtual void OnMouseCaptureLost() {}
    virtual void OnFocusReceived(const FGeometry& MyGeometry, const FFocusEvent& Event);
    virtual void OnFocusLost(const FFocusEvent& Event);

protected:
    // Draws the widget itself and its children; the base paints the arranged children one layer up.
    virtual std::int32_t OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                 std::int32_t LayerId, bool bParentEnabled) const;

    template <typename T> std::shared_ptr<T> SharedThis(T* Self)
    {
        return std::static_pointer_cast<T>(Self->shared_from_this());
    }

private:
    TAttribute<EVisibility> Visibility = EVisibility::Visible;
    TAttribute<bool> Enabled = true;
    TAttribute<std::string> ToolTip;
    std::string Tag;
    FVector2D DesiredSize;
    mutable FGeometry CachedGeometry;
    mutable std::optional<FSlateRect> CachedClipRect;
    mutable std::uint64_t LastPaintFrame = 0;
    std::uint32_t InvalidationCount = 0;
    bool bForceVolatile = false;
    bool bCanTick = true;
};

// Makes a widget, applies its base arguments and runs its Construct.
template <typename WidgetType>
std::shared_ptr<WidgetType> SNew(const typename WidgetType::FArguments& Args = typename WidgetType::FArguments())
{
    std::shared_ptr<WidgetType> Widget = std::make_shared<WidgetType>();
    Widget->SWidgetConstruct(Args);
    Widget->Construct(Args);
    return Widget;
}
