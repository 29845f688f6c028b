#include "Drovane/Vehicle/SceneContact/KorvathFacetSampler.h"

#include "Engine/Physics/ConvexHullGeometry.h"
#include "Engine/Physics/ImplicitObject.h"
#include "Engine/Physics/TriangleMeshGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// A wheel box (cm) from -Reach to +Reach in plan and MinZ..MaxZ in height.
FKorvathWheelQueryBox WheelBox(double Reach = 500.0, double MinZ = -500.0, double MaxZ = 500.0)
{
    FKorvathWheelQueryBox Box;
    Box.MinX = -Reach;
    Box.MinY = -Reach;
    Box.MaxX = Reach;
    Box.MaxY = Reach;
    Box.MinZ = MinZ;
    Box.MaxZ = MaxZ;
    Box.bValid = true;
    return Box;
}

struct FConversion
{
    bool bSuccess = true;
    std::vector<FKorvathContactTriangle> Triangles;
};

FConversion Convert(const std::shared_ptr<const FImplicitObject>& Leaf, const FTransform& At,
                    const FKorvathWheelQueryBox& Box = WheelBox())
{
    FConversion Out;
    FKorvathLeafConversion Context;
    Context.Box = &Box;
    Context.BaseSample.Friction = 0.5;
    Context.CenterOfMass = {1.0, 2.0, 3.0};
    Context.Triangles = &Out.Triangles;
    ConvertLeafGeometry(Context, Leaf.get(), At);
    Out.bSuccess = Context.bSuccess;
    return Out;
}

double PlanArea(const FKorvathContactTriangle& T)
{
    return 0.5 * ((T.V1.X - T.V0.X) * (T.V2.Y - T.V0.Y) - (T.V1.Y - T.V0.Y) * (T.V2.X - T.V0.X));
}

double TotalArea(const std::vector<FKorvathContactTriangle>& Triangles)
{
    double Sum = 0.0;
    for (const FKorvathContactTriangle& T : Triangles)
    {
        Sum += PlanArea(T);
    }
    return Sum;
}

// Height of the triangle's bottom plane under a plan point.
double BottomAt(const FKorvathContactTriangle& T, double X, double Y)
{
    return (T.BottomPlane[3] - T.BottomPlane[0] * X - T.BottomPlane[1] * Y) / T.BottomPlane[2];
}

// The 12 triangles of the box Min..Max (cm), wound outward, offset by Base into one index list.
void AppendBoxMesh(const FVector& Min, const FVector& Max, std::vector<FVector>& Positions,
                   std::vector<std::int32_t>& Indices)
{
    const std::int32_t Base = static_cast<std::int32_t>(Positions.size());
    for (int I = 0; I < 8; ++I)
    {
        Positions.emplace_back((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z);
    }
    // Each quad is listed counter-clockwise seen from outside.
    static constexpr int Quads[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                        {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& Q : Quads)
    {
        for (const int Corner : {Q[0], Q[1], Q[2], Q[0], Q[2], Q[3]})
        {
            Indices.push_back(Base + Corner);
        }
    }
}

std::shared_ptr<const FImplicitObject> BoxMesh(const FVector& Min, const FVector& Max)
{
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Indices;
    AppendBoxMesh(Min, Max, Positions, Indices);
    return FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Positions, Indices));
}
} // namespace

// A box lying under the wheel: only its top face makes contact triangles (two), each on the top plane with the
// box's bottom as its bottom plane, carrying the body's sample with an upward normal and its centre of mass.
TEST(KorvathFacetSampler, AxisAlignedBoxGivesItsTopOverItsBottom)
{
    const FConversion Out =
        Convert(FImplicitObject::MakeBox(FVector(-50, -40, -10), FVector(50, 40, 10)), FTransform(FVector(0, 0, 30)));
    ASSERT_TRUE(Out.bSuccess);
    ASSERT_EQ(Out.Triangles.size(), 2u);
    for (const FKorvathContactTriangle& T : Out.Triangles)
    {
        for (const FKorvathCourseVector& V : {T.V0, T.V1, T.V2})
        {
            EXPECT_DOUBLE_EQ(V.Z, 0.4);
        }
        EXPECT_GT(PlanArea(T), 0.0) << "counter-clockwise seen from above";
        EXPECT_TRUE(T.bHasBottomPlane);
        EXPECT_NEAR(BottomAt(T, 0.1, 0.1), 0.2, 1e-12);
        EXPECT_EQ(T.Sample.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0}));
        EXPECT_EQ(T.Sample.Friction, 0.5);
        EXPECT_EQ(T.SamplePoint, (FKorvathCourseVector{1.0, 2.0, 3.0}));
        EXPECT_EQ(T.Owner, nullptr);
    }
    EXPECT_NEAR(TotalArea(Out.Triangles), 1.0 * 0.8, 1e-12);
}

