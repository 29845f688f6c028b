/*
 * Checks the tyre column quadrature: the length of a vertical column inside a tilted tyre is found
 * as a chord, and a density is integrated along it up to the ground height. One group of tests
 * compares the results with independent answers, namely a fine Simpson sum, central differences,
 * an exact circle and the surface equation. The other compares the AVX routines, which handle
 * several columns at once, with their one-column counterparts, mostly bit for bit. Data runs from
 * wheel shape to column shape, to a bracket, to a boundary search, to an integral. Tests that call
 * AVX routines first ask the processor whether it can run them.
 */
#include "Drovane/Dynamics/WheelContact/KorvathPatchQuadrature.h"

#include "Drovane/Dynamics/TyreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace
{
using TyreTest::Unit;

FKorvathWheelShape Tyre(const FKorvathCourseVector& Axis)
{
    return MakeWheelShape({0.5, -1.0, 0.4}, Axis, 0.435, 0.265);
}

// Implicit equation of the tyre surface: below 1 inside, 1 on the surface, above 1 outside. The
// offset from the centre is split into a part along the axis and a radial part, and the radial
// part counts just where it exceeds RimRadius. An axial offset of 0.05 m with no shoulder and a
// half width of 0.1325 m gives 0.0025 / 0.01755625, about 0.142, so that point is inside.
double ShapeFunction(const FKorvathWheelShape& Shape, const FKorvathCourseVector& Point)
{
    const FKorvathCourseVector D = Point - Shape.Center;
    const double Z = Dot(D, Shape.Axis);
    const double Shoulder = std::max(Length(D - Shape.Axis * Z) - Shape.RimRadius, 0.0);
    return Z * Z / (Shape.HalfWidth * Shape.HalfWidth) +
           Shoulder * Shoulder / (Shape.SidewallRadius * Shape.SidewallRadius);
}

// Gives the integral's numbers an index so that loops can compare them. The order matters to the
// callers: 0 is the penetration, 1 to 3 the centre gradient, 4 to 6 the rotation gradient and 7
// the ground rate. Index must lie in 0 to 7, as nothing checks it.
double Field(const FKorvathPatchIntegral& Integral, int Index)
{
    const double Fields[] = {Integral.Penetration,        Integral.CenterGradient.X,   Integral.CenterGradient.Y,
                             Integral.CenterGradient.Z,   Integral.RotationGradient.X, Integral.RotationGradient.Y,
                             Integral.RotationGradient.Z, Integral.GroundRate};
    return Fields[Index];
}

// Prepares the column afresh on each call, because a moved or turned shape has other chord ends.
// Differences taken through this helper therefore include the motion of the chord ends, not just
// the change of density between them.
FKorvathPatchIntegral Integrate(const FKorvathWheelShape& Shape, double X, double Y, double Ground)
{
    FKorvathPatchQuadrature Column;
    PreparePatchQuadrature(Column, Shape, X, Y);
    return IntegratePatchSse(Column, Ground);
}

struct FColumnCase
{
    const char* Name;
    FKorvathCourseVector Axis;
    double X, Y;   // world column
    double Ground; // world ground height (m)
};

// Columns that the tyre (centre (0.5, -1, 0.4)) cuts in different ways.
const FColumnCase ColumnCases[] = {
    {"vertical wheel plane, centre column", {0.0, 1.0, 0.0}, 0.5, -1.0, 0.03},
    {"vertical wheel plane, off centre", {0.0, 1.0, 0.0}, 0.62, -0.93, 0.06},
    {"cambered, ground below the chord end", Unit({0.0, 1.0, 0.15}), 0.45, -1.02, 0.05},
    {"steered and cambered", Unit({0.3, 1.0, -0.2}), 0.58, -1.04, 0.08},
    {"chord ends inside the tyre", Unit({0.0, 1.0, 0.6}), 0.5, -0.95, 0.9},
    {"axis nearly vertical", Unit({0.05, 0.1, 1.0}), 0.7, -1.1, 0.45},
};

// Up to eight records that go on to the boundary search, from columns across the whole footprint and its edge,
// each with the record the one-record finish makes of it.
struct FSearchBatch
{
    FKorvathPatchQuadrature Records[8];
    FKorvathPatchQuadrature Expected[8];
    FKorvathColumnBracket Brackets[8];
    FKorvathPatchQuadrature* Searching[8] = {};
    const FKorvathColumnBracket* SearchBrackets[8] = {};
    double Insides[8] = {}; // m, from the centre height
    int Count = 0;
    int Missed = 0; // columns that needed a finish but hold no height inside the tyre
};

// Draws random columns until Wanted of them need the boundary search. Wanted must not exceed 8,
// the size of the arrays. The 64 attempts bound the loop, so Count can end below Wanted and even
// at zero, which callers have to accept.
void GatherSearchRecords(FSearchBatch& Batch, const FKorvathWheelShape& Shape, const FKorvathColumnShape& ColumnShape,
                         int Wanted, std::mt19937_64& Random)
{
    std::uniform_real_distribution<double> Uniform(-1.0, 1.0);
    for (int Attempt = 0; Attempt < 64 && Batch.Count < Wanted; ++Attempt)
    {
        // Count moves on only when a column is accepted, so a rejected one leaves its slot to be
        // overwritten by the next attempt and the accepted records stay packed from index 0.
        const int K = Batch.Count;
        const double X = Shape.Center.X + 0.48 * Uniform(Random);
        const double Y = Shape.Center.Y + 0.48 * Uniform(Random);
        FKorvathPatchQuadrature& Record = Batch.Records[K];
        Batch.Brackets[K] = BracketPatchQuadrature(Record, ColumnShape, X, Y);
        if (!Batch.Brackets[K].bNeedsFinish)
        {
            continue;
        }
        // The copy is taken before finishing, so that Expected receives the finished chord while
        // Record stays at the bracket stage, as input for the batched search.
        Batch.Expected[K] = Record;
        FinishPatchQuadrature(Batch.Expected[K], ColumnShape, Batch.Brackets[K]);
        // With no inside height there is nothing to start the search from. The one-record finish
        // must then agree that the column misses, and the column is counted in Missed instead of
        // taking a slot.
        if (!FindPatchInside(Record, ColumnShape, Batch.Brackets[K], Batch.Insides[K]))
        {
            EXPECT_FALSE(Batch.Expected[K].Enters) << "a column with no height inside the tyre entered";
            ++Batch.Missed;
            continue;
        }
        Batch.Searching[K] = &Record;
        Batch.SearchBrackets[K] = &Batch.Brackets[K];
        ++Batch.Count;
    }
}
} // namespace

