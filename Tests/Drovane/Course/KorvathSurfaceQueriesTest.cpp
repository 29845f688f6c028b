/*
 * Compares the ground queries with slower answers that are easier to reason about. Random but
 * repeatable probes around each course's centre line supply the positions and height limits, and a
 * brute-force search or a plain walk of the tree supplies the expected result. Point samples are
 * checked without a cache, with a cache carried along a path, and with and without the hit flag.
 * Box queries are checked for the triangles they list and their order, and for the height bound
 * they return. Nearly all comparisons are exact, so a faster path has to choose the same triangle
 * and not merely a similar height.
 */
#include "Drovane/Course/KorvathSurfaceQueries.h"

#include "CourseSurfaceFixtures.h"
#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseSurfaceIndex.h"
#include "Drovane/Course/KorvathSurfaceKind.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

namespace
{
const EKorvathCourseKind Kinds[] = {EKorvathCourseKind::Exhibition, EKorvathCourseKind::BasicTest,
                                    EKorvathCourseKind::ObstacleCourse};

// A position with the greatest height a top may have there to be considered; a top exactly at
// Limit still counts.
struct FProbe
{
    double X;
    double Y;
    double Limit;
};

// Points on and beside the road with the height limits callers use, plus vertices (exact ties) and limits equal
// to a top's height.
std::vector<FProbe> MakeProbes(const FKorvathCourseSurface& Surface, int Count, std::uint64_t Seed)
{
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    const FKorvathCenterline& Points = GetCourseCenterline(Layout);
    // The summed plan length of the segments turns a random number from 0 to 1 into a distance
    // along the whole course.
    double Loop = 0.0;
    for (std::size_t I = 0; I + 1 < Points.size(); ++I)
    {
        Loop += GetSegmentPlanLength(Points, I);
    }
    // The seed fixes the points, so a failing probe turns up again in the next run.
    std::mt19937_64 Random(Seed);
    std::uniform_real_distribution<double> Unit(0.0, 1.0);
    std::vector<FProbe> Probes;
    for (int I = 0; I < Count; ++I)
    {
        const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, 0, Unit(Random) * Loop);
        // The factor 1.3 spreads the points over 0.65 widths to either side, past the road's edge
        // at half a width. With a width of 8, Side runs from -5.2 to 5.2.
        const double Side = (Unit(Random) - 0.5) * 1.3 * Frame.Width;
        // (-Tangent.Y, Tangent.X) is the tangent turned a quarter to the left, so a positive Side
        // lies left of the centre line.
        double X = Frame.X - Side * Frame.Tangent.Y;
        double Y = Frame.Y + Side * Frame.Tangent.X;
        // Probes 3, 10, 17 and so on move to a corner of a random triangle, where neighbours that
        // share it tie exactly. Their limit still comes from the frame on the centre line.
        if (I % 7 == 3)
        {
            const FKorvathCourseTriangle& T =
                Surface.TopTriangles[static_cast<std::size_t>(Unit(Random) * Surface.TopTriangles.size())];
            X = T.V1.X;
            Y = T.V1.Y;
        }
        double Limit = 1e9;
        // The five limits are two of 1e9 that admit everything, one above the road, one just below
        // it and one below zero. As 5 and 7 have no common factor, the corner probes meet each of
        // these within 35 probes.
        switch (I % 5)
        {
        case 1:
            Limit = Frame.Z + 0.8;
            break;
        case 2:
            Limit = Frame.Z - 0.05;
            break;
        case 3:
            Limit = -1.0;
            break;
        default:
            break;
        }
        Probes.push_back({X, Y, Limit});
    }
    return Probes;
}

std::string Describe(const FKorvathCourseSurface& Surface, const FProbe& Probe)
{
    return std::string(Surface.Layout->Id) + " (" + std::to_string(Probe.X) + ", " + std::to_string(Probe.Y) +
           ") limit " + std::to_string(Probe.Limit);
}

// Expected.Triangle below zero means that no top was found, and the sample must then carry the
// defaults. Otherwise its properties must be those of that very triangle, which also settles ties
// where two tops have the same height. A failed height assertion leaves this helper only, and the
// caller goes on to the next probe.
void ExpectMatches(const FKorvathCourseSurface& Surface, const FBruteForceGround::FAnswer& Expected,
                   const FKorvathSurfaceSample& Sample, const std::string& Where)
{
    ASSERT_EQ(Sample.Height, Expected.Height) << Where;
    if (Expected.Triangle < 0)
    {
        EXPECT_EQ(Sample.SurfaceKind, 0) << Where;
        EXPECT_EQ(Sample.Friction, 1.05) << Where;
        EXPECT_EQ(Sample.Normal, (FKorvathCourseVector{0.0, 0.0, 1.0})) << Where;
        return;
    }
    const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(Expected.Triangle)];
    EXPECT_EQ(Sample.SurfaceKind, T.SurfaceKind) << Where;
    EXPECT_EQ(Sample.Normal, T.FaceNormal) << Where;
    EXPECT_EQ(Sample.Friction, T.Friction) << Where;
    EXPECT_EQ(Sample.RollingResistance, T.RollingResistance) << Where;
    EXPECT_EQ(Sample.Source, nullptr) << Where;
}
} // namespace

