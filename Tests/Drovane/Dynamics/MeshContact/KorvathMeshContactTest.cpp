/*
 * Tests the wheel-against-triangles solver from single calls up to a vehicle step. A call counts
 * its facets, may leave early when nothing is in reach, otherwise builds, reuses or restores a
 * prepared set of columns, and then takes either an exact solve for one flat patch or an
 * integration over the columns. The tests read the path taken from the counters and the cache, and
 * judge the numbers against a fresh solver, the base ground, the height-field solver or a call
 * without counters. Cache and counters live on between calls of one solver, so the order of calls
 * matters inside a test.
 */
#include "Drovane/Dynamics/MeshContact/KorvathMeshContact.h"

#include "Drovane/Dynamics/FakeWheelGround.h"
#include "Drovane/Dynamics/MeshContactTestSupport.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Dynamics/WheelContact/KorvathGroundSampling.h"
#include "Drovane/Dynamics/WheelContact/KorvathHeightFieldContact.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using namespace MeshContactTest;

namespace
{
// The three checks do not stop the test, so a failure shows each component that is off, under the
// label of its case.
void ExpectNear(const FKorvathCourseVector& Got, const FKorvathCourseVector& Expected, double Tolerance,
                const std::string& Label)
{
    EXPECT_NEAR(Got.X, Expected.X, Tolerance) << Label;
    EXPECT_NEAR(Got.Y, Expected.Y, Tolerance) << Label;
    EXPECT_NEAR(Got.Z, Expected.Z, Tolerance) << Label;
}

// Solvers may split the same ground into different numbers of patches; the sum over the patches is
// what can still be compared between them.
FKorvathCourseVector PatchForceSum(const FKorvathWheelContactResult& Result)
{
    FKorvathCourseVector Sum;
    for (const FKorvathSurfacePatch& Patch : Result.Patches)
    {
        Sum = Sum + Patch.Force;
    }
    return Sum;
}

// The bits of a result's depth, gradients, contact point and moment, camber and patch forces.
std::vector<std::uint64_t> ResultBits(const FKorvathWheelContactResult& R)
{
    std::vector<std::uint64_t> Out;
    for (double V : {R.Depth, R.DepthSquared, R.DepthGradient.X, R.DepthGradient.Y, R.DepthGradient.Z,
                     R.DepthRotationGradient.X, R.DepthRotationGradient.Y, R.DepthRotationGradient.Z, R.ContactPoint.X,
                     R.ContactPoint.Y, R.ContactPoint.Z, R.ContactMoment.X, R.ContactMoment.Y, R.ContactMoment.Z,
                     R.CamberFactor, R.Surface.Friction, R.Surface.Velocity.X})
    {
        // Comparing bits is stricter than comparing doubles: 0.0 and -0.0 differ, while a NaN
        // equals itself when its bits agree, so undefined results can be compared too.
        Out.push_back(std::bit_cast<std::uint64_t>(V));
    }
    // The number of patches is not stored separately. It shows in the length, which is 17 words
    // plus 7 for each patch, so results with different patch counts cannot compare equal.
    for (const FKorvathSurfacePatch& Patch : R.Patches)
    {
        for (double V :
             {Patch.Force.X, Patch.Force.Y, Patch.Force.Z, Patch.Moment.X, Patch.Moment.Y, Patch.Moment.Z, Patch.Share})
        {
            Out.push_back(std::bit_cast<std::uint64_t>(V));
        }
    }
    return Out;
}

// Two flat triangles far apart under the footprint: two patches, so the set lives in an oriented slab.
std::vector<FKorvathContactTriangle> TwoPatches(double Cx, double Cy, double Z)
{
    // The triangles end 2 cm either side of Cx and share no vertex, which is what keeps them from
    // joining into one patch.
    return {Triangle({Cx - 0.5, Cy - 0.5, Z}, {Cx - 0.02, Cy - 0.5, Z}, {Cx - 0.02, Cy + 0.5, Z}),
            Triangle({Cx + 0.02, Cy - 0.5, Z}, {Cx + 0.5, Cy - 0.5, Z}, {Cx + 0.5, Cy + 0.5, Z})};
}
} // namespace

// The facets are counted before the inputs are judged, so a refused call still reports 1 call, 1
// terrain facet and 1 scene facet, but no miss, because no set is prepared. The result then falls
// back to the base ground: its height, its friction, a contact point at that height, and no depth
// or patches.
TEST(KorvathMeshContact, UnusableInputsKeepTheBaseAndCountTheCall)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct FCase
    {
        const char* Name;
        double Radius;
        double Width;
        double CellSize;
        FKorvathCourseVector Center;
    };
    const FCase Cases[] = {
        {"radius 0", 0.0, Width, Cell, {0.0, 0.0, 0.4}},   {"width 0", Radius, 0.0, Cell, {0.0, 0.0, 0.4}},
        {"cell 0", Radius, Width, 0.0, {0.0, 0.0, 0.4}},   {"cell negative", Radius, Width, -0.04, {0.0, 0.0, 0.4}},
        {"cell NaN", Radius, Width, NaN, {0.0, 0.0, 0.4}}, {"centre NaN", Radius, Width, Cell, {NaN, 0.0, 0.4}},
    };
    // The second triangle uses the address of the list itself as its source. Any non-null pointer
    // would do; it only makes this facet count as scene geometry while the first counts as
    // terrain.
    const std::vector<FKorvathContactTriangle> Tris = {
        Triangle({-1.0, -1.0, 0.0}, {1.0, -1.0, 0.0}, {0.0, 1.0, 0.0}),
        Triangle({-1.0, -1.0, 0.1}, {1.0, -1.0, 0.1}, {0.0, 1.0, 0.1}, 1e100, &Tris)};
    for (const FCase& Case : Cases)
    {
        FKorvathMeshContactCache Cache;
        FKorvathMeshContactCounters Counters;
        FKorvathWheelContactResult Result;
        FKorvathCourseVector Axis{0.0, 2.0, 0.0};
        const FKorvathSurfaceSample Base = BaseAt(0.1);
        SolveWheelMeshContact(Result, Case.Center, Axis, Case.Radius, Case.Width, Base, Tris, Case.CellSize, &Cache,
                              &Counters, nullptr, nullptr);
        EXPECT_EQ(Counters.Calls, 1u) << Case.Name;
        EXPECT_EQ(Counters.TerrainFacets, 1u) << Case.Name;
        EXPECT_EQ(Counters.SceneFacets, 1u) << Case.Name;
        EXPECT_EQ(Counters.Misses, 0u) << Case.Name;
        EXPECT_EQ(Result.Depth, 0.0) << Case.Name;
        EXPECT_EQ(Result.Surface.Height, 0.1) << Case.Name;
        EXPECT_EQ(Result.Surface.Friction, Base.Friction) << Case.Name;
        EXPECT_EQ(Result.ContactPoint.Z, 0.1) << Case.Name;
        EXPECT_EQ(Result.ActiveZones, 0) << Case.Name;
        EXPECT_TRUE(Result.Patches.empty()) << Case.Name;
    }
}