TEST(KorvathPatchQuadrature, ProcessorBuildsAgreeOnRandomColumns)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    std::mt19937_64 Random(20261219);
    std::uniform_real_distribution<double> Uniform(-1.0, 1.0);
    int Compared = 0;
    for (int Trial = 0; Trial < 4000; ++Trial)
    {
        // The Y part stays at 1 while the others reach 0.4 and 0.5 at most, so the axis is steered
        // and cambered but never vertical here.
        const FKorvathCourseVector Axis = Unit({0.4 * Uniform(Random), 1.0, 0.5 * Uniform(Random)});
        const FKorvathWheelShape Shape = MakeWheelShape({3.0 * Uniform(Random), 3.0 * Uniform(Random), 0.4}, Axis,
                                                        0.3 + 0.1 * Uniform(Random), 0.25 + 0.05 * Uniform(Random));
        FKorvathPatchQuadrature Column;
        // The column may lie 0.2 m from the centre in Y, while half the tyre width is between 0.1
        // and 0.15 m, so the trials mix columns that cut the tyre with columns that miss it.
        PreparePatchQuadrature(Column, Shape, Shape.Center.X + 0.45 * Uniform(Random),
                               Shape.Center.Y + 0.2 * Uniform(Random));
        const double Ground = Shape.Center.Z - 0.4 * std::fabs(Uniform(Random));
        const FKorvathPatchIntegral Narrow = IntegratePatchSse(Column, Ground);
        const FKorvathPatchIntegral Wide = IntegratePatchAvx(Column, Ground);
        // The tolerance follows the largest field of the trial, since a field that nearly cancels
        // still carries rounding from the larger terms. For a column without contact the scale is
        // 0, and then the two builds must agree exactly.
        double Scale = 0.0;
        for (int Index = 0; Index < 8; ++Index)
        {
            Scale = std::max(Scale, std::fabs(Field(Narrow, Index)));
        }
        Compared += Narrow.Penetration > 0.0;
        for (int Index = 0; Index < 8; ++Index)
        {
            ASSERT_NEAR(Field(Wide, Index), Field(Narrow, Index), 1e-13 * Scale)
                << "trial " << Trial << " field " << Index;
        }
        // IntegratePatch chooses a build by itself, so its result has to equal the one that
        // UseAvxQuadrature names. Exact equality is fair here, because the same routine runs on
        // the same input.
        const FKorvathPatchIntegral Chosen = IntegratePatch(Column, Ground);
        ASSERT_EQ(Chosen.Penetration, UseAvxQuadrature() ? Wide.Penetration : Narrow.Penetration) << "trial " << Trial;
    }
    // Guards against a run in which nearly every column misses and the comparisons hold merely
    // because zero equals zero.
    EXPECT_GT(Compared, 500);
}