TEST(SurfaceQueries, SampleAgreesWithBruteForce)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FBruteForceGround Oracle(Surface);
        // The kind is added to the seed so that each course draws its own random sequence.
        for (const FProbe& Probe : MakeProbes(Surface, 3000, 11 + static_cast<int>(Kind)))
        {
            const FBruteForceGround::FAnswer Expected = Oracle.Sample(Probe.X, Probe.Y, Probe.Limit);
            ExpectMatches(Surface, Expected, SampleCourseSurface(Surface, Probe.X, Probe.Y, Probe.Limit),
                          Describe(Surface, Probe));
            if (Expected.Triangle >= 0)
            {
                // A limit exactly at the top's height still accepts it.
                const FBruteForceGround::FAnswer AtLimit = Oracle.Sample(Probe.X, Probe.Y, Expected.Height);
                EXPECT_EQ(AtLimit.Height, Expected.Height);
                ExpectMatches(Surface, AtLimit, SampleCourseSurface(Surface, Probe.X, Probe.Y, Expected.Height),
                              Describe(Surface, Probe) + " at the top's height");
            }
        }
    }
}

TEST(SurfaceQueries, CachedAndIsolatedPathsAgreeAlongAPath)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FBruteForceGround Oracle(Surface);
        const FKorvathCenterline& Points = GetCourseCenterline(*Surface.Layout);
        // One cache serves the whole course, across segment ends too, so what it remembers from
        // one step must be proved valid again for the next.
        FKorvathSurfaceSampleCache Cache;
        int Checked = 0;
        for (std::size_t I = 0; I + 1 < Points.size(); ++I)
        {
            // A wheel's track: small steps along the segment, 0.7 m left of the centre line.
            const FKorvathCenterlinePoint& P = Points[I];
            const FKorvathCenterlinePoint& Q = Points[I + 1];
            const double Length = GetSegmentPlanLength(Points, I);
            // A segment of zero length has zero differences, and the lower bound on the divisor
            // turns 0 / 0 into 0. The samples then fall on the centre line point itself instead of
            // becoming NaN.
            const double NX = -(Q.Y - P.Y) / std::max(Length, 1e-12);
            const double NY = (Q.X - P.X) / std::max(Length, 1e-12);
            // This gives 77 samples per segment, the last at F = 0.988, whatever its length: about
            // 13 cm apart on a segment of 10 m.
            for (double F = 0.0; F < 1.0; F += 0.013)
            {
                const double X = P.X + F * (Q.X - P.X) + 0.7 * NX;
                const double Y = P.Y + F * (Q.Y - P.Y) + 0.7 * NY;
                // The limit follows the higher end of the segment, so the road is admitted all
                // along while tops more than 1.6 m above that end stay out.
                const double Limit = std::max(P.Z, Q.Z) + 1.6;
                const FProbe Probe{X, Y, Limit};
                ExpectMatches(Surface, Oracle.Sample(X, Y, Limit),
                              SampleCourseSurface(Surface, X, Y, Limit, nullptr, &Cache),
                              Describe(Surface, Probe) + " cached");
                ++Checked;
            }
        }
        // A loop that ran over no points would pass without comparing anything, so a minimum count
        // is required.
        EXPECT_GT(Checked, 1000);
    }
}

TEST(SurfaceQueries, CachedStreamsMatchUncachedSamples)
{
    // Wheel-like streams 2.5 mm apart: on the lattice lines of the tessellation (exact ties along shared edges),
    // between them, and jittered, with limits that alternately admit and exclude the road and the decks.
    struct FTrack
    {
        const char* Name;
        double Side;   // m left of the centre line
        double Jitter; // m of random lateral noise per step
    };
    const FTrack Tracks[] = {
        {"centre line", 0.0, 0.0}, {"lattice line", 0.8, 0.0}, {"between lines", 0.65, 0.0}, {"jittered", -1.1, 0.004}};
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FKorvathCourseLayout& Layout = *Surface.Layout;
        for (const FTrack& Track : Tracks)
        {
            // Each track starts from the same seed. The tracks without jitter draw numbers as
            // well, but multiply them by zero.
            std::mt19937_64 Random(7);
            std::uniform_real_distribution<double> Unit(-1.0, 1.0);
            FKorvathSurfaceSampleCache Cache;
            // Without a hit flag a remembered answer returns before the cell is chosen.
            FKorvathSurfaceSampleCache FlaglessCache;
            // About 48000 steps per track, so that successive points mostly stay on the same
            // triangle and the remembered answer is put to use.
            for (double Along = 0.0; Along < 120.0; Along += 0.0025)
            {
                const FKorvathCenterlineFrame Frame = GetCenterlineFrame(Layout, 0, Along);
                const double Side = Track.Side + Track.Jitter * Unit(Random);
                const double X = Frame.X - Side * Frame.Tangent.Y;
                const double Y = Frame.Y + Side * Frame.Tangent.X;
                // The step number only picks the limit, so being one off through rounding in Along
                // does no harm.
                const int Step = static_cast<int>(Along / 0.0025);
                // The first test wins where both hold: step 4 gets the limit under the road, step
                // 6 gets -1, and step 58, which satisfies both, gets the one under the road.
                const double Limit = Step % 9 == 4 ? Frame.Z - 0.05 : Step % 13 == 6 ? -1.0 : Frame.Z + 0.8;
                bool bHit = false;
                bool bCachedHit = false;
                // The uncached call is the reference here, in place of the brute-force search. It
                // asks for the flag too, so that the cached call must reproduce the flag as well
                // as the sample.
                const FKorvathSurfaceSample Expected = SampleCourseSurface(Surface, X, Y, Limit, &bHit);
                const FKorvathSurfaceSample Cached = SampleCourseSurface(Surface, X, Y, Limit, &bCachedHit, &Cache);
                const std::string Where = Describe(Surface, {X, Y, Limit}) + " " + Track.Name;
                ASSERT_EQ(Cached.Height, Expected.Height) << Where;
                ASSERT_EQ(Cached.Normal, Expected.Normal) << Where;
                ASSERT_EQ(Cached.SurfaceKind, Expected.SurfaceKind) << Where;
                ASSERT_EQ(Cached.Friction, Expected.Friction) << Where;
                ASSERT_EQ(Cached.RollingResistance, Expected.RollingResistance) << Where;
                ASSERT_EQ(bCachedHit, bHit) << Where;
                // This call has a cache of its own, because sharing one would let the flagged call
                // fill in the answers that the flagless path is meant to find by itself.
                const FKorvathSurfaceSample Flagless =
                    SampleCourseSurface(Surface, X, Y, Limit, nullptr, &FlaglessCache);
                ASSERT_EQ(Flagless.Height, Expected.Height) << Where << " without a hit flag";
                ASSERT_EQ(Flagless.Normal, Expected.Normal) << Where << " without a hit flag";
                ASSERT_EQ(Flagless.SurfaceKind, Expected.SurfaceKind) << Where << " without a hit flag";
            }
        }
    }
}

