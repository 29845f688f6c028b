/*
 * Checks how ground samples are gathered into one wheel contact result, split by the surface they
 * came from. Accumulation finds or creates the patch for a sample's source, adds the piece to the
 * running total and its reaction to the patch. Finishing then turns those patch sums into forces
 * and moments that together reproduce the contact's own gradients. A reset prepares the same
 * result for another pass.
 */
#include "Drovane/Dynamics/WheelContact/KorvathWheelContactResult.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Only the addresses of these two matter: they act as distinct source keys, and their equal values
// play no part.
const int BodyA = 0;
const int BodyB = 0;

FKorvathSurfaceSample SampleFrom(const void* Source, double Friction)
{
    FKorvathSurfaceSample Sample = MakePhysicsSurfaceSample();
    Sample.Source = Source;
    Sample.Friction = Friction;
    return Sample;
}

void ExpectNear(const FKorvathCourseVector& Got, const FKorvathCourseVector& Expected, double Tolerance,
                const std::string& Label)
{
    EXPECT_NEAR(Got.X, Expected.X, Tolerance) << Label;
    EXPECT_NEAR(Got.Y, Expected.Y, Tolerance) << Label;
    EXPECT_NEAR(Got.Z, Expected.Z, Tolerance) << Label;
}
} // namespace

TEST(KorvathWheelContactResult, StartsWithUpwardNormalsAndUnitFactors)
{
    FKorvathWheelContactResult Result;
    EXPECT_EQ(Result.ContactNormal, (FKorvathCourseVector{0.0, 0.0, 1.0}));
    EXPECT_EQ(Result.DepthGradientLength, 1.0);
    EXPECT_EQ(Result.CamberFactor, 1.0);
    EXPECT_EQ(Result.Surface.Friction, 0.95);
    EXPECT_EQ(Result.Surface.RollingResistance, 0.014);
    for (const FKorvathTreadZoneContact& Zone : Result.Zones)
    {
        EXPECT_EQ(Zone.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0}));
        EXPECT_EQ(Zone.Sample.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0}));
        EXPECT_EQ(Zone.Fraction, 0.0);
    }

    Result.Depth = 0.1;
    Result.ContactNormal = {1.0, 0.0, 0.0};
    Result.Patches.resize(5);
    // Reset must empty the patches but keep their storage, so a reused result need not allocate
    // again.
    const std::size_t Capacity = Result.Patches.capacity();
    ResetWheelContactResult(Result);
    EXPECT_EQ(Result.Depth, 0.0);
    EXPECT_EQ(Result.ContactNormal.Z, 1.0);
    EXPECT_TRUE(Result.Patches.empty());
    EXPECT_EQ(Result.Patches.capacity(), Capacity);
}

TEST(KorvathWheelContactResult, PatchesAreKeyedBySourceAndKeepTheirFirstSample)
{
    FKorvathWheelContactResult Result;
    EXPECT_EQ(FindOrAddSampleSurfacePatch(Result, SampleFrom(&BodyA, 0.9), {1.0, 0.0, 0.0}), 0u);
    // A null source is a key like the others and gets its own patch, which later null samples find
    // again.
    EXPECT_EQ(FindOrAddSampleSurfacePatch(Result, SampleFrom(nullptr, 0.5), {2.0, 0.0, 0.0}), 1u);
    EXPECT_EQ(FindOrAddSampleSurfacePatch(Result, SampleFrom(&BodyA, 0.3), {3.0, 0.0, 0.0}), 0u);
    FKorvathSurfacePatch& Terrain = FindOrAddSurfacePatch(Result, SampleFrom(nullptr, 0.1), {4.0, 0.0, 0.0});
    ASSERT_EQ(Result.Patches.size(), 2u);
    // The returned reference points into Patches itself, so it is good only until the vector has
    // to grow.
    EXPECT_EQ(&Terrain, &Result.Patches[1]);
    EXPECT_EQ(Result.Patches[0].Sample.Friction, 0.9);
    EXPECT_EQ(Result.Patches[0].SamplePoint.X, 1.0);
    EXPECT_EQ(Result.Patches[1].Sample.Friction, 0.5);
}