TEST(KorvathPatchQuadrature, IntegralMatchesBruteForceAndFiniteDifferences)
{
    for (const FColumnCase& Case : ColumnCases)
    {
        const FKorvathWheelShape Shape = Tyre(Case.Axis);
        FKorvathPatchQuadrature Column;
        PreparePatchQuadrature(Column, Shape, Case.X, Case.Y);
        ASSERT_TRUE(Column.Enters) << Case.Name;
        const FKorvathPatchIntegral Got = IntegratePatchSse(Column, Case.Ground);
        ASSERT_GT(Got.Penetration, 0.0) << Case.Name;

        // Chord heights are measured from the tyre centre and the ground is a world height, so the
        // centre height is added before the two are compared. The reference integral stops at the
        // lower of the chord exit and the ground.
        const double Bottom = Shape.Center.Z + Column.EntryHeight;
        const double Top = std::min(Shape.Center.Z + Column.ExitHeight, Case.Ground);
        const double Expected = TyreTest::Simpson(
            [&](double Z) {
                return TyreTest::PotentialDensity(Shape, {Case.X, Case.Y, Z});
            },
            Bottom, Top, 20000);
        EXPECT_NEAR(Got.Penetration, Expected, 1e-6 * Expected) << Case.Name;

        // The rate is the density at the ground point, recovered by parts from the sixteen nodes.
        const bool bGroundCuts = Case.Ground < Shape.Center.Z + Column.ExitHeight;
        EXPECT_NEAR(Got.GroundRate,
                    bGroundCuts ? TyreTest::PotentialDensity(Shape, {Case.X, Case.Y, Case.Ground}) : 0.0, 1e-4)
            << Case.Name;

        // Central differences: the shape is stepped by H both ways and the change is divided by
        // 2H, which cancels the second-order term of the error. A much smaller step would let
        // rounding in the subtraction dominate.
        constexpr double H = 1e-6;
        const FKorvathCourseVector Steps[] = {{H, 0.0, 0.0}, {0.0, H, 0.0}, {0.0, 0.0, H}};
        for (int Axis = 0; Axis < 3; ++Axis)
        {
            const std::string Label = std::string(Case.Name) + " axis " + std::to_string(Axis);
            const double Move =
                (Integrate(TyreTest::Moved(Shape, Steps[Axis]), Case.X, Case.Y, Case.Ground).Penetration -
                 Integrate(TyreTest::Moved(Shape, Steps[Axis] * -1.0), Case.X, Case.Y, Case.Ground).Penetration) /
                (2.0 * H);
            const double Turn =
                (Integrate(TyreTest::Rotated(Shape, Steps[Axis]), Case.X, Case.Y, Case.Ground).Penetration -
                 Integrate(TyreTest::Rotated(Shape, Steps[Axis] * -1.0), Case.X, Case.Y, Case.Ground).Penetration) /
                (2.0 * H);
            // Indexes 1 to 3 of Field are the centre gradient and 4 to 6 the rotation gradient, so
            // the same axis number picks the matching component of both.
            EXPECT_NEAR(Field(Got, 1 + Axis), Move, 1e-5) << Label;
            EXPECT_NEAR(Field(Got, 4 + Axis), Turn, 1e-5) << Label;
        }
        // Here the shape stays still and the ground moves, which checks the rate a second way,
        // independent of the density formula used above.
        const double Rise = (Integrate(Shape, Case.X, Case.Y, Case.Ground + H).Penetration -
                             Integrate(Shape, Case.X, Case.Y, Case.Ground - H).Penetration) /
                            (2.0 * H);
        EXPECT_NEAR(Got.GroundRate, Rise, 1e-5) << Case.Name;
    }
}

TEST(KorvathPatchQuadrature, ChordEndsLieOnTheTyreSurface)
{
    for (const FColumnCase& Case : ColumnCases)
    {
        const FKorvathWheelShape Shape = Tyre(Case.Axis);
        FKorvathPatchQuadrature Column;
        PreparePatchQuadrature(Column, Shape, Case.X, Case.Y);
        ASSERT_TRUE(Column.Enters) << Case.Name;
        for (double T : {Column.EntryHeight, Column.ExitHeight})
        {
            EXPECT_NEAR(ShapeFunction(Shape, {Case.X, Case.Y, Shape.Center.Z + T}), 1.0, 1e-9) << Case.Name;
        }
        // Both ends could satisfy the surface equation while being the same point. A midpoint
        // strictly inside rules out such a chord without length.
        const double Mid = 0.5 * (Column.EntryHeight + Column.ExitHeight);
        EXPECT_LT(ShapeFunction(Shape, {Case.X, Case.Y, Shape.Center.Z + Mid}), 1.0) << Case.Name;
    }

    // A vertical wheel plane: the chord is the exact circle of the column's axial slice, no iteration needed.
    const FKorvathWheelShape Upright = Tyre({0.0, 1.0, 0.0});
    FKorvathPatchQuadrature Column;
    PreparePatchQuadrature(Column, Upright, 0.6, -0.95);
    // The numbers follow from the column (0.6, -0.95) and the centre (0.5, -1): 0.05 m along the
    // axis and 0.1 m across it. The half width is 0.265 / 2 = 0.1325 m. The slice at that axial
    // offset is a circle of radius Outer, and Half is half the chord it leaves at 0.1 m from the
    // centre.
    const double Axial = 0.05;
    const double Outer =
        Upright.RimRadius + Upright.SidewallRadius * std::sqrt(1.0 - Axial * Axial / (0.1325 * 0.1325));
    const double Half = std::sqrt(Outer * Outer - 0.1 * 0.1);
    // The two ends lie symmetrically about the centre height. The tolerance is far tighter than
    // the 1e-9 used for the cases above, since just the rounding of a closed formula remains.
    EXPECT_NEAR(Column.EntryHeight, -Half, 1e-14);
    EXPECT_NEAR(Column.ExitHeight, Half, 1e-14);
}