TEST(SurfaceQueries, IsolatedFastPathIsTakenAndExact)
{
    // Obstacle section 1 (the rollers) is a fine section with isolated triangles.
    const FKorvathCourseSurface& Surface = SharedCourseSurface(EKorvathCourseKind::ObstacleCourse);
    const FBruteForceGround Oracle(Surface);
    std::size_t Isolated = 0;
    // IsolatedTriangles runs parallel to TopTriangles, and a nonzero entry marks an isolated
    // triangle. All are counted but only every 97th is sampled, which still leaves at least ten
    // when the count exceeds 1000.
    for (std::size_t I = 0; I < Surface.IsolatedTriangles.size(); ++I)
    {
        if (Surface.IsolatedTriangles[I] == 0)
        {
            continue;
        }
        ++Isolated;
        if (Isolated % 97 != 0)
        {
            continue;
        }
        const FKorvathCourseTriangle& T = Surface.TopTriangles[I];
        FKorvathSurfaceSampleCache Cache;
        // Each pair gives the weights of V1 and V2, and V0 takes the rest: 0.3 and 0.3 leave 0.4,
        // so all four points are strictly inside. The second point lies very near the first, so
        // the cache filled a moment ago is asked about a neighbouring place.
        const double Weights[][2] = {{0.3, 0.3}, {0.31, 0.3}, {0.2, 0.5}, {0.5, 0.2}};
        for (const auto& W : Weights)
        {
            const double X = T.V0.X + W[0] * (T.V1.X - T.V0.X) + W[1] * (T.V2.X - T.V0.X);
            const double Y = T.V0.Y + W[0] * (T.V1.Y - T.V0.Y) + W[1] * (T.V2.Y - T.V0.Y);
            const FBruteForceGround::FAnswer Expected = Oracle.Sample(X, Y, 1e9);
            ExpectMatches(Surface, Expected, SampleCourseSurface(Surface, X, Y, 1e9, nullptr, &Cache),
                          "isolated triangle " + std::to_string(I));
            // A correct height alone would not show which triangle answered; the cache must also
            // have remembered this one.
            EXPECT_EQ(Cache.LastTriangle, static_cast<std::int32_t>(I));
        }
    }
    EXPECT_GT(Isolated, 1000u);
}

