// A panel's place for one child: the child, the padding around it and its alignment in the space given, with
// chainable setters for the slots of each panel (Derived).
#pragma once

#include "Engine/Slate/Margin.h"
#include "Engine/Slate/SlateEnums.h"

#include <memory>

class SWidget;

struct FSlotBase
{
    std::shared_ptr<SWidget> Widget;
    FMargin SlotPadding;
    EHorizontalAlignment HAlignment = HAlign_Fill;
    EVerticalAlignment VAlignment = VAlign_Fill;
};

template <typename Derived> struct TSlotBase : FSlotBase
{
    Derived& Padding(const FMargin& Value)
    {
        SlotPadding = Value;
        return Me();
    }
    Derived& HAlign(EHorizontalAlignment Value)
    {
        HAlignment = Value;
        return Me();
    }
    Derived& VAlign(EVerticalAlignment Value)
    {
        VAlignment = Value;
        return Me();
    }
    Derived& operator[](std::shared_ptr<SWidget> Content)
    {
        Widget = std::move(Content);
        return Me();
    }

protected:
    Derived& Me() { return static_cast<Derived&>(*this); }
};

// The offset and size of a child aligned inside Allotted (padding removed); fill takes the whole axis, other
// alignments take the child's desired size clamped to the space.
struct FAlignedChild
{
    double Offset = 0.0;
    double Size = 0.0;
};
FAlignedChild AlignChild(double Allotted, double Desired, double PaddingBefore, double PaddingAfter, int Alignment);