// What kinds of leaf have a slab form, and how much top surface each gives inside a generous wheel box.
TEST(KorvathFacetSampler, LeafKindsAndTheirTopSurface)
{
    const std::vector<FVector> Sheet = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
    const std::vector<FVector> Pyramid = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}, {0, 0, 40}};
    const std::shared_ptr<const FImplicitObject> Closed = BoxMesh(FVector(0, -50, 0), FVector(100, 50, 20));
    struct FCase
    {
        const char* Name;
        std::shared_ptr<const FImplicitObject> Leaf;
        bool bSuccess;
        double Area; // m2 of plan
    };
    const FCase Cases[] = {
        {"sphere", FImplicitObject::MakeSphere(FVector(), 30.0), false, 0.0},
        {"capsule", FImplicitObject::MakeCapsule(FVector(0, 0, 0), FVector(0, 0, 50), 20.0), false, 0.0},
        {"open sheet",
         FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Sheet, std::vector<std::int32_t>{0, 1, 2, 0, 2, 3})),
         false, 0.0},
        {"convex pyramid", FImplicitObject::MakeConvex(BuildConvexHull(Pyramid)), true, 1.0},
        {"closed mesh", Closed, true, 1.0},
        {"instanced closed mesh", FImplicitObject::MakeInstanced(Closed), true, 1.0},
        {"scaled closed mesh", FImplicitObject::MakeScaled(Closed, FVector(2.0, 0.5, 1.0)), true, 1.0},
        {"mirrored closed mesh", FImplicitObject::MakeScaled(Closed, FVector(-1.0, 1.0, 1.0)), true, 1.0},
    };
    for (const FCase& Case : Cases)
    {
        ASSERT_NE(Case.Leaf, nullptr) << Case.Name;
        const FConversion Out = Convert(Case.Leaf, FTransform::Identity);
        EXPECT_EQ(Out.bSuccess, Case.bSuccess) << Case.Name;
        EXPECT_NEAR(TotalArea(Out.Triangles), Case.Area, 1e-9) << Case.Name;
    }
}

// A mirrored instance of a closed mesh is wound inside out; its slabs must still be the solid's: the same top
// planes over the same bottoms as the solid built directly where the mirror puts it.
TEST(KorvathFacetSampler, MirroredMeshGivesTheSameSlabs)
{
    const FConversion Mirrored =
        Convert(FImplicitObject::MakeScaled(BoxMesh(FVector(0, -50, 0), FVector(100, 50, 20)), FVector(-1, 1, 1)),
                FTransform::Identity);
    const FConversion Direct = Convert(BoxMesh(FVector(-100, -50, 0), FVector(0, 50, 20)), FTransform::Identity);
    ASSERT_TRUE(Mirrored.bSuccess);
    ASSERT_EQ(Mirrored.Triangles.size(), Direct.Triangles.size());
    EXPECT_NEAR(TotalArea(Mirrored.Triangles), TotalArea(Direct.Triangles), 1e-12);
    for (const FKorvathContactTriangle& T : Mirrored.Triangles)
    {
        EXPECT_NEAR(T.V0.Z, 0.2, 1e-12);
        EXPECT_NEAR(T.Sample.Normal.Z, 1.0, 1e-12);
        EXPECT_NEAR(BottomAt(T, -0.5, 0.0), 0.0, 1e-12);
        EXPECT_GE(T.V0.X, -1.0 - 1e-12);
        EXPECT_LE(T.V0.X, 1e-12);
    }
}