TEST(SurfaceQueries, DefaultsOutsideAndBelowTheLimit)
{
    const FKorvathCourseSurface& Surface = SharedCourseSurface(EKorvathCourseKind::BasicTest);
    const FKorvathCourseLayout& Layout = *Surface.Layout;
    struct FCase
    {
        const char* Name;
        double X;
        double Y;
        double Limit;
        double Height;
    };
    // Where no top is found the height is 0 if the limit admits that level and -10000 if it does
    // not. A NaN limit admits nothing, as comparisons with it are false. The points at MaxX and
    // MaxY already get the default, so the upper edges do not belong to the grid.
    const FCase Cases[] = {
        {"on the MaxX edge", Layout.MaxX, 0.0, 10.0, 0.0},
        {"on the MaxY edge", 0.0, Layout.MaxY, 10.0, 0.0},
        {"outside with a negative limit", Layout.MinX - 1.0, 0.0, -1.0, -10000.0},
        {"no top below the limit", -37.5, 0.0, -1.0, -10000.0},
        {"not a number limit", -37.5, 0.0, std::nan(""), -10000.0},
        {"between the straights", 0.0, 10.0, 10.0, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        bool bHit = true;
        const FKorvathSurfaceSample Sample = SampleCourseSurface(Surface, Case.X, Case.Y, Case.Limit, &bHit);
        EXPECT_EQ(Sample.Height, Case.Height) << Case.Name;
        EXPECT_EQ(Sample.SurfaceKind, 0) << Case.Name;
    }
    EXPECT_EQ(GetSurfaceFriction(12), 0.22);

    // Values that are not numbers never index the grid.
    const double NaN = std::nan("");
    EXPECT_EQ(SampleCourseSurface(Surface, NaN, 0.0, 10.0).Height, 0.0);
    EXPECT_GE(GetMaxSurfaceHeightInBox(Surface, NaN, -20.0, -37.0, NaN, 10.0), 0.0);
    // An unusable box is reported as not cleared, so a caller never takes a NaN for proof of free
    // space.
    EXPECT_FALSE(IsAboveSurfaceInBox(Surface, -37.6, NaN, -37.4, -20.0, NaN, 10.0));
    // The list starts with one element in order to show that the query empties it even when the
    // box is rejected.
    std::vector<FKorvathTriangleCandidate> Found{{}};
    QueryCourseTrianglesInBox(Surface, NaN, 0.0, 1.0, 1.0, 0.0, 1.0, Found);
    EXPECT_TRUE(Found.empty());
}

TEST(SurfaceQueries, HitFlagHoldsOverItsSquare)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FBruteForceGround Oracle(Surface);
        int Hits = 0;
        for (const FProbe& Probe : MakeProbes(Surface, 1500, 101 + static_cast<int>(Kind)))
        {
            bool bHit = false;
            const FKorvathSurfaceSample Sample = SampleCourseSurface(Surface, Probe.X, Probe.Y, Probe.Limit, &bHit);
            if (!bHit)
            {
                continue;
            }
            ++Hits;
            // The flag promises that no admitted top within 2e-4 of the point along X and Y rises
            // more than 2 mm above the sample. Tops above the limit are not considered, so the
            // limit caps the level: a height of 1.0 with a limit of 1.001 gives 1.001.
            const double Level = std::min(Sample.Height + 0.002, Probe.Limit);
            EXPECT_LE(
                Oracle.HighestOver(Probe.X - 2e-4, Probe.Y - 2e-4, Probe.X + 2e-4, Probe.Y + 2e-4, Probe.Limit, 2),
                Level)
                << Describe(Surface, Probe);
        }
        // Probes without a flag are skipped above, so a flag that was never set would otherwise
        // pass unnoticed.
        EXPECT_GT(Hits, 300) << Surface.Layout->Id;
    }
    // Closer than 2e-4 to the chosen cell's edge there is no flag.
    const FKorvathCourseSurface& Basic = SharedCourseSurface(EKorvathCourseKind::BasicTest);
    // Starting from true shows that the call writes the flag even when it has nothing to promise.
    bool bHit = true;
    // The point lies 1e-5 past MinX + 10.5, well within the 2e-4 margin.
    SampleCourseSurface(Basic, Basic.Layout->MinX + 10.00001 + 5.0 * 0.1, -20.0, 10.0, &bHit);
    EXPECT_FALSE(bHit);
}

TEST(SurfaceQueries, BoxQueriesNeverBelowTheGround)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const FBruteForceGround Oracle(Surface);
        std::mt19937_64 Random(7 + static_cast<int>(Kind));
        std::uniform_real_distribution<double> Size(0.01, 0.45);
        int Index = 0;
        for (const FProbe& Probe : MakeProbes(Surface, 600, 31 + static_cast<int>(Kind)))
        {
            // Every fourth box is 0.32 m wide; the other widths, and all the depths, vary from
            // 0.01 to 0.45 m.
            const double HalfX = Index % 4 == 0 ? 0.16 : Size(Random) / 2.0; // some boxes span three cells
            const double HalfY = Size(Random) / 2.0;
            ++Index;
            const double MinX = Probe.X - HalfX;
            const double MaxX = Probe.X + HalfX;
            const double MinY = Probe.Y - HalfY;
            const double MaxY = Probe.Y + HalfY;
            // The bound may lie above the true ground, as an upper estimate, but it must not lie
            // below it or a wheel could be cleared while touching. It is never less than zero.
            const double Bound = GetMaxSurfaceHeightInBox(Surface, MinX, MinY, MaxX, MaxY, Probe.Limit);
            const double Ground = Oracle.HighestOver(MinX, MinY, MaxX, MaxY, Probe.Limit);
            EXPECT_GE(Bound, Ground) << Describe(Surface, Probe);
            EXPECT_GE(Bound, 0.0);
            // The clearance test agrees with the bound and never clears a point below the ground.
            EXPECT_TRUE(IsAboveSurfaceInBox(Surface, MinX, MinY, MaxX, MaxY, Bound, Probe.Limit))
                << Describe(Surface, Probe);
            if (IsAboveSurfaceInBox(Surface, MinX, MinY, MaxX, MaxY, Ground - 0.01, Probe.Limit))
            {
                ADD_FAILURE() << "cleared below the ground at " << Describe(Surface, Probe);
            }
        }
    }
}