TEST(KorvathPatchQuadrature, MissedColumnsAndGroundOutsideTheChordGiveZeros)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
        double X, Y;
    };
    // Each column passes just outside one limit: 0.44 m against the radius 0.435 m, 0.14 m against
    // the half width 0.1325 m, and 0.436 m against the radius once more. For the tilted axis the
    // column lies between the side planes from about 0.54 to 1.46 m above the centre, while no
    // point of the tyre is farther than about 0.455 m from it.
    const FCase Misses[] = {{"outside the outer cylinder", {0.0, 1.0, 0.0}, 0.5 + 0.44, -1.0},
                            {"outside the tread slab", {0.0, 1.0, 0.0}, 0.5, -1.0 + 0.14},
                            {"tilted axis, far out", Unit({0.0, 1.0, 0.3}), 0.5, -1.3},
                            {"vertical axis, beyond the radius", {0.0, 0.0, 1.0}, 0.5 + 0.436, -1.0}};
    for (const FCase& Case : Misses)
    {
        FKorvathPatchQuadrature Column;
        const FKorvathWheelShape Shape = Tyre(Case.Axis);
        PreparePatchQuadrature(Column, Shape, Case.X, Case.Y);
        EXPECT_FALSE(Column.Enters) << Case.Name;
        // The ground heights lie far below, near and far above the tyre, so a missed column must
        // give exact zeros wherever the ground is.
        for (double Ground : {-10.0, 0.2, 10.0})
        {
            EXPECT_EQ(IntegratePatch(Column, Ground).Penetration, 0.0) << Case.Name;
            EXPECT_EQ(IntegratePatchSse(Column, Ground).GroundRate, 0.0) << Case.Name;
        }
    }

    // A record that no prepare call has filled must also integrate to zero. The AVX routine is
    // called directly below and so needs the processor check, while IntegratePatch makes its own
    // choice.
    const FKorvathPatchQuadrature Unprepared;
    EXPECT_EQ(IntegratePatch(Unprepared, 1.0).Penetration, 0.0);
    EXPECT_EQ(IntegratePatchSse(Unprepared, 1.0).Penetration, 0.0);
    if (CpuHasAvx())
    {
        EXPECT_EQ(IntegratePatchAvx(Unprepared, 1.0).Penetration, 0.0);
    }

    const FKorvathWheelShape Shape = Tyre(Unit({0.0, 1.0, 0.2}));
    FKorvathPatchQuadrature Column;
    PreparePatchQuadrature(Column, Shape, 0.55, -1.0);
    ASSERT_TRUE(Column.Enters);
    const double Entry = Shape.Center.Z + Column.EntryHeight;
    const double Exit = Shape.Center.Z + Column.ExitHeight;
    const FKorvathPatchIntegral Below = IntegratePatchSse(Column, Entry - 1e-6);
    EXPECT_EQ(Below.Penetration, 0.0);
    EXPECT_EQ(Below.CenterGradient.Z, 0.0);
    // Above the exit the upper limit stays at the exit, so raising the ground by another metre
    // must leave the penetration exactly the same and the ground rate at zero.
    const FKorvathPatchIntegral Above = IntegratePatchSse(Column, Exit + 1.0);
    const FKorvathPatchIntegral AtExit = IntegratePatchSse(Column, Exit);
    EXPECT_GT(Above.Penetration, 0.0);
    EXPECT_EQ(Above.GroundRate, 0.0);
    EXPECT_EQ(Above.Penetration, AtExit.Penetration);
    // The whole chord moves with the tyre: no net vertical push is left, only rounding.
    EXPECT_NEAR(Above.CenterGradient.Z, 0.0, 1e-9);
}

