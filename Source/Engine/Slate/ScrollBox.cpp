/*
 * Lays the slots out as one column, shifts it up by the scroll offset and paints what meets the
 * clip rectangle. Painting first lets a focus change move the offset, then arranges, so the new
 * position shows in the same frame. Arranging also records the window height that the wheel
 * handler needs to find the end of the content; until the first arrangement that height is 0.
 */
#include "Engine/Slate/ScrollBox.h"

#include "Engine/Slate/CompoundWidget.h"
#include "Engine/Slate/SlateApplication.h"

#include <algorithm>
#include <cmath>

void SScrollBox::Construct(const FArguments& Args)
{
    Slots = Args._Slots;
    WheelMultiplier = Args._WheelScrollMultiplier;
}

SScrollBox::FSlot& SScrollBox::AddSlot()
{
    Slots.emplace_back();
    return Slots.back();
}

void SScrollBox::SetScrollOffset(float NewOffset)
{
    // NaN and infinities become 0. No upper limit is applied here, so an offset set before the
    // slots are filled is kept and takes effect once there is enough content.
    ScrollOffset = std::isfinite(NewOffset) ? std::max(0.0f, NewOffset) : 0.0f;
}

float SScrollBox::GetScrollOffsetOfEnd() const
{
    // Content of 500 in a window of 200 gives 300; content shorter than the window gives 0.
    return static_cast<float>(std::max(0.0, ContentHeight() - LastWindowHeight));
}

std::vector<std::shared_ptr<SWidget>> SScrollBox::GetChildren() const
{
    std::vector<std::shared_ptr<SWidget>> Children;
    for (const FSlot& Slot : Slots)
    {
        if (Slot.Widget != nullptr)
        {
            Children.push_back(Slot.Widget);
        }
    }
    return Children;
}

double SScrollBox::ContentHeight() const
{
    double Height = 0.0;
    for (const FSlot& Slot : Slots)
    {
        Height += SlotDesiredSize(Slot).Y;
    }
    return Height;
}

FVector2D SScrollBox::ComputeDesiredSize(float) const
{
    FVector2D Desired;
    for (const FSlot& Slot : Slots)
    {
        const FVector2D Size = SlotDesiredSize(Slot);
        Desired.X = std::max(Desired.X, Size.X);
        Desired.Y += Size.Y;
    }
    return Desired;
}

void SScrollBox::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const
{
    const FVector2D Window = AllottedGeometry.GetLocalSize();
    LastWindowHeight = Window.Y;
    // Limits only the offset used for drawing and leaves ScrollOffset alone: with 400 stored,
    // content of 500 and a window of 200, the column is drawn at 300.
    const double Offset = std::min(static_cast<double>(ScrollOffset), std::max(0.0, ContentHeight() - Window.Y));
    double Top = -Offset;
    for (const FSlot& Slot : Slots)
    {
        // Skipped before Top advances, so a collapsed slot leaves no gap, not even its padding.
        if (Slot.Widget == nullptr || Slot.Widget->GetVisibility() == EVisibility::Collapsed)
        {
            continue;
        }
        const FVector2D Desired = Slot.Widget->GetDesiredSize();
        const double Height = Desired.Y + Slot.SlotPadding.Top + Slot.SlotPadding.Bottom;
        // Only the horizontal axis is aligned; vertically each child gets exactly its desired
        // height.
        const FAlignedChild X = AlignChild(Window.X, Desired.X, Slot.SlotPadding.Left, Slot.SlotPadding.Right,
                                           static_cast<int>(Slot.HAlignment));
        Out.push_back(
            FArrangedWidget{Slot.Widget, AllottedGeometry.MakeChild(FVector2D(X.Offset, Top + Slot.SlotPadding.Top),
                                                                    FVector2D(X.Size, Desired.Y))});
        Top += Height;
    }
}

