// FBox: an axis-aligned box (double precision, engine space) that starts invalid and grows to hold the points and
// boxes added to it.
#pragma once

#include "Engine/Core/Vector.h"

#include <span>
#include <string>

struct FMatrix;
struct FTransform;

struct FBox
{
    FVector Min;
    FVector Max;
    // False until something has been added; Min and Max mean nothing while false.
    bool bIsValid = false;

    // The empty (invalid) box.
    constexpr FBox() = default;
    // The box from InMin to InMax, valid whatever the order of the corners.
    constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
    // The smallest box holding every point; invalid when there are none.
    explicit FBox(std::span<const FVector> Points);

    static FBox BuildAABB(const FVector& Origin, const FVector& Extent) { return {Origin - Extent, Origin + Extent}; }

    // Grows to hold the point; the first point makes a valid box of zero size.
    FBox& operator+=(const FVector& Point);
    // Grows to hold the other box; an invalid other box changes nothing.
    FBox& operator+=(const FBox& Other);
    FBox operator+(const FVector& Point) const { return FBox(*this) += Point; }
    FBox operator+(const FBox& Other) const { return FBox(*this) += Other; }
    // Two invalid boxes are equal; otherwise both valid with equal corners.
    bool operator==(const FBox& Other) const;
    bool operator!=(const FBox& Other) const { return !(*this == Other); }
    bool Equals(const FBox& Other, double Tolerance = FMath::KindaSmallNumber) const;

    // Boxes that touch intersect; an invalid box intersects nothing.
    bool Intersect(const FBox& Other) const;
    bool IntersectXY(const FBox& Other) const;
    // The common part of two intersecting boxes, else the invalid box.
    FBox Overlap(const FBox& Other) const;
    // Strictly inside (a point on a face is outside).
    bool IsInside(const FVector& Point) const;
    // Inside or on a face.
    bool IsInsideOrOn(const FVector& Point) const;
    // The other box lies strictly inside this one.
    bool IsInside(const FBox& Other) const;
    bool IsInsideXY(const FVector& Point) const;

    // Every face moved outward by W (inward when W is negative); an invalid box stays invalid.
    FBox ExpandBy(double W) const { return ExpandBy(FVector(W), FVector(W)); }
    FBox ExpandBy(const FVector& V) const { return ExpandBy(V, V); }
    FBox ExpandBy(const FVector& Negative, const FVector& Positive) const;
    FBox ShiftBy(const FVector& Offset) const;
    FBox MoveTo(const FVector& Destination) const { return ShiftBy(Destination - GetCenter()); }

    FVector GetCenter() const { return (Min + Max) * 0.5; }
    // Half the size on each axis.
    FVector GetExtent() const { return (Max - Min) * 0.5; }
    FVector GetSize() const { return Max - Min; }
    double GetVolume() const { return (Max.X - Min.X) * (Max.Y - Min.Y) * (Max.Z - Min.Z); }
    void GetCenterAndExtents(FVector& OutCenter, FVector& OutExtent) const
    {
        OutExtent = GetExtent();
        OutCenter = Min + OutExtent;
    }

    // The point of the box nearest to Point (Point itself when inside).
    FVector GetClosestPointTo(const FVector& Point) const;
    double ComputeSquaredDistanceToPoint(const FVector& Point) const;

    // The box around the eight transformed corners; an invalid box stays invalid.
    FBox TransformBy(const FTransform& Transform) const;
    FBox TransformBy(const FMatrix& Matrix) const;
    FBox InverseTransformBy(const FTransform& Transform) const;

    // "IsValid=... Min=(...) Max=(...)".
    std::string ToString() const;
};