// Misses tells whether a prepared set was built at all. When the ground is out of the tyre's reach
// the call must leave before that, with the cache still at its initial cell size of 0 and no
// column planned.
TEST(KorvathMeshContact, BaseGroundAloneAndTheEarlyExit)
{
    struct FCase
    {
        const char* Name;
        double BaseHeight;
        double TriangleHeight; // NaN: no triangles
        bool bContact;
        std::uint64_t Misses; // whether the prepared set was touched
    };
    const double None = std::numeric_limits<double>::quiet_NaN();
    // Only real ground that is too low allows the early exit. A base at -9999 stands for no
    // ground, and the set is then prepared even though it is empty, hence the miss without
    // contact. The last case shows that a far base must not hide triangles that are in reach.
    const FCase Cases[] = {
        {"base reached, no triangles", 0.02, None, true, 1},
        {"base out of reach, no triangles", -0.1, None, false, 0},
        {"base and triangles out of reach", -0.1, -0.05, false, 0},
        {"base at -9999 is no ground", -9999.0, None, false, 1},
        {"triangles reached over a far base", -0.1, 0.02, true, 1},
    };
    for (const FCase& Case : Cases)
    {
        FSolver Solver;
        std::vector<FKorvathContactTriangle> Tris;
        if (!std::isnan(Case.TriangleHeight))
        {
            Tris = TwoPatches(0.0, 0.0, Case.TriangleHeight);
        }
        // With the centre at height Radius the tyre's lowest point is at height 0, so ground at
        // 0.02 is pressed 0.02 deep and ground at -0.05 is not touched.
        const FKorvathWheelContactResult Result = Solver.Solve({0.0, 0.0, Radius}, Tris, BaseAt(Case.BaseHeight));
        EXPECT_EQ(Solver.Counters.Misses, Case.Misses) << Case.Name;
        EXPECT_EQ(Result.Depth > 0.0, Case.bContact) << Case.Name;
        if (Case.Misses == 0)
        {
            EXPECT_EQ(Solver.Cache.CellSize, 0.0) << Case.Name;
            EXPECT_EQ(Solver.Counters.PlannedNodes, 0u) << Case.Name;
        }
        if (Case.bContact && Tris.empty())
        {
            EXPECT_NEAR(Result.Depth, 0.02, 1e-6) << Case.Name;
            EXPECT_EQ(Result.ActiveZones, 1) << Case.Name;
            EXPECT_EQ(Result.Zones[1].Fraction, 1.0) << Case.Name;
            ExpectNear(Result.ContactPoint, {0.0, 0.0, 0.02}, 1e-12, Case.Name);
            ExpectNear(Result.ContactNormal, {0.0, 0.0, 1.0}, 1e-9, Case.Name);
            EXPECT_DOUBLE_EQ(Result.CamberFactor, 1.0) << Case.Name;
        }
    }
}

// Follows the counters through reuse of the current set, restoring from the history and dropping
// the oldest entry. The five sets differ only in height, by 1 cm steps, so a change of triangles
// alone must be enough to tell them apart.
TEST(KorvathMeshContact, PreparedSetsAreReusedRestoredAndRecycled)
{
    FSolver Solver;
    const FKorvathSurfaceSample Base = NoBase();
    std::vector<std::vector<FKorvathContactTriangle>> Sets;
    for (int K = 0; K < 5; ++K)
    {
        Sets.push_back(TwoPatches(0.0, 0.0, 0.01 * K));
    }
    const FKorvathCourseVector Center{0.0, 0.0, Radius};

    const FKorvathWheelContactResult First = Solver.Solve(Center, Sets[0], Base);
    const std::size_t Columns = Solver.Cache.Columns.size();
    const FKorvathWheelContactResult Again = Solver.Solve(Center, Sets[0], Base);
    EXPECT_EQ(Solver.Counters.Misses, 1u);
    EXPECT_EQ(Solver.Counters.Restores, 0u);
    // Planning runs over the columns in each call, whether the set was just built or reused; two
    // calls therefore plan twice the column count while Misses stays at 1.
    EXPECT_EQ(Solver.Counters.PlannedNodes, 2 * Columns);
    EXPECT_EQ(Again.Depth, First.Depth);
    EXPECT_EQ(Again.DepthGradient, First.DepthGradient);

    for (int Round = 0; Round < 3; ++Round)
    {
        Solver.Solve(Center, Sets[1], Base);
        Solver.Solve(Center, Sets[0], Base);
    }
    // In the three rounds only the first use of set 1 is a miss. The other five solves, set 0
    // three times and set 1 twice, each bring back the set that was set aside just before.
    EXPECT_EQ(Solver.Counters.Misses, 2u);
    EXPECT_EQ(Solver.Counters.Restores, 5u);

    for (int K = 2; K < 5; ++K)
    {
        Solver.Solve(Center, Sets[static_cast<std::size_t>(K)], Base);
    }
    // The current set 4 and the three in the history, sets 3, 2 and 0, make the four that are
    // kept.
    EXPECT_EQ(Solver.Counters.Misses, 5u);
    EXPECT_EQ(Solver.Cache.History.size(), 3u);
    // Set 1 was the least recently used of the four kept: it is gone, set 0 is not.
    Solver.Solve(Center, Sets[0], Base);
    EXPECT_EQ(Solver.Counters.Misses, 5u);
    Solver.Solve(Center, Sets[1], Base);
    EXPECT_EQ(Solver.Counters.Misses, 6u);
}

