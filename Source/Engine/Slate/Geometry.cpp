/*
 * Converts a widget's accumulated transform into pixel rectangles for hit tests and bounds, and
 * composes it with a child's placement.
 */
#include "Engine/Slate/Geometry.h"

#include <algorithm>

FSlateRect FSlateRect::IntersectionWith(const FSlateRect& Other) const
{
    FSlateRect Result;
    Result.Left = std::max(Left, Other.Left);
    Result.Top = std::max(Top, Other.Top);
    // Clamping to Left keeps disjoint spans from giving a negative width: 0..10 and 20..30 give
    // Left 20 and Right 20, which IsEmpty reports.
    Result.Right = std::max(Result.Left, std::min(Right, Other.Right));
    Result.Bottom = std::max(Result.Top, std::min(Bottom, Other.Bottom));
    return Result;
}

bool FGeometry::IsUnderLocation(const FVector2D& AbsolutePoint) const
{
    return GetLayoutBoundingRect().ContainsPoint(AbsolutePoint);
}

FSlateRect FGeometry::GetLayoutBoundingRect() const
{
    const FVector2D Position = GetAbsolutePosition();
    const FVector2D Size = GetAbsoluteSize();
    return FSlateRect{Position.X, Position.Y, Position.X + Size.X, Position.Y + Size.Y};
}

FGeometry FGeometry::MakeChild(const FVector2D& LocalOffset, const FVector2D& ChildSize, double ChildScale) const
{
    // A parent of scale 2 at (100, 50) puts a child offset by (10, 5) at pixel (120, 60).
    return FGeometry(ChildSize, AccumulatedTransform.Concatenate(FSlateLayoutTransform(ChildScale, LocalOffset)));
}