// Two boxes stacked in one open mesh: each top surface is paired with the bottom directly below it, never with
// the lower box's bottom through the gap.
TEST(KorvathFacetSampler, StackedSlabsTakeTheNearestBottom)
{
    std::vector<FVector> Positions;
    std::vector<std::int32_t> Indices;
    AppendBoxMesh(FVector(-50, -50, 0), FVector(50, 50, 10), Positions, Indices);
    AppendBoxMesh(FVector(-50, -50, 30), FVector(50, 50, 40), Positions, Indices);
    const FConversion Out =
        Convert(FImplicitObject::MakeTriangleMesh(BuildTriangleMesh(Positions, Indices)), FTransform::Identity);
    ASSERT_TRUE(Out.bSuccess);
    double UpperArea = 0.0;
    double LowerArea = 0.0;
    for (const FKorvathContactTriangle& T : Out.Triangles)
    {
        const double Bottom = BottomAt(T, 0.0, 0.0);
        if (std::abs(T.V0.Z - 0.4) < 1e-12)
        {
            EXPECT_NEAR(Bottom, 0.3, 1e-12) << "upper top over the upper bottom";
            UpperArea += PlanArea(T);
        }
        else
        {
            EXPECT_NEAR(T.V0.Z, 0.1, 1e-12);
            EXPECT_NEAR(Bottom, 0.0, 1e-12) << "lower top over the lower bottom";
            LowerArea += PlanArea(T);
        }
    }
    EXPECT_NEAR(UpperArea, 1.0, 1e-9);
    EXPECT_NEAR(LowerArea, 1.0, 1e-9);
}

// The wheel box trims whole facets only: a top reaching beyond it in plan stays whole, a slab wholly above its top
// or below its floor gives nothing, and a facet wholly beside it is dropped.
TEST(KorvathFacetSampler, WheelBoxRejectsOnlyWholeFacetsAndSlabsOutsideIt)
{
    const std::shared_ptr<const FImplicitObject> Slab =
        FImplicitObject::MakeBox(FVector(-50, -50, 0), FVector(50, 50, 10));
    struct FCase
    {
        const char* Name;
        FKorvathWheelQueryBox Box;
        double Area; // m2
    };
    FKorvathWheelQueryBox Beside = WheelBox(20.0);
    Beside.MinX = 60.0;
    Beside.MaxX = 100.0;
    const FCase Cases[] = {
        {"box smaller than the slab", WheelBox(20.0), 1.0},
        {"box below the slab", WheelBox(500.0, -100.0, -5.0), 0.0},
        {"box above the slab", WheelBox(500.0, 15.0, 100.0), 0.0},
        {"box beside the slab", Beside, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        const FConversion Out = Convert(Slab, FTransform::Identity, Case.Box);
        EXPECT_TRUE(Out.bSuccess) << Case.Name;
        EXPECT_NEAR(TotalArea(Out.Triangles), Case.Area, 1e-9) << Case.Name;
    }
}

// Subtracting a convex region leaves the polygon's area outside it, in pieces that never overlap the region.
TEST(KorvathFacetSampler, SubtractConvexRegionKeepsWhatLiesOutside)
{
    const FKorvathSlabPolygon Square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // The region x >= 1 and y >= 1: a quarter of the square.
    const FKorvathHalfPlane Corner[2] = {{1.0, 0.0, -1.0}, {0.0, 1.0, -1.0}};
    // A region wholly containing the square, and one wholly beside it.
    const FKorvathHalfPlane Around[1] = {{1.0, 0.0, 5.0}};
    const FKorvathHalfPlane Away[1] = {{1.0, 0.0, -5.0}};
    struct FCase
    {
        const char* Name;
        std::span<const FKorvathHalfPlane> Region;
        double Area;
    };
    const FCase Cases[] = {{"quarter", Corner, 3.0}, {"around", Around, 0.0}, {"away", Away, 4.0}};
    for (const FCase& Case : Cases)
    {
        double Area = 0.0;
        for (const FKorvathSlabPolygon& Piece : SubtractConvexRegion(Square, Case.Region))
        {
            for (std::size_t I = 1; I + 1 < Piece.size(); ++I)
            {
                Area += 0.5 * ((Piece[I].X - Piece[0].X) * (Piece[I + 1].Y - Piece[0].Y) -
                               (Piece[I].Y - Piece[0].Y) * (Piece[I + 1].X - Piece[0].X));
            }
        }
        EXPECT_NEAR(Area, Case.Area, 1e-12) << Case.Name;
    }
}