// A set of two patches is prepared for a slab around the wheel, and it stays valid only while the
// wheel remains near the place it was built for. The limit lies between 3 and 5 cm, along the axis
// as well as across it; a move of 3 cm both ways, 4.2 cm in length, still keeps the set.
TEST(KorvathMeshContact, LeavingTheSlabRebuildsWithinOneCellRange)
{
    // Metre cells keep the cell range while the wheel moves a few centimetres.
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Move;
        bool bRebuild;
    };
    const FCase Cases[] = {
        {"3 cm along the axis", {0.0, 0.03, 0.0}, false}, {"3 cm across", {0.03, 0.0, 0.0}, false},
        {"5 cm along the axis", {0.0, 0.05, 0.0}, true},  {"5 cm across", {-0.05, 0.0, 0.0}, true},
        {"3 cm both ways", {0.03, -0.03, 0.0}, false},
    };
    for (const FCase& Case : Cases)
    {
        FSolver Solver;
        const FKorvathCourseVector Center{0.5, 0.5, Radius};
        // The triangles lie metres away from the wheel, so the case is about preparation alone and
        // no contact is needed.
        const std::vector<FKorvathContactTriangle> Tris = TwoPatches(-5.0, -5.0, 0.0);
        Solver.Solve(Center, Tris, NoBase(), {0.0, 1.0, 0.0}, 1.0);
        // Without the slab a small move inside the same cells would have no reason to rebuild, and
        // the cases below would test nothing.
        ASSERT_TRUE(Solver.Cache.UseSlab) << Case.Name;
        Solver.Solve(Center + Case.Move, Tris, NoBase(), {0.0, 1.0, 0.0}, 1.0);
        EXPECT_EQ(Solver.Counters.Misses, Case.bRebuild ? 2u : 1u) << Case.Name;
    }
}

TEST(KorvathMeshContact, RebuildsAndRestoresWhileRollingMatchAFreshSolve)
{
    // A rolling wheel rebuilds its set over the same triangles whenever its footprint enters new cells, and
    // brings earlier sets back when it rolls back; each answer must be the one a fresh cache gives.
    std::vector<FKorvathContactTriangle> Folded = FlatGrid(0.0, 0.0, 8, 0.1, 0.0);
    for (FKorvathContactTriangle& T : Folded)
    {
        for (FKorvathCourseVector* V : {&T.V0, &T.V1, &T.V2})
        {
            // Bends the grid along X = 0: a vertex at X = 0.2 rises to 0.01 and those at X <= 0
            // stay put. The height depends on X alone, so neighbours keep their common vertices
            // and still join.
            V->Z = V->X > 0.0 ? 0.05 * V->X : 0.0;
        }
    }
    struct FCase
    {
        const char* Name;
        std::vector<FKorvathContactTriangle> Ground;
    };
    const FCase Cases[] = {
        {"folded grid", Folded},
        {"flat grid ending under the tyre", FlatGrid(0.25, 0.0, 6, 0.1, 0.0)},
        {"two patches", TwoPatches(0.0, 0.0, 0.0)},
    };
    for (const FCase& Case : Cases)
    {
        FSolver Rolling;
        for (int Step = 0; Step < 40; ++Step)
        {
            // Goes out and back: Along climbs from 0 to 19, repeats 19 at step 20 and falls to 0
            // at step 39. The way back meets cells whose sets may still be in the history, which
            // is where restores come from.
            const int Along = Step < 20 ? Step : 39 - Step;
            const FKorvathCourseVector Center{-0.1 + 0.007 * Along, 0.003 * Along, 0.41};
            const std::string Label = std::string(Case.Name) + ", step " + std::to_string(Step);
            const FKorvathWheelContactResult Got = Rolling.Solve(Center, Case.Ground, NoBase());
            FSolver Fresh;
            const FKorvathWheelContactResult Expected = Fresh.Solve(Center, Case.Ground, NoBase());
            ASSERT_GT(Expected.Depth, 0.0) << Label;
            EXPECT_EQ(Rolling.Cache.Columns.size(), Fresh.Cache.Columns.size()) << Label;
            // These are exact comparisons, without a tolerance. A set that was rebuilt from its
            // predecessor or restored must hold the same columns in the same order as one built
            // from nothing, or the sums would differ in their last bits.
            EXPECT_EQ(Got.Depth, Expected.Depth) << Label;
            EXPECT_EQ(Got.DepthSquared, Expected.DepthSquared) << Label;
            EXPECT_EQ(Got.DepthGradient, Expected.DepthGradient) << Label;
            EXPECT_EQ(Got.DepthRotationGradient, Expected.DepthRotationGradient) << Label;
            EXPECT_EQ(Got.ContactPoint, Expected.ContactPoint) << Label;
            EXPECT_EQ(Got.ContactMoment, Expected.ContactMoment) << Label;
            ASSERT_EQ(Got.Patches.size(), Expected.Patches.size()) << Label;
            for (std::size_t P = 0; P < Got.Patches.size(); ++P)
            {
                EXPECT_EQ(Got.Patches[P].Force, Expected.Patches[P].Force) << Label;
                EXPECT_EQ(Got.Patches[P].Moment, Expected.Patches[P].Moment) << Label;
            }
        }
        // More than four builds means more sets than the cache can keep, so dropping sets is
        // covered as well as restoring them.
        EXPECT_GT(Rolling.Counters.Misses, 4u) << Case.Name;
        EXPECT_GT(Rolling.Counters.Restores, 0u) << Case.Name;
    }
}