TEST(KorvathPatchQuadrature, FourColumnBracketMatchesTheOneColumnBracketBitForBit)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    // Comparing bit patterns is stricter than comparing values: it tells 0.0 from -0.0, and it
    // lets two identical NaNs match, which == would not.
    const auto Bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    struct FAxisCase
    {
        const char* Name;
        FKorvathCourseVector Axis;
    };
    // The upright axis takes the closed-form circle, the others the iteration; the vertical one has no radial
    // quadratic at all.
    const FAxisCase Axes[] = {{"upright", {0.0, 1.0, 0.0}},
                              {"steered upright", Unit({0.6, 0.8, 0.0})},
                              {"cambered", Unit({0.1, 1.0, 0.2})},
                              {"steep", Unit({0.2, 0.3, 1.0})},
                              {"vertical", {0.0, 0.0, 1.0}}};
    std::mt19937_64 Random(20261220);
    std::uniform_real_distribution<double> Uniform(-1.0, 1.0);
    int Live = 0;
    int Finished = 0;
    for (const FAxisCase& Case : Axes)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({1.7, -2.3, 0.4}, Case.Axis, 0.435, 0.265);
        const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
        for (int Trial = 0; Trial < 600; ++Trial)
        {
            // The count runs through 1, 2, 3 and 4, so partly filled groups are tested as often as
            // full ones. Trial 6, for example, has 1 + 6 % 4 = 3 columns.
            const int Count = 1 + Trial % 4;
            double X[4] = {};
            double Y[4] = {};
            for (int K = 0; K < Count; ++K)
            {
                // Columns inside, on the edge of and beyond the tyre's plan extents, some exactly at the centre.
                X[K] = Trial % 37 == 0 ? Shape.Center.X : Shape.Center.X + 0.5 * Uniform(Random);
                Y[K] = Trial % 41 == 0 ? Shape.Center.Y : Shape.Center.Y + 0.5 * Uniform(Random);
            }
            FKorvathPatchQuadrature Records[4];
            FKorvathColumnBracket Brackets[4];
            BracketPatchQuadratureAvx(Records, Brackets, ColumnShape, X, Y, Count);
            for (int K = 0; K < Count; ++K)
            {
                FKorvathPatchQuadrature Expected;
                const FKorvathColumnBracket Bracket = BracketPatchQuadrature(Expected, ColumnShape, X[K], Y[K]);
                const FKorvathPatchQuadrature& Got = Records[K];
                const std::string Label =
                    std::string(Case.Name) + " trial " + std::to_string(Trial) + " lane " + std::to_string(K);
                ASSERT_EQ(Got.Shape, Expected.Shape) << Label;
                // This list and the next must name the same quantities in the same order, and the
                // loop below counts 13 of them. A field added to one list needs its partner in the
                // other and a larger count.
                const double GotFields[] = {Got.Dx,
                                            Got.Dy,
                                            Got.ZOffset,
                                            Got.AxialBase,
                                            Got.RadialA,
                                            Got.RadialB,
                                            Got.RadialC,
                                            Got.EntryHeight,
                                            Got.ExitHeight,
                                            Brackets[K].Low,
                                            Brackets[K].High,
                                            Got.InvHalfWidthSquared,
                                            Got.InvSidewallSquared};
                const double ExpectedFields[] = {Expected.Dx,
                                                 Expected.Dy,
                                                 Expected.ZOffset,
                                                 Expected.AxialBase,
                                                 Expected.RadialA,
                                                 Expected.RadialB,
                                                 Expected.RadialC,
                                                 Expected.EntryHeight,
                                                 Expected.ExitHeight,
                                                 Bracket.Low,
                                                 Bracket.High,
                                                 Expected.InvHalfWidthSquared,
                                                 Expected.InvSidewallSquared};
                for (int Field = 0; Field < 13; ++Field)
                {
                    ASSERT_EQ(Bits(GotFields[Field]), Bits(ExpectedFields[Field])) << Label << " field " << Field;
                }
                ASSERT_EQ(Got.Enters, Expected.Enters) << Label;
                ASSERT_EQ(Brackets[K].bNeedsFinish, Bracket.bNeedsFinish) << Label;
                Live += Bracket.Low < Bracket.High;
                Finished += Bracket.bNeedsFinish;
            }
        }
    }
    // Both outcomes of the closed-form tests occur, and the iteration is asked for.
    EXPECT_GT(Live, 300);
    EXPECT_GT(Finished, 100);
}

