/*
 * Implements a box as two corners plus a validity flag. Growth by points or boxes starts from the
 * invalid state, and the tests, overlap and transforms check the flag before they trust the
 * corners. Corners are not sorted, so the tests rely on Min not exceeding Max on each axis.
 */
#include "Engine/Core/Box.h"

#include "Engine/Core/Matrix.h"
#include "Engine/Core/Transform.h"

FBox::FBox(std::span<const FVector> Points)
{
    for (const FVector& Point : Points)
    {
        *this += Point;
    }
}

FBox& FBox::operator+=(const FVector& Point)
{
    if (bIsValid)
    {
        Min = Min.ComponentMin(Point);
        Max = Max.ComponentMax(Point);
    }
    else
    {
        // The first point replaces both corners; taking the minimum with the default corners
        // instead could pull an unrelated point into the box.
        Min = Point;
        Max = Point;
        bIsValid = true;
    }
    return *this;
}

FBox& FBox::operator+=(const FBox& Other)
{
    if (!Other.bIsValid)
    {
        return *this;
    }
    if (bIsValid)
    {
        Min = Min.ComponentMin(Other.Min);
        Max = Max.ComponentMax(Other.Max);
    }
    else
    {
        *this = Other;
    }
    return *this;
}

bool FBox::operator==(const FBox& Other) const
{
    if (!bIsValid || !Other.bIsValid)
    {
        // Leftover corner values of invalid boxes are ignored, so two of them compare equal
        // whatever they hold.
        return bIsValid == Other.bIsValid;
    }
    return Min == Other.Min && Max == Other.Max;
}

bool FBox::Equals(const FBox& Other, double Tolerance) const
{
    if (!bIsValid || !Other.bIsValid)
    {
        return bIsValid == Other.bIsValid;
    }
    return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
}

bool FBox::Intersect(const FBox& Other) const
{
    if (!bIsValid || !Other.bIsValid)
    {
        return false;
    }
    // Two boxes are apart as soon as one axis separates them. The comparisons are strict, so X
    // ranges 0..5 and 5..9 still meet at 5.
    return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y ||
             Min.Z > Other.Max.Z || Other.Min.Z > Max.Z);
}

bool FBox::IntersectXY(const FBox& Other) const
{
    if (!bIsValid || !Other.bIsValid)
    {
        return false;
    }
    return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y);
}

FBox FBox::Overlap(const FBox& Other) const
{
    if (!Intersect(Other))
    {
        return FBox();
    }
    // The larger minimum and the smaller maximum bound the shared part: X ranges 0..10 and 6..15
    // give 6..10. Boxes that merely touch give a valid box of zero thickness.
    return FBox(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
}

bool FBox::IsInside(const FVector& Point) const
{
    return bIsValid && Point.X > Min.X && Point.X < Max.X && Point.Y > Min.Y && Point.Y < Max.Y && Point.Z > Min.Z &&
           Point.Z < Max.Z;
}

bool FBox::IsInsideOrOn(const FVector& Point) const
{
    return bIsValid && Point.X >= Min.X && Point.X <= Max.X && Point.Y >= Min.Y && Point.Y <= Max.Y &&
           Point.Z >= Min.Z && Point.Z <= Max.Z;
}

bool FBox::IsInside(const FBox& Other) const
{
    // Two opposite corners are enough, since the faces of both boxes are parallel to the axes. A
    // box is not inside itself, because its corners lie on its own faces.
    return Other.bIsValid && IsInside(Other.Min) && IsInside(Other.Max);
}

bool FBox::IsInsideXY(const FVector& Point) const
{
    return bIsValid && Point.X > Min.X && Point.X < Max.X && Point.Y > Min.Y && Point.Y < Max.Y;
}

FBox FBox::ExpandBy(const FVector& Negative, const FVector& Positive) const
{
    if (!bIsValid)
    {
        return *this;
    }
    // Both amounts point outward, so Negative is subtracted: X range 0..10 with 2 and 3 becomes
    // -2..13.
    return FBox(Min - Negative, Max + Positive);
}

FBox FBox::ShiftBy(const FVector& Offset) const
{
    if (!bIsValid)
    {
        return *this;
    }
    return FBox(Min + Offset, Max + Offset);
}

FVector FBox::GetClosestPointTo(const FVector& Point) const
{
    // Works on the corners without checking bIsValid, so callers need a valid box.
    return {FMath::Clamp(Point.X, Min.X, Max.X), FMath::Clamp(Point.Y, Min.Y, Max.Y),
            FMath::Clamp(Point.Z, Min.Z, Max.Z)};
}

double FBox::ComputeSquaredDistanceToPoint(const FVector& Point) const
{
    // Zero for a point inside or on a face. For a box of 0..10 on each axis, the point (13, 14, 5)
    // is nearest to (10, 10, 5), giving 9 + 16 = 25.
    return FVector::DistSquared(Point, GetClosestPointTo(Point));
}

namespace
{
// Shared by the three transforms, which differ just in the point mapping. The result is again
// axis-aligned, so a rotation usually enlarges it, and transforming back need not restore the
// original box.
template <typename MapPoint> FBox TransformCorners(const FBox& Box, MapPoint&& Map)
{
    if (!Box.bIsValid)
    {
        return Box;
    }
    FBox Result;
    for (int Corner = 0; Corner < 8; ++Corner)
    {
        // Bits 0, 1 and 2 of Corner choose Max over Min for X, Y and Z: corner 5 (binary 101) is
        // Max.X, Min.Y, Max.Z.
        const FVector Point((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
                            (Corner & 4) ? Box.Max.Z : Box.Min.Z);
        Result += Map(Point);
    }
    return Result;
}
} // namespace

FBox FBox::TransformBy(const FTransform& Transform) const
{
    return TransformCorners(*this, [&Transform](const FVector& P) { return Transform.TransformPosition(P); });
}

FBox FBox::TransformBy(const FMatrix& Matrix) const
{
    return TransformCorners(*this, [&Matrix](const FVector& P) { return Matrix.TransformPosition(P); });
}

FBox FBox::InverseTransformBy(const FTransform& Transform) const
{
    return TransformCorners(*this, [&Transform](const FVector& P) { return Transform.InverseTransformPosition(P); });
}

std::string FBox::ToString() const
{
    return std::string("IsValid=") + (bIsValid ? "true" : "false") + " Min=(" + Min.ToString() + ") Max=(" +
           Max.ToString() + ")";
}