// A single flat triangle that reaches well past the tyre must take the exact path and agree to
// 1e-12 with a solve on base ground of the same height. ExactCalls and FlatPatchTriangle show that
// the path was really taken, as matching numbers alone would not. Even for the cambered wheel the
// contact point is expected straight below the centre.
TEST(KorvathMeshContact, OneFlatTriangleIsSolvedExactlyLikeTheBaseGround)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
    };
    const FCase Cases[] = {{"upright", {0.0, 1.0, 0.0}}, {"steered", {0.6, 0.8, 0.0}}, {"cambered", {0.0, 0.98, 0.2}}};
    const std::vector<FKorvathContactTriangle> Big = {
        Triangle({-20.0, -20.0, 0.1}, {20.0, -20.0, 0.1}, {0.0, 20.0, 0.1})};
    for (const FCase& Case : Cases)
    {
        FSolver Mesh;
        const FKorvathCourseVector Center{0.3, -0.2, 0.1 + Radius - 0.02};
        const FKorvathWheelContactResult Result = Mesh.Solve(Center, Big, NoBase(), Case.Axis);
        FSolver Plain;
        const FKorvathWheelContactResult Base = Plain.Solve(Center, {}, BaseAt(0.1), Case.Axis);
        EXPECT_EQ(Mesh.Counters.ExactCalls, 1u) << Case.Name;
        EXPECT_EQ(Mesh.Cache.FlatPatchTriangle, 0) << Case.Name;
        EXPECT_NEAR(Result.Depth, Base.Depth, 1e-12) << Case.Name;
        ExpectNear(Result.DepthGradient, Base.DepthGradient, 1e-12, Case.Name);
        ExpectNear(Result.DepthRotationGradient, Base.DepthRotationGradient, 1e-12, Case.Name);
        EXPECT_EQ(Result.ActiveZones, 1) << Case.Name;
        ExpectNear(Result.ContactPoint, {Center.X, Center.Y, 0.1}, 1e-12, Case.Name);
        EXPECT_NEAR(Result.Surface.Friction, 0.8, 1e-12) << Case.Name;
        EXPECT_NEAR(Result.Surface.RollingResistance, 0.02, 1e-12) << Case.Name;
    }
}

// The exact solve treats the whole patch as one surface, so it may be used only if friction,
// rolling resistance, kind and motion agree on all of it. Where they do not, the wheel must still
// find contact by the other path, which is why each case also expects a positive depth.
TEST(KorvathMeshContact, TheExactFlatSolveNeedsOneSurfaceMotionOverThePatch)
{
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // Alters the surface of one triangle of the patch (Odd) and of all the others (Rest).
    struct FCase
    {
        const char* Name;
        // These are plain function pointers, so the lambdas in the table must not capture
        // anything. Infinity can be named in one only because it is constexpr and read as a value.
        void (*Odd)(FKorvathContactTriangle&);
        void (*Rest)(FKorvathContactTriangle&);
        bool bExact;
    };
    const auto Same = [](FKorvathContactTriangle&) {};
    const auto Sliding = [](FKorvathContactTriangle& T) { T.Sample.Velocity = {3.0, -1.0, 0.0}; };
    // Turning about the vertical through (100, 0) at 0.5 rad/s, each sample velocity taken at its sample point.
    const auto Turning = [](FKorvathContactTriangle& T)
    {
        T.Sample.AngularVelocity = {0.0, 0.0, 0.5};
        // A triangle sampled at (101, 0, 0) gets (0, 0, 0.5) x (1, 0, 0) = (0, 0.5, 0), one
        // sampled at (102, 0, 0) twice that. The velocities differ although the motion is one, so
        // the solver has to compare them after carrying them to a common point.
        T.Sample.Velocity = Cross(T.Sample.AngularVelocity, T.SamplePoint - FKorvathCourseVector{100.0, 0.0, 0.0});
    };
    // The two slip cases bracket the velocity tolerance between 5e-11 and 2e-10. The last two
    // bring infinity and NaN into the comparison: a comparison with NaN is false, so a check
    // written as "differs by more than the tolerance" would take such surfaces for equal.
    const FCase Cases[] = {
        {"one surface", Same, Same, true},
        {"other friction", [](FKorvathContactTriangle& T) { T.Sample.Friction = 0.7; }, Same, false},
        {"other rolling resistance", [](FKorvathContactTriangle& T) { T.Sample.RollingResistance = 0.03; }, Same,
         false},
        {"other kind", [](FKorvathContactTriangle& T) { T.Sample.SurfaceKind = 3; }, Same, false},
        {"a slip below the tolerance", [](FKorvathContactTriangle& T) { T.Sample.Velocity.X = 5e-11; }, Same, true},
        {"a slip beyond the tolerance", [](FKorvathContactTriangle& T) { T.Sample.Velocity.Y = 2e-10; }, Same, false},
        {"all sliding together", Sliding, Sliding, true},
        {"one spinning alone", [](FKorvathContactTriangle& T) { T.Sample.AngularVelocity.Z = 1e-3; }, Same, false},
        {"all turning as one body", Turning, Turning, true},
        {"one lagging the turn",
         [](FKorvathContactTriangle& T)
         {
             T.Sample.AngularVelocity = {0.0, 0.0, 0.5};
             T.Sample.Velocity = {};
         },
         Turning, false},
        {"a sample point at infinity", [](FKorvathContactTriangle& T) { T.SamplePoint.Y = Infinity; }, Same, false},
        {"an undefined velocity everywhere", Same,
         [](FKorvathContactTriangle& T) { T.Sample.Velocity.Z = std::numeric_limits<double>::quiet_NaN(); }, false},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathContactTriangle> Ground = FlatGrid(100.0, 0.0, 6, 0.5, 0.0);
        for (std::size_t Index = 0; Index < Ground.size(); ++Index)
        {
            (Index == Ground.size() / 2 ? Case.Odd : Case.Rest)(Ground[Index]);
        }
        FSolver Solver;
        const FKorvathWheelContactResult Result = Solver.Solve({100.0, 0.0, 0.41}, Ground, NoBase());
        EXPECT_GT(Result.Depth, 0.0) << Case.Name;
        EXPECT_EQ(Solver.Counters.ExactCalls, Case.bExact ? 1u : 0u) << Case.Name;
    }
}

