/*
 * Checks the axis-aligned box: growing it by points and boxes, testing overlap and containment,
 * moving it, and transforming it. The validity flag runs through these tests, because an empty box
 * must stay empty through expanding and transforming and must not bring its zero corners into a
 * merge. Expected corners are exact except in the transform test, where rotation calls for a
 * tolerance.
 */
#include "Engine/Core/Box.h"
#include "Engine/Core/Transform.h"
#include "MathTestHelpers.h"

#include <gtest/gtest.h>

#include <vector>

TEST(Box, StartsInvalidAndGrowsByPoints)
{
    FBox Box;
    EXPECT_FALSE(Box.bIsValid);
    EXPECT_FALSE(Box.IsInsideOrOn(FVector::ZeroVector)) << "an empty box holds nothing, not even its zero corners";
    Box += FVector(5.0, -2.0, 1.0);
    EXPECT_TRUE(Box.bIsValid);
    EXPECT_EQ(Box.Min, FVector(5.0, -2.0, 1.0)) << "the first point replaces the zero corners";
    EXPECT_EQ(Box.Max, FVector(5.0, -2.0, 1.0));
    Box += FVector(-1.0, 3.0, 0.5);
    Box += FVector(2.0, 0.0, 4.0);
    EXPECT_EQ(Box.Min, FVector(-1.0, -2.0, 0.5));
    EXPECT_EQ(Box.Max, FVector(5.0, 3.0, 4.0));
    EXPECT_EQ(Box.GetCenter(), FVector(2.0, 0.5, 2.25));
    EXPECT_EQ(Box.GetExtent(), FVector(3.0, 2.5, 1.75));
    EXPECT_EQ(Box.GetSize(), FVector(6.0, 5.0, 3.5));

    const std::vector<FVector> Points = {FVector(5.0, -2.0, 1.0), FVector(-1.0, 3.0, 0.5), FVector(2.0, 0.0, 4.0)};
    EXPECT_EQ(FBox(Points), Box);
    EXPECT_FALSE(FBox(std::span<const FVector>()).bIsValid);

    FBox Merged;
    Merged += FBox();
    EXPECT_FALSE(Merged.bIsValid) << "adding an empty box adds nothing";
    Merged += Box;
    Merged += FBox(FVector(10.0), FVector(11.0));
    // The lower corner comes from the first box and the upper one from the second; the origin is
    // no corner of either.
    EXPECT_EQ(Merged, FBox(FVector(-1.0, -2.0, 0.5), FVector(11.0)));
}