TEST(SurfaceQueries, TrianglesInBoxMatchAScan)
{
    const FKorvathCourseSurface& Surface = SharedCourseSurface(EKorvathCourseKind::ObstacleCourse);
    struct FCase
    {
        double MinX, MinY, MaxX, MaxY, MinZ, MaxZ;
    };
    // The first three boxes share one plan and differ only in height, so it is the height range
    // alone that separates the bridge deck from the road beneath it.
    const FCase Cases[] = {
        {-24.3, 11.7, -23.7, 12.3, -1.0, 10.0},                                 // under and on the bridge
        {-24.3, 11.7, -23.7, 12.3, 4.5, 10.0},                                  // the bridge deck only
        {-24.3, 11.7, -23.7, 12.3, -1.0, 1.0},                                  // the road below only
        {-30.0, -42.0, -29.0, -41.0, 0.0, 0.5}, {1.0, 1.0, 0.0, 2.0, 0.0, 1.0}, // empty: min x above max x
    };
    std::vector<FKorvathTriangleCandidate> Found;
    for (const FCase& Case : Cases)
    {
        QueryCourseTrianglesInBox(Surface, Case.MinX, Case.MinY, Case.MaxX, Case.MaxY, Case.MinZ, Case.MaxZ, Found);
        std::vector<std::int64_t> Numbers;
        for (const FKorvathTriangleCandidate& Candidate : Found)
        {
            // The candidate must point at the surface's own triangle and not at a copy, and its
            // number must lead to the same element.
            EXPECT_EQ(Candidate.Triangle, &Surface.TopTriangles[static_cast<std::size_t>(Candidate.TriangleNumber)]);
            EXPECT_EQ(Candidate.TriangleIndex, Surface.TriangleIndex.get());
            Numbers.push_back(Candidate.TriangleNumber);
        }
        // The same triangles, in the order of a walk of the tree.
        std::vector<std::int64_t> Expected;
        // The node filter accepts everything, so the expected list depends on each triangle's own
        // bounds and not on the boxes of the tree. The visitor returns true in both branches so
        // that skipping a triangle does not end the walk.
        WalkCourseTree(
            Surface, [](const FKorvathBvhNode&) { return true; },
            [&](std::int32_t I)
            {
                const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(I)];
                const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(I)];
                // Strict comparisons reject only triangles that lie fully apart from the box, so
                // one that merely touches its edge is still listed.
                if (Case.MinX > Case.MaxX || Plane.MinX > Case.MaxX || Plane.MaxX < Case.MinX ||
                    Plane.MinY > Case.MaxY || Plane.MaxY < Case.MinY)
                {
                    return true;
                }
                // A triangle stands for a solid that reaches Thickness below its lowest corner,
                // but not below zero. With a thickness of 0.4, a lowest corner at 5.0 puts the
                // underside at 4.6, while one at 0.1 puts it at 0.
                if (std::max({T.V0.Z, T.V1.Z, T.V2.Z}) >= Case.MinZ &&
                    Case.MaxZ >= std::max(std::min({T.V0.Z, T.V1.Z, T.V2.Z}) - Plane.Thickness, 0.0))
                {
                    Expected.push_back(I);
                }
                return true;
            });
        // Two empty lists would be equal, so each box with a proper plan must find something. Only
        // the box with its X bounds reversed may come back empty.
        EXPECT_FALSE(Case.MinX <= Case.MaxX && Expected.empty());
        EXPECT_EQ(Numbers, Expected) << "box at " << Case.MinX << ", " << Case.MinY << " z " << Case.MinZ;
    }
}

namespace
{
// A plain walk of the tree's nodes that meet the plan box: Visit(triangle number, plane) for every reached triangle
// whose plane bounds meet it, in the walk's order.
template <typename FVisit>
void WalkTrianglesMeetingBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                             FVisit&& Visit)
{
    // Nodes and triangles are tested with the same closed comparisons. A strict one at the nodes
    // would drop a whole branch whose triangles touch the box only along its edge.
    WalkCourseTree(
        Surface,
        [&](const FKorvathBvhNode& Node)
        { return Node.MinX <= MaxX && Node.MaxX >= MinX && Node.MinY <= MaxY && Node.MaxY >= MinY; },
        [&](std::int32_t I)
        {
            const FKorvathTopTrianglePlane& Plane = Surface.TrianglePlanes[static_cast<std::size_t>(I)];
            if (Plane.MinX <= MaxX && Plane.MaxX >= MinX && Plane.MinY <= MaxY && Plane.MaxY >= MinY)
            {
                Visit(I, Plane);
            }
            return true;
        });
}
} // namespace

// The box query's answer by a plain walk of the tree's nodes that meet the box, for boxes with a non-empty plan.
std::vector<std::int64_t> ScanTrianglesInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY,
                                             double MaxX, double MaxY, double MinZ, double MaxZ)
{
    std::vector<std::int64_t> Expected;
    WalkTrianglesMeetingBox(Surface, MinX, MinY, MaxX, MaxY,
                            [&](std::int32_t I, const FKorvathTopTrianglePlane& Plane)
                            {
                                const FKorvathCourseTriangle& T = Surface.TopTriangles[static_cast<std::size_t>(I)];
                                // Heights are compared as solids here too, down to the underside,
                                // and an equal bound counts as meeting.
                                if (std::max({T.V0.Z, T.V1.Z, T.V2.Z}) >= MinZ &&
                                    MaxZ >= std::max(std::min({T.V0.Z, T.V1.Z, T.V2.Z}) - Plane.Thickness, 0.0))
                                {
                                    Expected.push_back(I);
                                }
                            });
    return Expected;
}