TEST(KorvathMeshContact, CountingLeavesEveryResultBitForBit)
{
    // A rippled grid, so that the columns are integrated, under upright, steered, cambered and leaning wheels
    // rolling across it, every other call sunk to its centre so that ground rises above the centre height; the
    // same calls without counters, which leave out the searches that cannot change a sum, must give the same bits.
    std::vector<FKorvathContactTriangle> Ground;
    // Heights are computed anew for each square, and X0 + 0.15 can differ in its last bits from
    // the next square's X0. The squares still join, as corners a few nanometres apart are taken as
    // one.
    const auto Height = [](double X, double Y) { return 0.03 * std::sin(7.0 * X) * std::cos(5.0 * Y); };
    for (int I = 0; I < 16; ++I)
    {
        for (int J = 0; J < 16; ++J)
        {
            const double X0 = -1.2 + 0.15 * J;
            const double Y0 = -1.2 + 0.15 * I;
            const FKorvathCourseVector A{X0, Y0, Height(X0, Y0)};
            const FKorvathCourseVector B{X0 + 0.15, Y0, Height(X0 + 0.15, Y0)};
            const FKorvathCourseVector C{X0 + 0.15, Y0 + 0.15, Height(X0 + 0.15, Y0 + 0.15)};
            const FKorvathCourseVector D{X0, Y0 + 0.15, Height(X0, Y0 + 0.15)};
            Ground.push_back(Triangle(A, B, C));
            Ground.push_back(Triangle(A, C, D));
        }
    }
    const FKorvathCourseVector Axes[] = {{0.0, 1.0, 0.0}, {0.5, 0.85, 0.0}, {0.1, 0.97, 0.2}, {-0.7, 0.6, -0.25}};
    for (const FKorvathCourseVector& Axis : Axes)
    {
        FSolver Counted;
        // This cache lives through the same twelve steps as the one in Counted, so both sides
        // build, reuse and restore alike and only the counting differs.
        FKorvathMeshContactCache Plain;
        for (int Step = 0; Step < 12; ++Step)
        {
            // Even steps put the centre at 0.37 and odd ones at 0, where crests of up to 0.03
            // stand above the centre.
            const FKorvathCourseVector Center{-0.3 + 0.05 * Step, 0.02 * Step, Step % 2 == 0 ? 0.37 : 0.0};
            const FKorvathWheelContactResult WithCounters = Counted.Solve(Center, Ground, NoBase(), Axis);
            FKorvathWheelContactResult Without;
            FKorvathCourseVector PlainAxis = Axis;
            SolveWheelMeshContact(Without, Center, PlainAxis, Radius, Width, NoBase(), Ground, Cell, &Plain, nullptr,
                                  nullptr, nullptr);
            EXPECT_GT(WithCounters.Depth, 0.0) << "axis " << Axis.X << " step " << Step;
            EXPECT_EQ(ResultBits(WithCounters), ResultBits(Without)) << "axis " << Axis.X << " step " << Step;
        }
        // Proves that the wheel was integrated over columns. Had it taken the exact path, equal
        // bits would say nothing about the searches that are left out.
        EXPECT_GT(Counted.Counters.ActiveLineNodes, 0u) << "axis " << Axis.X;
    }
}

// Two independent solvers are held against each other on level ground, from a light touch to a
// wheel sunk deep. Patch forces are compared as a sum, because only the total has to agree.
TEST(KorvathMeshContact, AgreesWithTheHeightFieldContactOnFlatGround)
{
    struct FCase
    {
        const char* Name;
        double CenterHeight;
        FKorvathCourseVector Axis;
    };
    const FCase Cases[] = {{"light", 0.43, {0.0, 1.0, 0.0}},
                           {"static", 0.4, {0.0, 1.0, 0.0}},
                           {"steered and cambered", 0.39, {0.3, 0.95, 0.08}},
                           {"beyond the cap", 0.25, {0.0, 1.0, 0.0}}};
    double HeightLimit = 1e100;
    FKorvathGroundSampleContext Context;
    // The context keeps the address of the local HeightLimit, which therefore has to stay alive
    // for each solve below.
    Context.HeightLimit = &HeightLimit;
    const std::vector<FKorvathContactTriangle> Ground = FlatGrid(100.0, 0.0, 6, 0.5, 0.0);
    for (const FCase& Case : Cases)
    {
        const FKorvathCourseVector Center{100.0, 0.0, Case.CenterHeight};
        FKorvathWheelContactResult Field;
        // Each solver gets its own copy of the axis, so whatever the first solve does to its
        // argument cannot reach the second.
        FKorvathCourseVector FieldAxis = Case.Axis;
        SolveWheelHeightFieldContact(Field, Center, FieldAxis, Radius, Width, Context);
        FSolver Solver;
        const FKorvathWheelContactResult Mesh = Solver.Solve(Center, Ground, NoBase(), Case.Axis);
        EXPECT_NEAR(Mesh.Depth, Field.Depth, 1e-12) << Case.Name;
        EXPECT_NEAR(Mesh.DepthSquared, Field.DepthSquared, 1e-12) << Case.Name;
        ExpectNear(Mesh.DepthGradient, Field.DepthGradient, 1e-12, Case.Name);
        ExpectNear(Mesh.ContactNormal, Field.ContactNormal, 1e-12, Case.Name);
        EXPECT_NEAR(Mesh.CamberFactor, Field.CamberFactor, 1e-12) << Case.Name;
        ExpectNear(PatchForceSum(Mesh), PatchForceSum(Field), 1e-12, Case.Name);
    }
}

// Internal edges between joined triangles must not be felt. The wheel travels 60 steps of 10.7 mm,
// 0.642 m in all, so it passes several 0.1 m squares and meets their edges at differing offsets,
// while the vertical gradient may vary only by 1e-12 of its first value.
TEST(KorvathMeshContact, RollingAcrossSmallTrianglesGivesNoRipple)
{
    // 0.1 m squares: the tyre's contact crosses an internal edge every few steps.
    const std::vector<FKorvathContactTriangle> Ground = FlatGrid(0.0, 0.0, 20, 0.1, 0.0);
    FSolver Solver;
    double Reference = 0.0;
    for (int Step = 0; Step <= 60; ++Step)
    {
        const FKorvathCourseVector Center{-0.3 + 0.0107 * Step, 0.013 * Step / 60.0, 0.41};
        const FKorvathWheelContactResult Result = Solver.Solve(Center, Ground, NoBase());
        ASSERT_GT(Result.Depth, 0.0);
        if (Step == 0)
        {
            Reference = Result.DepthGradient.Z;
            continue;
        }
        EXPECT_NEAR(Result.DepthGradient.Z, Reference, 1e-12 * std::fabs(Reference)) << "step " << Step;
        // On level ground the contact has to stay under the centre; a pull towards the nearest
        // edge would show here first.
        EXPECT_NEAR(Result.ContactPoint.X, Center.X, 1e-12) << "step " << Step;
    }
}