FReply SScrollBox::OnMouseWheel(const FGeometry&, const FPointerEvent& MouseEvent)
{
    const float Before = ScrollOffset;
    // Rolling towards the user gives a negative delta and so a larger offset: from 100, one notch
    // at 48 goes to 148 unless the end comes first. The lower limit of 0 comes from
    // SetScrollOffset.
    SetScrollOffset(std::min(ScrollOffset - MouseEvent.GetWheelDelta() * WheelMultiplier, GetScrollOffsetOfEnd()));
    // A notch that moves nothing, as at either end, is reported as unhandled.
    return Before != ScrollOffset ? FReply::Handled() : FReply::Unhandled();
}

namespace
{
// Depth-first search by pointer identity that counts Root itself as a match. Root must not be
// null; children are checked before the recursion.
bool SubtreeContains(const std::shared_ptr<SWidget>& Root, const SWidget* Target)
{
    if (Root.get() == Target)
    {
        return true;
    }
    for (const std::shared_ptr<SWidget>& Child : Root->GetChildren())
    {
        if (Child != nullptr && SubtreeContains(Child, Target))
        {
            return true;
        }
    }
    return false;
}
} // namespace

void SScrollBox::ScrollFocusIntoView(double WindowHeight) const
{
    const std::shared_ptr<SWidget> Focused = FSlateApplication::Get().GetKeyboardFocusedWidget();
    // Acts only when the focus has changed. Otherwise each paint would pull the focused slot back
    // and undo any wheel scrolling away from it.
    if (Focused == nullptr || Focused == LastFocused.lock())
    {
        return;
    }
    // Recorded even when the focus is outside this box, so returning to a widget inside scrolls to
    // it again.
    LastFocused = Focused;
    // Uses the limited offset that is actually drawn, since the stored one may lie past the end.
    const double Offset = std::min(static_cast<double>(ScrollOffset), std::max(0.0, ContentHeight() - WindowHeight));
    double Top = 0.0;
    for (const FSlot& Slot : Slots)
    {
        if (Slot.Widget == nullptr || Slot.Widget->GetVisibility() == EVisibility::Collapsed)
        {
            continue;
        }
        const double Height = SlotDesiredSize(Slot).Y;
        if (SubtreeContains(Slot.Widget, Focused.get()))
        {
            if (Top < Offset)
            {
                ScrollOffset = static_cast<float>(Top);
            }
            else if (Top + Height > Offset + WindowHeight)
            {
                // Puts the slot's bottom edge on the window's bottom edge: a slot at 250 with
                // height 50 in a window of 200 gives offset 100.
                ScrollOffset = static_cast<float>(std::max(0.0, Top + Height - WindowHeight));
            }
            return;
        }
        Top += Height;
    }
}

std::int32_t SScrollBox::OnPaint(const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements,
                                 std::int32_t LayerId, bool bParentEnabled) const
{
    ScrollFocusIntoView(AllottedGeometry.GetLocalSize().Y);
    std::vector<FArrangedWidget> Arranged;
    ArrangeChildren(AllottedGeometry, Arranged);
    const FSlateRect Window = AllottedGeometry.GetLayoutBoundingRect();
    OutDrawElements.PushClip(Window);
    std::int32_t MaxLayer = LayerId;
    for (const FArrangedWidget& Child : Arranged)
    {
        // Children wholly outside the window are not painted; their intersection collapses to an
        // empty rectangle.
        if (!Child.Geometry.GetLayoutBoundingRect().IntersectionWith(Window).IsEmpty())
        {
            // Slots sit below one another instead of overlapping, so all start at LayerId + 1 and
            // the highest layer reached is returned.
            MaxLayer =
                std::max(MaxLayer, Child.Widget->Paint(Child.Geometry, OutDrawElements, LayerId + 1, bParentEnabled));
        }
    }
    // Must pair with the PushClip above, or later elements would stay clipped to this window.
    OutDrawElements.PopClip();
    return MaxLayer;
}