// Wheel-sized boxes along every course, some with an edge exactly on a triangle's plane bound (where the coded
// bounds cannot decide) and some with a height range cutting through the ground (where the leaf bounds on the
// solids cannot), all in the order of a walk of the tree and with each triangle's thickness.
TEST(SurfaceQueries, TrianglesInBoxMatchAScanAtPlaneBounds)
{
    std::vector<FKorvathTriangleCandidate> Found;
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        int Index = 0;
        int Total = 0;
        for (const FProbe& Probe : MakeProbes(Surface, 300, 57 + static_cast<int>(Kind)))
        {
            double MinX = Probe.X - 0.175;
            double MinY = Probe.Y - 0.15;
            double MaxX = Probe.X + 0.175;
            double MaxY = Probe.Y + 0.15;
            // With a negative limit that admits no top, Ground is -10000. The box then lies far
            // under every solid, since none reaches below zero, and both lists must be empty.
            const double Ground = SampleCourseSurface(Surface, Probe.X, Probe.Y, Probe.Limit).Height;
            double MinZ = Ground - 0.5;
            double MaxZ = Ground + 0.5;
            // This first query only finds triangles whose bounds the box can be moved to; its
            // result is not checked.
            QueryCourseTrianglesInBox(Surface, MinX, MinY, MaxX, MaxY, MinZ, MaxZ, Found);
            if (!Found.empty() && Index % 2 == 0)
            {
                // Edges moved onto the bounds of triangles found, so that equal bounds decide.
                const FKorvathTopTrianglePlane& A =
                    Surface.TrianglePlanes[static_cast<std::size_t>(Found.front().TriangleNumber)];
                const FKorvathTopTrianglePlane& B =
                    Surface.TrianglePlanes[static_cast<std::size_t>(Found.back().TriangleNumber)];
                // The even indices go through the four corners: 0 moves MinX and MinY, 2 moves
                // MaxX and MinY, 4 moves MinX and MaxY, and 6 moves MaxX and MaxY. Odd indices
                // keep the box around the probe.
                MinX = Index % 4 == 0 ? A.MaxX : MinX;
                MaxX = Index % 4 == 2 ? A.MinX : MaxX;
                MinY = Index % 8 < 4 ? B.MaxY : MinY;
                MaxY = Index % 8 >= 4 ? B.MinY : MaxY;
            }
            if (Index % 3 == 0)
            {
                // A height range that ends inside the ground's corners.
                MinZ = Ground + 0.001;
                MaxZ = Ground + 0.01;
            }
            // The index advances before a box can be skipped, or the pattern of moved edges would
            // stay on the same case.
            ++Index;
            // Moving an edge can push it past the opposite one. The scan is meant for boxes with a
            // non-empty plan, so those are left out.
            if (!(MinX <= MaxX && MinY <= MaxY))
            {
                continue;
            }
            QueryCourseTrianglesInBox(Surface, MinX, MinY, MaxX, MaxY, MinZ, MaxZ, Found);
            std::vector<std::int64_t> Numbers;
            for (const FKorvathTriangleCandidate& Candidate : Found)
            {
                Numbers.push_back(Candidate.TriangleNumber);
                ASSERT_EQ(Candidate.Thickness,
                          Surface.TrianglePlanes[static_cast<std::size_t>(Candidate.TriangleNumber)].Thickness);
            }
            Total += static_cast<int>(Numbers.size());
            ASSERT_EQ(Numbers, ScanTrianglesInBox(Surface, MinX, MinY, MaxX, MaxY, MinZ, MaxZ))
                << Surface.Layout->Id << " box " << Index << " at " << MinX << ", " << MinY;
        }
        // Guards against a run in which almost every box found nothing and equal empty lists made
        // it pass.
        EXPECT_GT(Total, 300) << Surface.Layout->Id;
    }
}