// Carrying a source bars the grid from the exact solve, so the depth comes from sampled columns
// and does vary slightly as the wheel moves over them. Over 41 places 5 mm apart the spread must
// stay below 0.2 percent of the largest depth.
TEST(KorvathMeshContact, RaisedSquaresOnASourcedMeshGiveASmoothForce)
{
    // The same flat grid carried by a body: every cell is sampled by columns, none is solved exactly.
    std::vector<FKorvathContactTriangle> Ground;
    const int Source = 0;
    for (int I = 0; I < 16; ++I)
    {
        for (int J = 0; J < 16; ++J)
        {
            AddSquare(Ground, -0.8 + 0.1 * J, -0.8 + 0.1 * I, 0.1, 0.0, 1e100, &Source);
        }
    }
    FSolver Solver;
    double Smallest = 1e9;
    double Largest = -1e9;
    for (int Step = 0; Step <= 40; ++Step)
    {
        const FKorvathCourseVector Center{-0.1 + 0.005 * Step, 0.0, 0.41};
        const FKorvathWheelContactResult Result = Solver.Solve(Center, Ground, NoBase());
        Smallest = std::min(Smallest, Result.Depth);
        Largest = std::max(Largest, Result.Depth);
        EXPECT_TRUE(Result.HasSource);
    }
    EXPECT_EQ(Solver.Counters.ExactCalls, 0u);
    EXPECT_LT(Largest - Smallest, 0.002 * Largest);
}

TEST(KorvathMeshContact, ABoxOnTheBaseGroundHandsItsBottomPushToTheGround)
{
    // A 5 mm plate of a body lying on the base ground; the tyre presses through it into the ground.
    std::vector<FKorvathContactTriangle> Box;
    const int Body = 0;
    AddSquare(Box, -1.0, -1.0, 2.0, 0.005, 0.01, &Body);
    const FKorvathCourseVector Center{0.013, 0.007, Radius - 0.01};
    FSolver Sourced;
    const FKorvathWheelContactResult Result = Sourced.Solve(Center, Box, BaseAt(0.0));
    // The base ground's patch comes first and the body's second. The count must hold before both
    // are read by index.
    ASSERT_EQ(Result.Patches.size(), 2u);
    EXPECT_EQ(Result.Patches[0].Sample.Source, nullptr);
    EXPECT_EQ(Result.Patches[1].Sample.Source, &Body);
    EXPECT_TRUE(Result.HasSource);
    EXPECT_GT(Result.Patches[1].Force.Z, 0.0);
    EXPECT_GT(Result.Patches[0].Force.Z, 0.0);

    // With the ground carried by the same body the two share one patch and nothing is handed over: what the
    // body's patch gains the ground's loses.
    FSolver Ground;
    const FKorvathWheelContactResult Joined = Ground.Solve(Center, Box, BaseAt(0.0, &Body));
    ASSERT_EQ(Joined.Patches.size(), 1u);
    EXPECT_NEAR(Result.Depth, Joined.Depth, 1e-15);
    // Handing the push over moves force from one patch to another without creating any, so the
    // split and the joined run must give the same total.
    ExpectNear(PatchForceSum(Result), PatchForceSum(Joined), 1e-12, "force sum");
}

TEST(KorvathMeshContact, ALightTouchWithoutColumnsStaysUnderTheWheel)
{
    // A flat road ending 0.3 m to the side of the wheel's contact line: 0.2 mm of penetration falls between the
    // centre columns, so only the exact-plane blend sees it.
    const std::vector<FKorvathContactTriangle> Road = {Triangle({-2.0, -2.0, 0.0}, {0.3, -2.0, 0.0}, {0.3, 2.0, 0.0}),
                                                       Triangle({-2.0, -2.0, 0.0}, {0.3, 2.0, 0.0}, {-2.0, 2.0, 0.0})};
    FSolver Solver;
    const FKorvathCourseVector Center{0.0, 0.0, Radius - 0.0002};
    const FKorvathWheelContactResult Result = Solver.Solve(Center, Road, NoBase());
    // A positive depth together with ExactCalls at 0 shows that the contact was found without the
    // exact solve of a whole flat patch. The checks after it make sure that the contact point is
    // not drawn towards the road's edge at X = 0.3 and that the surface values are those of the
    // road.
    ASSERT_GT(Result.Depth, 0.0);
    EXPECT_EQ(Solver.Counters.ExactCalls, 0u);
    EXPECT_EQ(Result.ActiveZones, 1);
    EXPECT_EQ(Result.Zones[1].Fraction, 1.0);
    ExpectNear(Result.ContactPoint, {0.0, 0.0, 0.0}, 1e-12, "contact point");
    EXPECT_EQ(Result.Surface.Friction, 0.8);
    EXPECT_EQ(Result.Surface.RollingResistance, 0.02);
    EXPECT_LT(Length(Result.ContactMoment), 0.05);
}