TEST(KorvathPatchQuadrature, BoundarySearchOfUpToEightRecordsMatchesTheOneRecordFinishBitForBit)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    const auto Bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    const FKorvathCourseVector Axes[] = {Unit({0.0, 1.0, 0.03}), Unit({0.1, 1.0, 0.2}), Unit({-0.4, 1.0, -0.5}),
                                         Unit({0.2, 0.3, 1.0})};
    std::mt19937_64 Random(20261221);
    int Searched = 0;
    int Skipped = 0;
    int Missed = 0;
    int StartedInside = 0;
    for (const FKorvathCourseVector& Axis : Axes)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({-0.8, 2.1, 0.4}, Axis, 0.435, 0.265);
        const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
        for (int Trial = 0; Trial < 400; ++Trial)
        {
            FSearchBatch Batch;
            GatherSearchRecords(Batch, Shape, ColumnShape, 1 + Trial % 8, Random);
            // Added before the test for an empty batch, so that a batch in which no column
            // qualified still contributes its misses.
            Missed += Batch.Missed;
            const int Count = Batch.Count;
            FKorvathPatchQuadrature* const Records = Batch.Records;
            const FKorvathPatchQuadrature* const Expected = Batch.Expected;
            const FKorvathColumnBracket* const Brackets = Batch.Brackets;
            const double* const Insides = Batch.Insides;
            if (Count == 0)
            {
                continue;
            }
            // A start found inside four at a time is the height the one-record search answers with.
            double Starts[8] = {};
            // Each call handles up to four records and returns one bit per lane. The second result
            // is shifted by four so that bit K belongs to record K: with 6 records the second call
            // takes 2, and its lane 1 becomes bit 5. With four records or fewer the second call is
            // left out, as its count would be zero or negative.
            const int Started =
                StartPatchInsidesAvx(Records, ColumnShape, Brackets, Starts, std::min(Count, 4)) |
                (Count > 4 ? StartPatchInsidesAvx(Records + 4, ColumnShape, Brackets + 4, Starts + 4, Count - 4) << 4
                           : 0);
            for (int K = 0; K < Count; ++K)
            {
                // A clear bit means that the four-lane start found no inside height for this
                // record, so its entry in Starts has nothing to be compared with.
                if ((Started >> K & 1) != 0)
                {
                    ASSERT_EQ(Bits(Starts[K]), Bits(Insides[K])) << "trial " << Trial << " lane " << K;
                    ++StartedInside;
                }
            }
            // Every third trial leaves some exits out; their lanes take the bracket's high end.
            const unsigned ExitLanes = Trial % 3 == 0 ? static_cast<unsigned>(Trial / 3) % 256 : 0xFF;
            // The results are written through the Searching pointers into the same array that
            // Records names. The one-record heights in Insides serve as starting points, including
            // for lanes whose start the four-lane routine did not find.
            FindPatchBoundariesAvx(Batch.Searching, ColumnShape, Batch.SearchBrackets, Insides, Count, ExitLanes);
            for (int K = 0; K < Count; ++K)
            {
                const std::string Label = "trial " + std::to_string(Trial) + " lane " + std::to_string(K);
                // The entry is compared in each lane, whatever the mask says, because leaving out
                // an exit must not change the entry.
                ASSERT_EQ(Bits(Records[K].EntryHeight), Bits(Expected[K].EntryHeight)) << Label;
                // Callers leave an exit out only where its place between these two heights cannot matter.
                ASSERT_GE(Expected[K].ExitHeight, Insides[K]) << Label;
                ASSERT_LE(Expected[K].ExitHeight, Brackets[K].High) << Label;
                if ((ExitLanes >> K & 1) == 0)
                {
                    ASSERT_EQ(Bits(Records[K].ExitHeight), Bits(Brackets[K].High)) << Label;
                    // Without a searched exit, Enters is decided against the high end of the
                    // bracket, so it is checked by that rule and not against the finished record.
                    ASSERT_EQ(Records[K].Enters, Records[K].EntryHeight < Brackets[K].High) << Label;
                    ++Skipped;
                    continue;
                }
                ASSERT_EQ(Bits(Records[K].ExitHeight), Bits(Expected[K].ExitHeight)) << Label;
                ASSERT_EQ(Records[K].Enters, Expected[K].Enters) << Label;
                ++Searched;
            }
        }
    }
    EXPECT_GT(Searched, 1200);
    EXPECT_GT(Skipped, 200);
    EXPECT_GT(StartedInside, 1000);
    // Each gathered record is counted in either Searched or Skipped. Staying below their sum shows
    // that the four-lane start left some records to the one-record search, so both outcomes were
    // seen.
    EXPECT_LT(StartedInside, Searched + Skipped);
    EXPECT_GT(Missed, 20);
}