TEST(Box, IntersectionAndContainment)
{
    const FBox A(FVector(0.0), FVector(10.0));
    struct FCase
    {
        const char* Name;
        FBox Other;
        bool bIntersects;
    };
    // Boxes that share just a face count as intersecting, while a gap on a single axis is enough
    // to separate them. The loop asks both ways round, since the answer must not depend on which
    // box is the caller.
    const FCase Cases[] = {
        {"overlapping", FBox(FVector(5.0), FVector(15.0)), true},
        {"touching a face", FBox(FVector(10.0, 0.0, 0.0), FVector(20.0, 10.0, 10.0)), true},
        {"apart in Z only", FBox(FVector(0.0, 0.0, 10.5), FVector(10.0, 10.0, 20.0)), false},
        {"inside", FBox(FVector(2.0), FVector(3.0)), true},
        {"invalid", FBox(), false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(A.Intersect(Case.Other), Case.bIntersects) << Case.Name;
        EXPECT_EQ(Case.Other.Intersect(A), Case.bIntersects) << Case.Name;
    }
    EXPECT_EQ(A.Overlap(FBox(FVector(5.0), FVector(15.0))), FBox(FVector(5.0), FVector(10.0)));
    // Boxes that do not meet give an invalid box, not one with its corners swapped.
    EXPECT_FALSE(A.Overlap(FBox(FVector(11.0), FVector(12.0))).bIsValid);
    // The other box lies 40 units above this one; the XY test ignores Z and still finds them
    // overlapping.
    EXPECT_TRUE(A.IntersectXY(FBox(FVector(0.0, 0.0, 50.0), FVector(1.0, 1.0, 60.0))));

    EXPECT_TRUE(A.IsInside(FVector(5.0)));
    EXPECT_FALSE(A.IsInside(FVector(10.0, 5.0, 5.0))) << "a point on a face is not strictly inside";
    EXPECT_TRUE(A.IsInsideOrOn(FVector(10.0, 5.0, 5.0)));
    EXPECT_TRUE(A.IsInside(FBox(FVector(1.0), FVector(9.0))));
    EXPECT_FALSE(A.IsInside(FBox(FVector(1.0), FVector(10.0))));
    EXPECT_TRUE(A.IsInsideXY(FVector(5.0, 5.0, 100.0)));
}

TEST(Box, ExpandShiftAndDistance)
{
    const FBox A(FVector(0.0), FVector(10.0));
    EXPECT_EQ(A.ExpandBy(2.0), FBox(FVector(-2.0), FVector(12.0)));
    EXPECT_EQ(A.ExpandBy(-1.0), FBox(FVector(1.0), FVector(9.0)));
    // The first vector pushes the lower corner outwards and the second the upper one: X goes from
    // 0 to -1, Z from 10 to 13.
    EXPECT_EQ(A.ExpandBy(FVector(1.0, 0.0, 0.0), FVector(0.0, 0.0, 3.0)),
              FBox(FVector(-1.0, 0.0, 0.0), FVector(10.0, 10.0, 13.0)));
    EXPECT_FALSE(FBox().ExpandBy(5.0).bIsValid);
    EXPECT_EQ(A.ShiftBy(FVector(1.0, 2.0, 3.0)), FBox(FVector(1.0, 2.0, 3.0), FVector(11.0, 12.0, 13.0)));
    // The argument is the new centre, not a corner or an offset: the centre moves from 5 to 0 and
    // the half-size of 5 stays.
    EXPECT_EQ(A.MoveTo(FVector(0.0)), FBox(FVector(-5.0), FVector(5.0)));
    EXPECT_EQ(A.GetClosestPointTo(FVector(-3.0, 5.0, 20.0)), FVector(0.0, 5.0, 10.0));
    // The point is 3 outside in X, level in Y and 4 outside in Z, so 9 + 16 = 25.
    EXPECT_DOUBLE_EQ(A.ComputeSquaredDistanceToPoint(FVector(-3.0, 5.0, 14.0)), 25.0);
    EXPECT_DOUBLE_EQ(A.ComputeSquaredDistanceToPoint(FVector(3.0)), 0.0);
    EXPECT_EQ(FBox::BuildAABB(FVector(1.0), FVector(2.0, 3.0, 4.0)),
              FBox(FVector(-1.0, -2.0, -3.0), FVector(3.0, 4.0, 5.0)));
}

TEST(Box, TransformByEnclosesTheMovedCorners)
{
    const FBox Unit(FVector(-50.0), FVector(50.0));
    const FTransform T(FRotator(0.0, 45.0, 0.0), FVector(100.0, 0.0, 0.0), FVector(1.0, 1.0, 2.0));
    const FBox Moved = Unit.TransformBy(T);
    // Turned 45 degrees about Z, a corner at (50, 50) lies on an axis at 50 * sqrt(2), about 70.7.
    // Z is not affected by the turn and just doubles from 50 to 100.
    const double Reach = 50.0 * std::sqrt(2.0);
    EXPECT_TRUE(
        Moved.Equals(FBox(FVector(100.0 - Reach, -Reach, -100.0), FVector(100.0 + Reach, Reach, 100.0)), 1e-12));
    EXPECT_TRUE(Moved.Equals(Unit.TransformBy(T.ToMatrixWithScale()), 1e-12));
    // Each transform encloses the turned corners in a new upright box, so going there and back
    // gives a larger box than the first. The test therefore asks for containment, not equality.
    EXPECT_TRUE(FBox(FVector(1.0), FVector(2.0)).TransformBy(T).InverseTransformBy(T).IsInsideOrOn(FVector(1.5)));
    EXPECT_FALSE(FBox().TransformBy(T).bIsValid);
}