// The prepared set depends on the triangles' geometry, not on their surface samples. After the
// samples change the second solve must reuse the set, with Misses still at 1, and yet report the
// new values; keeping samples in the cache would leave a moving body with its old velocity.
TEST(KorvathMeshContact, SurfaceSamplesComeFromTheCallNotTheCache)
{
    std::vector<FKorvathContactTriangle> Ground = TwoPatches(0.0, 0.0, 0.0);
    const int Body = 0;
    for (FKorvathContactTriangle& T : Ground)
    {
        T.Sample.Source = &Body;
    }
    FSolver Solver;
    const FKorvathCourseVector Center{0.0, 0.0, Radius - 0.02};
    Solver.Solve(Center, Ground, NoBase());
    for (FKorvathContactTriangle& T : Ground)
    {
        T.Sample.Friction = 0.3;
        T.Sample.Velocity = {2.0, 0.0, 0.0};
    }
    const FKorvathWheelContactResult Moving = Solver.Solve(Center, Ground, NoBase());
    EXPECT_EQ(Solver.Counters.Misses, 1u);
    // Both triangles carry the same new values, so any weighted mean over them gives these very
    // numbers.
    EXPECT_DOUBLE_EQ(Moving.Surface.Friction, 0.3);
    EXPECT_DOUBLE_EQ(Moving.Surface.Velocity.X, 2.0);
}

// Runs one step of the whole vehicle with ground that comes only from a callback. The callback
// counts its own calls, and the checks tie the solver's counters to that number: one solve for
// each gathering, and two terrain facets for each, since the square consists of two triangles.
TEST(KorvathMeshContact, VehicleModelUsesGatheredTrianglesWithoutACourse)
{
    FKorvathVehicleModel Model;
    FKorvathMeshContactCounters Counters;
    FFakeWheelGround Ground;
    Ground.Counters = &Counters;
    int Gathered = 0;
    Ground.Triangles = [&](std::int32_t, const FKorvathCourseVector& Center, const FKorvathCourseVector&, double,
                           double, std::vector<FKorvathContactTriangle>& Out)
    {
        ++Gathered;
        // The square is laid around the centre passed in, so it reaches 1 m past the wheel on each
        // side wherever the wheel stands.
        AddSquare(Out, Center.X - 1.0, Center.Y - 1.0, 2.0, 0.0);
    };
    FKorvathChassisState Chassis;
    Chassis.Position = {0.0, 0.0, 0.925};
    FKorvathDriverInput Input;
    const FKorvathForceTorque Out = Model.Step(0.005, Chassis, Input, &Ground).Chassis;
    EXPECT_GT(Gathered, 0);
    EXPECT_EQ(Counters.Calls, static_cast<std::uint64_t>(Gathered));
    EXPECT_EQ(Counters.TerrainFacets, 2u * static_cast<std::uint64_t>(Gathered));
    EXPECT_GT(Out.Force.Z, 0.0);
    // After one step each wheel must own a cache, or its next solve would start from nothing.
    for (const auto& Cache : Model.MeshContactCaches)
    {
        EXPECT_NE(Cache, nullptr);
    }
}

// An unchanged stamp tells the solver that the triangles are the same as before, so what it learnt
// about their heights may be kept. That knowledge must still be weighed against the present wheel:
// the same flat ground is in reach at Low, out of reach at High and in reach again at Low.
TEST(KorvathMeshContact, StampedTrianglesAreJudgedAnewWheneverTheirStampChanges)
{
    // One record solves a run of calls whose triangles carry a caller's stamp; each call must come out as a
    // fresh record's unstamped solve of it, though the test that every triangle lies below the tyre goes on from
    // where an earlier call under the same stamp stopped.
    enum class EGround
    {
        Flat,
        Raised,   // one vertex lifted into the high wheel
        Undefined // the last triangle's far vertex not a number
    };
    struct FCase
    {
        const char* Name;
        EGround Ground;
        bool bNewStamp;
        double Z; // m, wheel centre height
        bool bContact;
        bool bPrepared; // the call went on to its set's columns: not every triangle lay below
    };
    // A wheel at High has its lowest point 5 cm above the flat ground and clears it, but the
    // vertex raised to 0.1 reaches 5 cm into it.
    const double High = Radius + 0.05;
    const double Low = Radius - 0.02;
    // A vertex that is not a number cannot be shown to lie below the tyre. The call must therefore
    // go on to the columns even when the wheel is lifted by another 0.5 m, although no contact
    // comes of it.
    const FCase Cases[] = {
        {"flat ground under a low wheel", EGround::Flat, true, Low, true, true},
        {"the same triangles under a high wheel", EGround::Flat, false, High, false, false},
        {"the same triangles under the low wheel again", EGround::Flat, false, Low, true, true},
        {"the same triangles under the high wheel again", EGround::Flat, false, High, false, false},
        {"a raised vertex under a new stamp", EGround::Raised, true, High, true, true},
        {"an undefined vertex under a new stamp", EGround::Undefined, true, High, false, true},
        {"the undefined vertex under a higher wheel", EGround::Undefined, false, High + 0.5, false, true},
        {"flat ground again under a new stamp", EGround::Flat, true, High, false, false},
    };
    // Ground at -1 is out of reach but still real ground, so the early exit stays open to these
    // calls.
    const FKorvathSurfaceSample Base = BaseAt(-1.0);
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    std::uint64_t Stamp = 0;
    for (const FCase& Case : Cases)
    {
        // The list is made afresh for each case, so an equal stamp promises equal contents, not
        // the same memory. A caller that alters the contents has to change the stamp.
        std::vector<FKorvathContactTriangle> Ground = FlatGrid(0.0, 0.0, 4, 0.5, 0.0);
        if (Case.Ground == EGround::Raised)
        {
            Ground[20].V0.Z = 0.1;
        }
        else if (Case.Ground == EGround::Undefined)
        {
            Ground.back().V1.Z = std::numeric_limits<double>::quiet_NaN();
        }
        // The first case already raises the stamp, so the solves carry 1 to 4 and 0 is not passed.
        Stamp += Case.bNewStamp ? 1 : 0;
        // The counters run on through all cases, so each case is judged by how much its own solve
        // adds.
        const std::uint64_t Before = Counters.PlannedNodes;
        FKorvathCourseVector Axis{0.0, 1.0, 0.0};
        FKorvathWheelContactResult Stamped;
        SolveWheelMeshContact(Stamped, {0.1, 0.0, Case.Z}, Axis, Radius, Width, Base, Ground, Cell, &Cache, &Counters,
                              nullptr, nullptr, Stamp);
        FSolver Fresh;
        const FKorvathWheelContactResult Expected = Fresh.Solve({0.1, 0.0, Case.Z}, Ground, Base);
        EXPECT_EQ(ResultBits(Stamped), ResultBits(Expected)) << Case.Name;
        EXPECT_EQ(Stamped.Depth > 0.0, Case.bContact) << Case.Name;
        EXPECT_EQ(Counters.PlannedNodes > Before, Case.bPrepared) << Case.Name;
    }
}