// Stopping early is a permission, not a duty. A lane may return the full result even when its stop
// height allows a stop, but a lane that returns anything else must have been allowed to stop and
// must report that it does not enter.
TEST(KorvathPatchQuadrature, BoundarySearchStopsOnlyWhereTheEntryLiesAtOrAboveTheStopHeight)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    const auto Bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    // Ordered comparisons with NaN are false, so no entry height can count as lying at or above
    // this stop height.
    constexpr double NoStop = std::numeric_limits<double>::quiet_NaN();
    constexpr double Infinity = std::numeric_limits<double>::infinity();
    // Stop heights against the world height of each record's entry: Offset (m) added to it, or else Fixed (m).
    struct FStopCase
    {
        const char* Name;
        bool bFixed;
        double Height; // m: the offset or the fixed height
        bool bMayStop; // the height lies at or below the entry, so that the search may stop
    };
    const FStopCase Cases[] = {
        {"no stop height", true, NoStop, false},      {"below every height", true, -Infinity, true},
        {"well below the entry", false, -0.05, true}, {"a micrometre below the entry", false, -1e-6, true},
        {"at the entry", false, 0.0, true},           {"a micrometre above the entry", false, 1e-6, false},
        {"above the tyre", true, Infinity, false},
    };
    const FKorvathCourseVector Axes[] = {Unit({0.0, 1.0, 0.03}), Unit({0.1, 1.0, 0.2}), Unit({-0.4, 1.0, -0.5})};
    std::mt19937_64 Random(20261222);
    // The generator is not reseeded between the cases, so each one runs on different columns and
    // is judged by its own totals.
    for (const FStopCase& Case : Cases)
    {
        int Stopped = 0;
        int Kept = 0;
        for (const FKorvathCourseVector& Axis : Axes)
        {
            const FKorvathWheelShape Shape = MakeWheelShape({-0.8, 2.1, 0.4}, Axis, 0.435, 0.265);
            const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
            for (int Trial = 0; Trial < 60; ++Trial)
            {
                FSearchBatch Batch;
                GatherSearchRecords(Batch, Shape, ColumnShape, 1 + Trial % 8, Random);
                const FKorvathPatchQuadrature* const Expected = Batch.Expected;
                double Stops[8] = {};
                for (int K = 0; K < Batch.Count; ++K)
                {
                    // Stop heights are world heights, so the centre height is added to the entry.
                    // With the centre at 0.4 m, an entry at -0.42 m and an offset of -0.05 m, the
                    // search may stop at -0.07 m.
                    Stops[K] = Case.bFixed ? Case.Height : Shape.Center.Z + Expected[K].EntryHeight + Case.Height;
                }
                FindPatchBoundariesAvx(Batch.Searching, ColumnShape, Batch.SearchBrackets, Batch.Insides, Batch.Count,
                                       0xFF, Stops);
                for (int K = 0; K < Batch.Count; ++K)
                {
                    const std::string Label =
                        std::string(Case.Name) + ", trial " + std::to_string(Trial) + " lane " + std::to_string(K);
                    const FKorvathPatchQuadrature& Got = Batch.Records[K];
                    // A lane counts as kept when both chord ends and the flag match the full
                    // search. Whatever differs has to pass the three checks for a stopped lane.
                    if (Bits(Got.EntryHeight) == Bits(Expected[K].EntryHeight) &&
                        Bits(Got.ExitHeight) == Bits(Expected[K].ExitHeight) && Got.Enters == Expected[K].Enters)
                    {
                        ++Kept;
                        continue;
                    }
                    ASSERT_TRUE(Case.bMayStop) << Label;
                    ASSERT_FALSE(Got.Enters) << Label;
                    // For the offset 0 both sides come from the same sum, so equality holds
                    // without a tolerance.
                    ASSERT_GE(Shape.Center.Z + Expected[K].EntryHeight, Stops[K]) << Label;
                    ++Stopped;
                }
            }
        }
        // Full batches would give 262 records per axis and 786 per case, so this floor shows that
        // most of the wanted columns were found.
        EXPECT_GT(Kept + Stopped, 500) << Case.Name;
        if (Case.bMayStop)
        {
            // Without this floor a search that ignored the stop heights would pass, since full
            // results are accepted in each case.
            EXPECT_GT(Stopped, 100) << Case.Name;
        }
    }
}

TEST(KorvathPatchQuadrature, FourColumnPrepareMatchesTheOneColumnPrepareBitForBit)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    const auto Bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    const FKorvathCourseVector Axes[] = {{0.0, 1.0, 0.0}, Unit({0.1, 1.0, 0.2}), Unit({-0.3, 1.0, -0.05})};
    std::mt19937_64 Random(20261222);
    std::uniform_real_distribution<double> Uniform(-1.0, 1.0);
    int Entering = 0;
    for (const FKorvathCourseVector& Axis : Axes)
    {
        const FKorvathWheelShape Shape = MakeWheelShape({0.3, 0.9, 0.4}, Axis, 0.435, 0.265);
        // Derived once per wheel shape and shared by the columns of that shape. Both the
        // four-column and the one-column call read it, so a difference in the results cannot come
        // from this step.
        const FKorvathColumnShape ColumnShape = MakeColumnShape(Shape);
        for (int Trial = 0; Trial < 300; ++Trial)
        {
            const int Count = 1 + Trial % 4;
            double X[4] = {};
            double Y[4] = {};
            for (int K = 0; K < Count; ++K)
            {
                X[K] = Shape.Center.X + 0.47 * Uniform(Random);
                Y[K] = Shape.Center.Y + 0.47 * Uniform(Random);
            }
            FKorvathPatchQuadrature Records[4];
            PreparePatchQuadratureAvx(Records, ColumnShape, X, Y, Count);
            for (int K = 0; K < Count; ++K)
            {
                FKorvathPatchQuadrature Expected;
                PreparePatchQuadrature(Expected, ColumnShape, X[K], Y[K]);
                const std::string Label = "trial " + std::to_string(Trial) + " lane " + std::to_string(K);
                ASSERT_EQ(Records[K].Enters, Expected.Enters) << Label;
                ASSERT_EQ(Bits(Records[K].EntryHeight), Bits(Expected.EntryHeight)) << Label;
                ASSERT_EQ(Bits(Records[K].ExitHeight), Bits(Expected.ExitHeight)) << Label;
                ASSERT_EQ(Bits(Records[K].RadialC), Bits(Expected.RadialC)) << Label;
                Entering += Expected.Enters;
            }
        }
    }
    // The three axes give 2250 columns in total, and a good share must enter so that real chords
    // are compared and not just misses.
    EXPECT_GT(Entering, 500);
}