// Boxes over the leaves at the end of the tree order, whose coded bounds end the code list, and over whole leaves
// (every code of a leaf accepts): the same triangles as a scan, in its order.
TEST(SurfaceQueries, TrianglesInBoxMatchAScanAtTheEndOfTheOrder)
{
    std::vector<FKorvathTriangleCandidate> Found;
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        const std::int32_t OrderSize = static_cast<std::int32_t>(Surface.BvhOrder.size());
        int Leaves = 0;
        for (const FKorvathBvhNode& Node : Surface.BvhNodes)
        {
            // Count is zero for nodes without triangles of their own. Of the leaves, those ending
            // within the last 24 entries are kept: in an order of 1000, a leaf ending at 976 is
            // used and one ending at 975 is not.
            if (Node.Count == 0 || Node.First + Node.Count + 24 < OrderSize)
            {
                continue;
            }
            ++Leaves;
            // The leaf's own box comes first. Each of its triangles then adds its exact bounds and
            // a small box that touches those bounds only at their upper corner, where nothing but
            // equality decides.
            std::vector<FKorvathPlanBox> Boxes{{Node.MinX, Node.MinY, Node.MaxX, Node.MaxY}};
            for (std::int32_t I = Node.First; I < Node.First + Node.Count; ++I)
            {
                // Node.First counts positions in the tree order, and BvhOrder turns a position
                // into a triangle number; using the position directly would read another
                // triangle's plane.
                const FKorvathTopTrianglePlane& Plane =
                    Surface.TrianglePlanes[static_cast<std::size_t>(Surface.BvhOrder[static_cast<std::size_t>(I)])];
                if (HasPlane(Plane))
                {
                    Boxes.push_back({Plane.MinX, Plane.MinY, Plane.MaxX, Plane.MaxY});
                    Boxes.push_back({Plane.MaxX, Plane.MaxY, Plane.MaxX + 0.01, Plane.MaxY + 0.01});
                }
            }
            for (const FKorvathPlanBox& Box : Boxes)
            {
                QueryCourseTrianglesInBox(Surface, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY, -1.0, 100.0, Found);
                std::vector<std::int64_t> Numbers;
                for (const FKorvathTriangleCandidate& Candidate : Found)
                {
                    Numbers.push_back(Candidate.TriangleNumber);
                }
                // Each box touches the leaf or the triangle it was made from, so an empty answer
                // means that a touching bound was lost.
                EXPECT_FALSE(Numbers.empty()) << Surface.Layout->Id;
                ASSERT_EQ(Numbers, ScanTrianglesInBox(Surface, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY, -1.0, 100.0))
                    << Surface.Layout->Id << " box at " << Box.MinX << ", " << Box.MinY;
            }
        }
        EXPECT_GT(Leaves, 1) << Surface.Layout->Id;
    }
}

namespace
{
// The box maximum by a plain walk of the tree's nodes that meet the box, every reached triangle tested in full.
double ScanMaxHeightInBox(const FKorvathCourseSurface& Surface, double MinX, double MinY, double MaxX, double MaxY,
                          double Limit)
{
    // Starting at zero gives the bound its floor: a box that meets no triangle, or only tops above
    // the limit, yields 0.
    double Result = 0.0;
    WalkTrianglesMeetingBox(Surface, MinX, MinY, MaxX, MaxY,
                            [&](std::int32_t, const FKorvathTopTrianglePlane& P)
                            {
                                // The allowance for rounding grows with the size of the terms that
                                // make up the height, not with the height itself, since large
                                // terms can cancel. Terms of 10, 5 and 5 give 20 times 1e-8, or
                                // 2e-7.
                                const double Tolerance =
                                    (std::abs(P.Z0) + std::max(std::abs(P.DzDx * MinX), std::abs(P.DzDx * MaxX)) +
                                     std::max(std::abs(P.DzDy * MinY), std::abs(P.DzDy * MaxY))) *
                                    1e-8;
                                // The sign of each slope picks the corner of the box where the
                                // plane is lowest, and the opposite choice gives the highest. With
                                // DzDx = 0.1 and X from 2 to 3, Lowest uses 2 and Highest uses 3.
                                // The plane is followed over the whole box, even outside its
                                // triangle, so Highest can only overestimate.
                                const double Lowest = P.Z0 + P.DzDx * (P.DzDx >= 0.0 ? MinX : MaxX) +
                                                      P.DzDy * (P.DzDy >= 0.0 ? MinY : MaxY);
                                const double Highest = P.Z0 + P.DzDx * (P.DzDx >= 0.0 ? MaxX : MinX) +
                                                       P.DzDy * (P.DzDy >= 0.0 ? MaxY : MinY);
                                // A solid is left out only when its underside is clearly above the
                                // limit everywhere in the box. The negated comparison keeps a
                                // plane whose Lowest is NaN, which a plain less-or-equal test
                                // would drop.
                                if (!(Lowest - P.Thickness > Limit + 2e-4 + Tolerance + 1e-8))
                                {
                                    // Result has to be the first argument: std::max then keeps it
                                    // when the other value is NaN. The terms are added in this
                                    // order because regrouping them could change the last bit, and
                                    // the bounds are compared exactly.
                                    Result = std::max(Result, Highest + 1e-8 + Tolerance);
                                }
                            });
    return Result;
}
} // namespace