// Whether a flat patch may be solved exactly depends on both the stamped surfaces and the cells of
// the prepared set, so a remembered verdict is good only while neither has changed. The cases vary
// the two separately, and each result must also match an unstamped solve by a fresh solver bit for
// bit.
TEST(KorvathMeshContact, AStampedFlatPatchIsJudgedAnewWheneverItsStampOrSetChanges)
{
    // One record solves a run of calls over a flat grid whose triangles carry a caller's stamp, one triangle's
    // grip changed between some of them; each call must come out as a fresh record's unstamped solve of it.
    struct FCase
    {
        const char* Name;
        double OddFriction; // of one triangle under the wheel; the others have 0.8
        bool bNewStamp;
        double X; // m, wheel centre
        bool bExact;
        bool bRebuilt; // the call's set was made anew
    };
    // Grip is not geometry: changing it under a new stamp turns the exact solve off or on but
    // builds no new set. Moving the wheel from 100.0 to 100.6 under an unchanged stamp does the
    // reverse, making a new set for which the verdict has to be reached again.
    const FCase Cases[] = {
        {"one surface", 0.8, true, 100.0, true, true},
        {"the same triangles again", 0.8, false, 100.0, true, false},
        {"one triangle's grip changed under a new stamp", 0.7, true, 100.0, false, false},
        {"the grip back under a new stamp", 0.8, true, 100.0, true, false},
        {"the grip changed again", 0.7, true, 100.0, false, false},
        {"the same triangles in other cells", 0.7, false, 100.6, false, true},
        {"the grip back in those cells", 0.8, true, 100.6, true, false},
    };
    FKorvathMeshContactCache Cache;
    FKorvathMeshContactCounters Counters;
    std::uint64_t Stamp = 0;
    for (const FCase& Case : Cases)
    {
        std::vector<FKorvathContactTriangle> Ground = FlatGrid(100.0, 0.0, 6, 0.5, 0.0);
        Ground[Ground.size() / 2].Sample.Friction = Case.OddFriction;
        Stamp += Case.bNewStamp ? 1 : 0;
        const std::uint64_t Before = Counters.ExactCalls;
        const std::uint64_t Built = Counters.Misses;
        FKorvathCourseVector Axis{0.0, 1.0, 0.0};
        FKorvathWheelContactResult Stamped;
        SolveWheelMeshContact(Stamped, {Case.X, 0.0, 0.41}, Axis, Radius, Width, NoBase(), Ground, Cell, &Cache,
                              &Counters, nullptr, nullptr, Stamp);
        FSolver Fresh;
        const FKorvathWheelContactResult Expected = Fresh.Solve({Case.X, 0.0, 0.41}, Ground, NoBase());
        EXPECT_EQ(ResultBits(Stamped), ResultBits(Expected)) << Case.Name;
        EXPECT_GT(Stamped.Depth, 0.0) << Case.Name;
        EXPECT_EQ(Counters.ExactCalls - Before, Case.bExact ? 1u : 0u) << Case.Name;
        EXPECT_EQ(Counters.Misses - Built, Case.bRebuilt ? 1u : 0u) << Case.Name;
    }
}

TEST(KorvathMeshContact, EachSlabOfADeepStackWeighsWhatItWeighsBesideItsNeighbourAlone)
{
    // Twenty thin slabs, 1 mm apart, all under a cambered tyre: a column meets them all and takes far more
    // patches than one batch holds, so that its intervals are taken on across batches. Beside one neighbour only,
    // each slab is met by the same columns at the same heights.
    constexpr int Slabs = 20;
    const auto Slab = [](int K)
    {
        // The tops run from 0.005 for K = 0 to 0.1 for K = 19, 5 mm apart, and a thickness of 4 mm
        // leaves the 1 mm gap below each.
        const double Z = 0.005 * (K + 1);
        return Triangle({-3.0, -3.0, Z}, {3.0, -3.0, Z}, {0.0, 3.0, Z}, 0.004);
    };
    const auto WeightOf = [](const FSolver& Solver, double Z)
    {
        double Weight = 0.0;
        for (const FKorvathContactCandidate& Candidate : Solver.Cache.Candidates)
        {
            // Exact equality on a height works here because the caller takes Z from Slab, which
            // computes it by the same expression as in the stack. The sum follows the order of the
            // candidates, so equal bits also ask for the same order of adding.
            Weight += Candidate.SamplePoint.Z == Z ? Candidate.Weight : 0.0;
        }
        return Weight;
    };
    const FKorvathCourseVector Center{0.01, 0.02, Radius - 0.005};
    const FKorvathCourseVector Axis{0.0, 0.995, 0.0998749217771909};
    std::vector<FKorvathContactTriangle> Stack;
    for (int K = 0; K < Slabs; ++K)
    {
        Stack.push_back(Slab(K));
    }
    FSolver Deep;
    Deep.Solve(Center, Stack, BaseAt(-0.5), Axis);
    for (int K = 0; K < Slabs; ++K)
    {
        FSolver Pair;
        // The last slab has none above it and takes slab 18 instead. A neighbour is needed at all
        // because one flat triangle alone can be solved exactly, which would leave no columns to
        // compare.
        Pair.Solve(Center, {Slab(K), Slab(K + 1 < Slabs ? K + 1 : K - 1)}, BaseAt(-0.5), Axis);
        const double Z = Slab(K).V0.Z;
        // Guards the comparison after it: a slab that was missed in both runs would weigh 0 in
        // each and pass as equal.
        EXPECT_GT(WeightOf(Deep, Z), 0.0) << "slab " << K;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(WeightOf(Deep, Z)), std::bit_cast<std::uint64_t>(WeightOf(Pair, Z)))
            << "slab " << K << ": " << WeightOf(Deep, Z) << " against " << WeightOf(Pair, Z);
    }
}