TEST(KorvathPatchQuadrature, PatchesIntegratedTogetherMatchTheOneRecordIntegralBitForBit)
{
    if (!CpuHasAvx())
    {
        GTEST_SKIP() << "this processor cannot run the 256-bit build";
    }
    const FKorvathWheelShape Upright = Tyre({0.0, 1.0, 0.0});
    const FKorvathWheelShape Cambered = Tyre(Unit({0.2, 1.0, 0.3}));
    // A record made by hand: the column (Dx, 0) of the upright tyre entering at Entry.
    const auto Hand = [&](double Dx, double Entry, double Exit)
    {
        FKorvathPatchQuadrature Record;
        PreparePatchQuadrature(Record, Upright, Upright.Center.X + Dx, Upright.Center.Y);
        Record.Enters = true;
        Record.EntryHeight = Entry;
        Record.ExitHeight = Exit;
        return Record;
    };
    struct FPatchCase
    {
        const char* Name;
        FKorvathPatchQuadrature Record;
        double Ground; // m, world
    };
    const double Cz = Upright.Center.Z;
    FKorvathPatchQuadrature Missed;
    PreparePatchQuadrature(Missed, Upright, Upright.Center.X + 2.0, Upright.Center.Y);
    FKorvathPatchQuadrature Tilted;
    PreparePatchQuadrature(Tilted, Cambered, Cambered.Center.X + 0.05, Cambered.Center.Y - 0.1);
    // The special entries aim at places where a direction degenerates. At Dx = 0 and height 0 the
    // radial distance is zero, so the radial direction is undefined. At Dx = 0.4 and height 1e-20
    // its vertical part is about 2.5e-20, practically flat, and it is tried with both signs.
    const FPatchCase Cases[] = {
        {"ground cuts the chord", Hand(0.02, -0.43, 0.43), Cz - 0.4},
        {"ground above the exit", Hand(0.02, -0.43, 0.43), Cz + 0.5},
        {"ground below the entry", Hand(0.02, -0.43, 0.43), Cz - 0.45},
        {"ground at the entry", Hand(0.02, -0.43, 0.43), Cz - 0.43},
        {"record not entering", Missed, Cz},
        {"entry on the spin axis", Hand(0.0, 0.0, 0.3), Cz + 0.1},
        {"entry next to the spin axis", Hand(0.0, -1e-15, 0.3), Cz + 0.1},
        {"end normal flat, rising", Hand(0.4, 1e-20, 0.2), Cz + 0.3},
        {"end normal flat, falling", Hand(0.4, -1e-20, 0.2), Cz + 0.3},
        {"cambered tyre", Tilted, Cz - 0.35},
        {"cambered tyre, ground above the exit", Tilted, Cz + 1.0},
    };
    const auto Bits = [](double V) { return std::bit_cast<std::uint64_t>(V); };
    constexpr int CaseCount = static_cast<int>(std::size(Cases));
    // Every run of consecutive cases, so that each case takes every lane and partial groups are covered.
    for (int First = 0; First < CaseCount; ++First)
    {
        // The 11 cases give 66 runs. The record that misses, at index 4, is in lane 0 when First
        // is 4 and in lane 2 when First is 2, so it has neighbours on different sides that it must
        // not disturb.
        for (int Count = 1; First + Count <= CaseCount; ++Count)
        {
            const FKorvathPatchQuadrature* Records[CaseCount] = {};
            double Grounds[CaseCount] = {};
            for (int K = 0; K < Count; ++K)
            {
                Records[K] = &Cases[First + K].Record;
                Grounds[K] = Cases[First + K].Ground;
            }
            FKorvathPatchIntegral Together[CaseCount];
            IntegratePatchesAvx(Records, Grounds, Count, Together);
            for (int K = 0; K < Count; ++K)
            {
                // The reference is the AVX routine for one record, not the SSE one, because those
                // two builds are held to agree only within a rounding tolerance, which a
                // comparison of bits would reject.
                const FKorvathPatchIntegral Alone = IntegratePatchAvx(*Records[K], Grounds[K]);
                for (int Index = 0; Index < 8; ++Index)
                {
                    ASSERT_EQ(Bits(Field(Together[K], Index)), Bits(Field(Alone, Index)))
                        << Cases[First + K].Name << ", lane " << K << " of " << Count << ", field " << Index;
                }
            }
        }
    }
    // The index depends on the order of Cases. The ground is 0.1 m above the centre and the exit
    // 0.3 m, so about 0.1 m of chord is integrated, and a positive result shows that the
    // equalities above did not just compare zeros at this spot.
    const FKorvathPatchIntegral OnAxis = IntegratePatchAvx(Cases[6].Record, Cases[6].Ground);
    EXPECT_GT(OnAxis.Penetration, 0.0) << "the case on the spin axis must integrate a chord";
}