// Wheel-sized boxes span more than two cells, so the box maximum walks the tree and its leaves' codes: the same
// bound, bit for bit, as a full test of every triangle the walk reaches, also with box edges on triangles' plane
// bounds and with limits that leave decks out.
TEST(SurfaceQueries, MaxHeightOverWideBoxesMatchesAScan)
{
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        int Index = 0;
        for (const FProbe& Probe : MakeProbes(Surface, 300, 71 + static_cast<int>(Kind)))
        {
            double MinX = Probe.X - 0.175;
            double MinY = Probe.Y - 0.15;
            double MaxX = Probe.X + 0.175;
            double MaxY = Probe.Y + 0.15;
            // The height range is wide enough to take in everything, so the list depends on the
            // plan alone.
            const std::vector<std::int64_t> Near = ScanTrianglesInBox(Surface, MinX, MinY, MaxX, MaxY, -1e9, 1e9);
            if (!Near.empty() && Index % 2 == 0)
            {
                const FKorvathTopTrianglePlane& A = Surface.TrianglePlanes[static_cast<std::size_t>(Near.front())];
                // Among the even indices, 0 moves MinX, 2 moves nothing, 4 moves both edges and 6
                // moves MaxY, each onto a bound of the first triangle found.
                MinX = Index % 4 == 0 ? A.MaxX : MinX;
                MaxY = Index % 8 >= 4 ? A.MinY : MaxY;
            }
            // Every third box has its limit lowered by half a metre, which changes which solids
            // are left out.
            const double Limit = Index % 3 == 0 ? Probe.Limit - 0.5 : Probe.Limit;
            ++Index;
            // Reversed boxes are passed over here; the next test covers them.
            if (!(MinX <= MaxX && MinY <= MaxY))
            {
                continue;
            }
            ASSERT_EQ(GetMaxSurfaceHeightInBox(Surface, MinX, MinY, MaxX, MaxY, Limit),
                      ScanMaxHeightInBox(Surface, MinX, MinY, MaxX, MaxY, Limit))
                << Surface.Layout->Id << " box " << Index << " at " << MinX << ", " << MinY;
        }
    }
}

// Boxes whose corners are out of order or not finite take the plain fold of every meeting plane, whose products
// may then be infinite or not numbers: still the scan's bound, bit for bit.
TEST(SurfaceQueries, MaxHeightOverUnorderedAndUnboundedBoxesMatchesAScan)
{
    const double Infinity = std::numeric_limits<double>::infinity();
    for (const EKorvathCourseKind Kind : Kinds)
    {
        const FKorvathCourseSurface& Surface = SharedCourseSurface(Kind);
        int Index = 0;
        for (const FProbe& Probe : MakeProbes(Surface, 60, 91 + static_cast<int>(Kind)))
        {
            struct FBox
            {
                double MinX, MinY, MaxX, MaxY;
            };
            // The first two boxes have X or Y reversed by a few millimetres, and are met only by
            // planes that reach across both bounds. The other two are endless to one side, where a
            // slope of zero times infinity is NaN.
            const FBox Boxes[] = {
                {Probe.X + 0.004, Probe.Y - 0.15, Probe.X - 0.004, Probe.Y + 0.15},
                {Probe.X - 0.175, Probe.Y + 0.003, Probe.X + 0.175, Probe.Y - 0.003},
                {Probe.X - 0.175, Probe.Y - 0.15, Infinity, Probe.Y + 0.15},
                {-Infinity, Probe.Y - 0.15, Probe.X + 0.175, Probe.Y + 0.15},
            };
            // The four shapes take turns. The reversed ones run for all 60 probes, while the
            // endless ones run at indices 2, 3, 6, 7, 10 and 11 only.
            const FBox& Box = Boxes[Index % 4];
            // A box unbounded along x meets every triangle of its rows: a few of them are enough.
            const bool bSkipped = Index % 4 >= 2 && Index >= 12;
            ++Index;
            if (bSkipped)
            {
                continue;
            }
            // Equality can be asserted although NaN arises on the way, because the scan starts
            // from zero and its maximum never takes on a NaN.
            ASSERT_EQ(GetMaxSurfaceHeightInBox(Surface, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY, Probe.Limit),
                      ScanMaxHeightInBox(Surface, Box.MinX, Box.MinY, Box.MaxX, Box.MaxY, Probe.Limit))
                << Surface.Layout->Id << " box " << Index << " at " << Box.MinX << ", " << Box.MinY;
        }
    }
}

TEST(SurfaceQueries, SoftGroundLaw)
{
    struct FCase
    {
        const char* Name;
        double Sinkage;
        double Radius;
        double Width;
        int Kind;
        double Deflection;
        double Expected;
    };
    // No sinkage or a negative one gives no force at all. At equal sinkage, kind 5 carries less
    // than half of what kind 4 does, and a positive deflection raises the force: 3115 at 0.02
    // against 2669 where the negative deflection is ignored.
    const FCase Cases[] = {
        {"no sinkage", 0.0, 0.4, 0.3, 4, 0.05, 0.0},
        {"negative sinkage", -0.01, 0.4, 0.3, 5, 0.05, 0.0},
        {"firm soft ground", 0.05, 0.4, 0.3, 4, 0.02, 3115.3704906360904},
        {"softer ground", 0.05, 0.4, 0.3, 5, 0.02, 1430.3630721598527},
        {"negative deflection ignored", 0.05, 0.4, 0.3, 4, -0.3, 2668.7929743181057},
        {"depth capped at the radius", 0.3, 0.35, 0.25, 4, 0.2, 31554.40446622565},
    };
    for (const FCase& Case : Cases)
    {
        // The tolerance is relative, about 3e-6 for a force of 3115. It does not shrink below
        // 1e-9, which leaves room for rounding where the expected force is zero.
        EXPECT_NEAR(ComputeGroundContactForce(Case.Sinkage, Case.Radius, Case.Width, Case.Kind, Case.Deflection),
                    Case.Expected, 1e-9 * std::max(1.0, Case.Expected))
            << Case.Name;
    }
}
