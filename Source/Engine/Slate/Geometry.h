// Where a widget is: its local size and the accumulated transform (uniform scale, then translation) from its
// local space to the viewport's pixels, plus the paint geometry that draw elements carry.
#pragma once

#include "Engine/Core/Vector2D.h"

// Maps a point p of some local space to Scale * p + Translation in its parent's space.
struct FSlateLayoutTransform
{
    constexpr FSlateLayoutTransform() = default;
    constexpr explicit FSlateLayoutTransform(double InScale, FVector2D InTranslation = FVector2D())
        : Scale(InScale), Translation(InTranslation)
    {
    }
    constexpr explicit FSlateLayoutTransform(FVector2D InTranslation) : Translation(InTranslation) {}

    FVector2D TransformPoint(const FVector2D& Point) const { return Point * Scale + Translation; }
    FVector2D TransformVector(const FVector2D& Vector) const { return Vector * Scale; }
    // Local first, then this: the transform of a space nested inside this one.
    FSlateLayoutTransform Concatenate(const FSlateLayoutTransform& Local) const
    {
        return FSlateLayoutTransform(Scale * Local.Scale, TransformPoint(Local.Translation));
    }
    FSlateLayoutTransform Inverse() const
    {
        const double InverseScale = Scale != 0.0 ? 1.0 / Scale : 0.0;
        return FSlateLayoutTransform(InverseScale, Translation * -InverseScale);
    }

    double Scale = 1.0;
    FVector2D Translation;
};

// A rectangle in viewport pixels (left, top, right, bottom).
struct FSlateRect
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;

    bool ContainsPoint(const FVector2D& Point) const
    {
        return Point.X >= Left && Point.X < Right && Point.Y >= Top && Point.Y < Bottom;
    }
    FSlateRect IntersectionWith(const FSlateRect& Other) const;
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
};

// The geometry a draw element is placed with: its box (in element units, from the element's origin) and the
// transform from element units to viewport pixels.
struct FPaintGeometry
{
    FVector2D LocalSize;
    FSlateLayoutTransform Transform;

    FVector2D GetAbsolutePosition() const { return Transform.Translation; }
    FVector2D GetAbsoluteSize() const { return LocalSize * Transform.Scale; }
    double GetScale() const { return Transform.Scale; }
};

class FGeometry
{
public:
    FGeometry() = default;
    FGeometry(const FVector2D& InLocalSize, const FSlateLayoutTransform& InAccumulated)
        : LocalSize(InLocalSize), AccumulatedTransform(InAccumulated)
    {
    }
    // The geometry of a whole surface of Size pixels.
    static FGeometry MakeRoot(const FVector2D& Size) { return FGeometry(Size, FSlateLayoutTransform()); }

    const FVector2D& GetLocalSize() const { return LocalSize; }
    const FSlateLayoutTransform& GetAccumulatedTransform() const { return AccumulatedTransform; }
    FVector2D GetAbsolutePosition() const { return AccumulatedTransform.Translation; }
    FVector2D GetAbsoluteSize() const { return LocalSize * AccumulatedTransform.Scale; }
    double GetScale() const { return AccumulatedTransform.Scale; }

    FVector2D LocalToAbsolute(const FVector2D& LocalPoint) const
    {
        return AccumulatedTransform.TransformPoint(LocalPoint);
    }
    FVector2D AbsoluteToLocal(const FVector2D& AbsolutePoint) const
    {
        return AccumulatedTransform.Inverse().TransformPoint(AbsolutePoint);
    }
    // True when the viewport point lies in this geometry's box (left and top edges included).
    bool IsUnderLocation(const FVector2D& AbsolutePoint) const;
    FSlateRect GetLayoutBoundingRect() const;

    // A child placed at LocalOffset with ChildSize in this geometry's units, its own units scaled by ChildScale.
    FGeometry MakeChild(const FVector2D& LocalOffset, const FVector2D& ChildSize, double ChildScale = 1.0) const;

    // The whole box of this geometry.
    FPaintGeometry ToPaintGeometry() const { return FPaintGeometry{LocalSize, AccumulatedTransform}; }
    // An element of Size element units whose units map into this geometry's local space by LocalTransform
    // (design units to local, for example).
    FPaintGeometry ToPaintGeometry(const FVector2D& Size, const FSlateLayoutTransform& LocalTransform) const
    {
        return FPaintGeometry{Size, AccumulatedTransform.Concatenate(LocalTransform)};
    }
    // An element at Offset with Size, both in local units.
    FPaintGeometry ToPaintGeometry(const FVector2D& Offset, const FVector2D& Size) const
    {
        return ToPaintGeometry(Size, FSlateLayoutTransform(Offset));
    }

private:
    FVector2D LocalSize;
    FSlateLayoutTransform AccumulatedTransform;
};