TEST(KorvathWheelContactResult, AccumulationAddsTheContributionAndItsPush)
{
    FKorvathWheelContactResult Result;
    FKorvathPatchIntegral Total;
    const FKorvathCourseVector Center{0.0, 0.0, 0.4};
    FKorvathPatchIntegral Piece;
    Piece.Penetration = 2.0;
    Piece.CenterGradient = {0.1, 0.0, -1.0};
    // With Center at height 0.4, Center x CenterGradient is (0, 0.04, 0), so each piece adds -0.3
    // - 0.04 = -0.34 to the patch moment about y, and two give -0.68.
    Piece.RotationGradient = {0.0, 0.3, 0.0};
    Piece.GroundRate = 0.5;
    AccumulateContactSample(Total, Result, Center, Piece, SampleFrom(&BodyA, 0.9), {0.2, 0.0, 0.0}, {0.2, 0.1, 0.0},
                            2.0);
    // The piece counts in full whatever its weight; the weight governs only the centroid, so the
    // point at 9 must leave no trace.
    AccumulateContactSample(Total, Result, Center, Piece, SampleFrom(&BodyA, 0.9), {0.2, 0.0, 0.0}, {9.0, 9.0, 9.0},
                            -1.0);
    EXPECT_EQ(Total.Penetration, 4.0);
    EXPECT_EQ(Total.GroundRate, 1.0);
    ExpectNear(Total.CenterGradient, {0.2, 0.0, -2.0}, 0.0, "total");
    ASSERT_EQ(Result.Patches.size(), 1u);
    const FKorvathSurfacePatch& Patch = Result.Patches[0];
    ExpectNear(Patch.Force, {-0.2, 0.0, 2.0}, 1e-15, "force");
    // -RotationGradient - c x CenterGradient, twice.
    ExpectNear(Patch.Moment, FKorvathCourseVector{0.0, -0.6, 0.0} - Cross(Center, Piece.CenterGradient) * 2.0, 1e-15,
               "moment");
    EXPECT_EQ(Patch.Weight, 2.0) << "a negative weight adds nothing";
    ExpectNear(Patch.Centroid, {0.4, 0.2, 0.0}, 0.0, "centroid sum");
}

TEST(KorvathWheelContactResult, FinishingMakesPatchForcesAddUpToTheContact)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector ForceA; // accumulated, penetration units
        FKorvathCourseVector ForceB;
        double ShareA;
    };
    // Shares follow the vertical pushes, 3 / (3 + 1) = 0.75; with no vertical push that ratio
    // would be 0 / 0, and the split is equal instead.
    const FCase Cases[] = {{"vertical pushes", {0.0, 0.0, 3.0}, {0.0, 0.0, 1.0}, 0.75},
                           {"no vertical push", {1.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, 0.5}};
    for (const FCase& Case : Cases)
    {
        FKorvathWheelContactResult Result;
        const FKorvathCourseVector Center{1.0, 2.0, 0.4};
        Result.DepthGradient = {0.1, 0.0, -1.0};
        Result.DepthRotationGradient = {0.0, 0.05, 0.0};
        FKorvathSurfacePatch& A = FindOrAddSurfacePatch(Result, SampleFrom(&BodyA, 0.9), {1.0, 2.0, 0.0});
        A.Force = Case.ForceA;
        // Until finishing, Centroid holds the weighted sum, hence the factor equal to Weight;
        // dividing by 2 brings back 1.1.
        A.Centroid = FKorvathCourseVector{1.1, 2.0, 0.0} * 2.0;
        A.Weight = 2.0;
        A.Sample.AngularVelocity = {0.0, 0.0, 1.0};
        // A has to be filled in before this call, because adding B may move the patches and leave
        // the reference A dangling.
        FKorvathSurfacePatch& B = FindOrAddSurfacePatch(Result, SampleFrom(&BodyB, 0.9), {0.8, 2.0, 0.0});
        B.Force = Case.ForceB;
        FinishHeightFieldSurfacePatches(Result, Center, 0.5);

        const FKorvathSurfacePatch& FinalA = Result.Patches[0];
        const FKorvathSurfacePatch& FinalB = Result.Patches[1];
        EXPECT_DOUBLE_EQ(FinalA.Share, Case.ShareA) << Case.Name;
        EXPECT_DOUBLE_EQ(FinalB.Share, 1.0 - Case.ShareA) << Case.Name;
        ExpectNear(FinalA.Centroid, {1.1, 2.0, 0.0}, 1e-15, Case.Name);
        // With no weight to divide by, the centroid falls back to the patch's first sample point.
        ExpectNear(FinalB.Centroid, {0.8, 2.0, 0.0}, 0.0, std::string(Case.Name) + ": weightless patch");
        // The centroid lies 0.1 along x from the sample point, so an angular velocity of 1 about z
        // adds 0.1 along y there.
        ExpectNear(FinalA.Sample.Velocity, {0.0, 0.1, 0.0}, 1e-15, std::string(Case.Name) + ": carried velocity");
        ExpectNear(FinalA.Force + FinalB.Force, Result.DepthGradient * -1.0, 1e-15, Case.Name);
        // Moments about the centroids, moved back to the world origin, give the contact's total moment.
        const FKorvathCourseVector Total =
            FinalA.Moment + Cross(FinalA.Centroid, FinalA.Force) + FinalB.Moment + Cross(FinalB.Centroid, FinalB.Force);
        // Here Center x DepthGradient is (-2, 1.04, -0.2), so the expected total is (2, -1.09,
        // 0.2).
        ExpectNear(Total, Result.DepthRotationGradient * -1.0 - Cross(Center, Result.DepthGradient), 1e-14, Case.Name);
    }
}
