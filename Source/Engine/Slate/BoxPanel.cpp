/*
 * Lays out slots one after another along the box's axis. ComputeDesiredSize adds sizes along that
 * axis and takes the largest across it. ArrangeChildren makes two passes over the slots: the first
 * finds how much space is left for fill slots, the second places each child and moves the position
 * on.
 */
#include "Engine/Slate/BoxPanel.h"

#include "Engine/Slate/CompoundWidget.h"

#include <algorithm>

SBoxPanel::FSlot& SBoxPanel::AddSlot()
{
    Slots.emplace_back();
    return Slots.back();
}

std::size_t SBoxPanel::RemoveSlot(const std::shared_ptr<SWidget>& Widget)
{
    const std::size_t Before = Slots.size();
    // The comparison is by pointer, so a null Widget removes the slots that hold no widget.
    Slots.erase(
        std::remove_if(Slots.begin(), Slots.end(), [&Widget](const FSlot& Slot) { return Slot.Widget == Widget; }),
        Slots.end());
    return Before - Slots.size();
}

void SBoxPanel::ClearChildren()
{
    Slots.clear();
}

std::vector<std::shared_ptr<SWidget>> SBoxPanel::GetChildren() const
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

FVector2D SBoxPanel::ComputeDesiredSize(float) const
{
    // Index 0 is X and 1 is Y, so 1 - Axis names the direction across the box and one code path
    // serves rows and columns.
    const int Axis = Orientation == EOrientation::Horizontal ? 0 : 1;
    FVector2D Desired;
    for (const FSlot& Slot : Slots)
    {
        FVector2D Size = SlotDesiredSize(Slot);
        if (Slot.Widget == nullptr || Slot.Widget->GetVisibility() == EVisibility::Collapsed)
        {
            continue;
        }
        if (Slot.MaxSize > 0.0f)
        {
            Size[Axis] = std::min(Size[Axis], static_cast<double>(Slot.MaxSize));
        }
        Desired[Axis] += Size[Axis];
        // Across the axis the largest slot decides: children 20 and 30 high in a row need 30, not
        // 50.
        Desired[1 - Axis] = std::max(Desired[1 - Axis], Size[1 - Axis]);
    }
    return Desired;
}

void SBoxPanel::ArrangeChildren(const FGeometry& AllottedGeometry, std::vector<FArrangedWidget>& Out) const
{
    const int Axis = Orientation == EOrientation::Horizontal ? 0 : 1;
    const FVector2D Allotted = AllottedGeometry.GetLocalSize();
    // An empty slot still takes its padding and, when it fills, its share of the space.
    const auto Shown = [](const FSlot& Slot)
    { return Slot.Widget == nullptr || Slot.Widget->GetVisibility() != EVisibility::Collapsed; };
    const auto DesiredOf = [](const FSlot& Slot)
    { return Slot.Widget != nullptr ? Slot.Widget->GetDesiredSize() : FVector2D(); };
    const auto AxisPadding = [Axis](const FSlot& Slot) {
        return Axis == 0 ? Slot.SlotPadding.Left + Slot.SlotPadding.Right
                         : Slot.SlotPadding.Top + Slot.SlotPadding.Bottom;
    };

    // The space for fill slots is known only after all shown slots are summed, hence the separate
    // pass. With 300 allotted, an auto slot of 100 and fill weights 1 and 3 without padding, 200
    // is left and the shares are 50 and 150.
    double FixedTotal = 0.0;
    double WeightTotal = 0.0;
    for (const FSlot& Slot : Slots)
    {
        if (!Shown(Slot))
        {
            continue;
        }
        if (Slot.bFill)
        {
            FixedTotal += AxisPadding(Slot);
            // A negative weight counts as 0 here and in the second pass, so the shares stay
            // consistent with the total.
            WeightTotal += std::max(0.0f, Slot.FillWeight);
        }
        else
        {
            double Size = DesiredOf(Slot)[Axis];
            if (Slot.MaxSize > 0.0f)
            {
                Size = std::min(Size, static_cast<double>(Slot.MaxSize));
            }
            FixedTotal += Size + AxisPadding(Slot);
        }
    }
    // When the fixed sizes exceed the allotted space, fill slots get 0; auto slots are not shrunk
    // and run past the end.
    const double FillSpace = std::max(0.0, Allotted[Axis] - FixedTotal);

    double Position = 0.0;
    for (const FSlot& Slot : Slots)
    {
        if (!Shown(Slot))
        {
            continue;
        }
        double Content = 0.0;
        if (Slot.bFill)
        {
            // The check avoids dividing by zero when all fill weights are 0.
            Content = WeightTotal > 0.0 ? FillSpace * std::max(0.0f, Slot.FillWeight) / WeightTotal : 0.0;
        }
        else
        {
            Content = DesiredOf(Slot)[Axis];
        }
        // The cap comes after the shares are worked out, so what a capped fill slot gives up is
        // not handed to the others: a share of 150 capped at 100 leaves 50 unused.
        if (Slot.MaxSize > 0.0f)
        {
            Content = std::min(Content, static_cast<double>(Slot.MaxSize));
        }
        const double Before = Axis == 0 ? Slot.SlotPadding.Left : Slot.SlotPadding.Top;
        const double After = Axis == 0 ? Slot.SlotPadding.Right : Slot.SlotPadding.Bottom;
        const FVector2D Desired = DesiredOf(Slot);
        // Along the axis the slot's own alignment places the child inside its share; across it, as in any slot.
        const FAlignedChild Along =
            AlignChild(Content + Before + After, Desired[Axis], Before, After,
                       Axis == 0 ? static_cast<int>(Slot.HAlignment) : static_cast<int>(Slot.VAlignment));
        const FAlignedChild Across = Axis == 0 ? AlignChild(Allotted.Y, Desired.Y, Slot.SlotPadding.Top,
                                                            Slot.SlotPadding.Bottom, static_cast<int>(Slot.VAlignment))
                                               : AlignChild(Allotted.X, Desired.X, Slot.SlotPadding.Left,
                                                            Slot.SlotPadding.Right, static_cast<int>(Slot.HAlignment));
        FVector2D Offset;
        FVector2D Size;
        Offset[Axis] = Position + Along.Offset;
        Size[Axis] = Along.Size;
        Offset[1 - Axis] = Across.Offset;
        Size[1 - Axis] = Across.Size;
        if (Slot.Widget != nullptr)
        {
            Out.push_back(FArrangedWidget{Slot.Widget, AllottedGeometry.MakeChild(Offset, Size)});
        }
        // An empty slot produces no arranged widget but still moves the position on, which keeps
        // later slots in place.
        Position += Content + Before + After;
    }
}
