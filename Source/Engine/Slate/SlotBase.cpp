/*
 * Places a child along one axis of its slot.
 */
#include "Engine/Slate/SlotBase.h"

#include <algorithm>

FAlignedChild AlignChild(double Allotted, double Desired, double PaddingBefore, double PaddingAfter, int Alignment)
{
    // Padding larger than the slot leaves 0, not a negative size.
    const double Space = std::max(0.0, Allotted - PaddingBefore - PaddingAfter);
    // The enums share their numbering: 0 fill, 1 start, 2 centre, 3 end.
    if (Alignment == 0)
    {
        return {PaddingBefore, Space};
    }
    const double Size = std::min(Desired, Space);
    switch (Alignment)
    {
    case 2:
        // Allotted 100, padding 10 and 10, desired 40: space 80, offset 10 + 20 = 30.
        return {PaddingBefore + (Space - Size) / 2.0, Size};
    case 3:
        return {PaddingBefore + Space - Size, Size};
    default:
        return {PaddingBefore, Size};
    }
}
