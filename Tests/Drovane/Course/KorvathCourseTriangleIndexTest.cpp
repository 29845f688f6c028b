#include "Drovane/Course/KorvathCourseTriangleIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace
{
FKorvathCourseTriangle MakeTriangle(const FKorvathCourseVector& V0, const FKorvathCourseVector& V1,
                                    const FKorvathCourseVector& V2)
{
    FKorvathCourseTriangle Triangle;
    Triangle.V0 = V0;
    Triangle.V1 = V1;
    Triangle.V2 = V2;
    return Triangle;
}
} // namespace

// The weld sweep orders vertices by x; near-equal corners are found on either side of zero and among negative x,
// where the order of the bits is the reverse of the order of the values, on any thread count.
TEST(CourseTriangleIndex, WeldsNearVerticesAtNegativeAndZeroX)
{
    const std::vector<FKorvathCourseTriangle> Triangles = {
        MakeTriangle({-2, 0, 0}, {-1, 0, 0}, {-2, 1, 0}),
        // (-1, 0) within 1e-8 m, (-2, 1) exactly
        MakeTriangle({-1 - 4e-9, 0, 0}, {-1, 1, 0}, {-2, 1, 0}),
        MakeTriangle({-3e-9, 0, 0}, {1, 0, 0}, {-0.0, 1, 0}),
        // (1, 0) exactly, (0, 1) within 1e-8 m across zero
        MakeTriangle({1, 0, 0}, {1, 1, 0}, {2e-9, 1, 0}),
        // (-2 - 2e-8, 0) is too far from (-2, 0) to weld: one shared corner only
        MakeTriangle({-2 - 2e-8, 0, 0}, {-3, 0, 0}, {-2, 1, 0}),
    };
    const std::vector<std::vector<std::int32_t>> Expected = {{1}, {0}, {3}, {2}, {}};
    for (const std::int32_t Threads : {1, 4})
    {
        const auto Index = BuildCourseTriangleIndex(Triangles, Threads);
        ASSERT_EQ(Index->Neighbours.Num(), Triangles.size());
        for (std::size_t Triangle = 0; Triangle < Triangles.size(); ++Triangle)
        {
            const auto List = Index->Neighbours[Triangle];
            EXPECT_EQ(std::vector<std::int32_t>(List.begin(), List.end()), Expected[Triangle])
                << "triangle " << Triangle << ", " << Threads << " threads";
        }
    }
}

// Two triangles are neighbours when at least two pairs of their corners (one of each) lie at one position or
// within 1e-8 m of each other. Random fans over a few points, some corners nudged by less or more than the weld
// distance, some triangles with two corners at one point; every list holds its smaller neighbours first, then the
// larger ones ascending, the same on any thread count.
TEST(CourseTriangleIndex, NeighboursShareTwoCornerPairs)
{
    std::mt19937_64 Random(11);
    for (int Trial = 0; Trial < 200; ++Trial)
    {
        std::uniform_int_distribution<int> Point(0, 7);
        std::uniform_real_distribution<double> Nudge(-1.5e-8, 1.5e-8);
        std::vector<FKorvathCourseTriangle> Triangles;
        for (int I = 0; I < 24; ++I)
        {
            FKorvathCourseVector Corners[3];
            for (FKorvathCourseVector& Corner : Corners)
            {
                const int Which = Point(Random);
                Corner = {static_cast<double>(Which % 4), static_cast<double>(Which / 4), 0.0};
                if (Random() % 3 == 0)
                {
                    Corner.X += Nudge(Random);
                }
            }
            Triangles.push_back(MakeTriangle(Corners[0], Corners[1], Corners[2]));
        }
        const auto Shared = [&](std::size_t A, std::size_t B)
        {
            int Pairs = 0;
            for (const FKorvathCourseVector* U : {&Triangles[A].V0, &Triangles[A].V1, &Triangles[A].V2})
            {
                for (const FKorvathCourseVector* V : {&Triangles[B].V0, &Triangles[B].V1, &Triangles[B].V2})
                {
                    Pairs += *U == *V || Length(*U - *V) < 1e-8 ? 1 : 0;
                }
            }
            return Pairs;
        };
        const auto One = BuildCourseTriangleIndex(Triangles, 1);
        const auto Four = BuildCourseTriangleIndex(Triangles, 4);
        EXPECT_TRUE(One->Neighbours == Four->Neighbours) << "trial " << Trial;
        for (std::size_t A = 0; A < Triangles.size(); ++A)
        {
            const auto List = One->Neighbours[A];
            std::vector<std::int32_t> Found(List.begin(), List.end());
            std::vector<std::int32_t> Expected;
            for (std::size_t B = 0; B < Triangles.size(); ++B)
            {
                if (B != A && Shared(A, B) >= 2)
                {
                    Expected.push_back(static_cast<std::int32_t>(B));
                }
            }
            const auto Larger = std::find_if(Found.begin(), Found.end(),
                                             [&](std::int32_t B) { return B > static_cast<std::int32_t>(A); });
            EXPECT_TRUE(
                std::all_of(Larger, Found.end(), [&](std::int32_t B) { return B > static_cast<std::int32_t>(A); }))
                << "trial " << Trial << ", triangle " << A;
            EXPECT_TRUE(std::is_sorted(Larger, Found.end())) << "trial " << Trial << ", triangle " << A;
            std::sort(Found.begin(), Found.end());
            EXPECT_EQ(Found, Expected) << "trial " << Trial << ", triangle " << A;
        }
    }
}

// Edge ids follow the endpoints rounded to 1e-8 m: two edges share an id exactly when their rounded endpoints are
// the same pair in either direction, ids are handed out in order of first sight (triangle by triangle, edge 0 to
// 2), and an edge's flag tells whether it runs from the larger rounded endpoint to the smaller. Random fans over a
// few points with corners nudged within and across the rounding, and corners that round to one point, checked
// against a search of the edges seen before, on one and four threads.
TEST(CourseTriangleIndex, EdgeIdsNameRoundedEndpointPairsInOrderOfFirstSight)
{
    using FKey = std::array<std::int64_t, 3>;
    const auto KeyOf = [](const FKorvathCourseVector& V) {
        return FKey{std::llround(V.X * 1e8), std::llround(V.Y * 1e8), std::llround(V.Z * 1e8)};
    };
    std::mt19937_64 Random(23);
    for (int Trial = 0; Trial < 200; ++Trial)
    {
        std::uniform_int_distribution<int> Point(0, 5);
        std::uniform_real_distribution<double> Nudge(-2e-8, 2e-8);
        std::vector<FKorvathCourseTriangle> Triangles;
        for (int I = 0; I < 20; ++I)
        {
            FKorvathCourseVector Corners[3];
            for (FKorvathCourseVector& Corner : Corners)
            {
                const int Which = Point(Random);
                Corner = {static_cast<double>(Which % 3), static_cast<double>(Which / 3), 0.25 * (Which % 2)};
                if (Random() % 3 == 0)
                {
                    Corner.Y += Nudge(Random);
                }
            }
            Triangles.push_back(MakeTriangle(Corners[0], Corners[1], Corners[2]));
        }
        std::vector<std::pair<FKey, FKey>> Seen; // per id: the edge's rounded endpoints, smaller key first
        std::vector<std::array<std::int32_t, 3>> ExpectedIds;
        std::vector<unsigned> ExpectedFlags;
        for (const FKorvathCourseTriangle& Triangle : Triangles)
        {
            const FKey Keys[3] = {KeyOf(Triangle.V0), KeyOf(Triangle.V1), KeyOf(Triangle.V2)};
            std::array<std::int32_t, 3> Ids{};
            unsigned Flags = 0;
            for (int Edge = 0; Edge < 3; ++Edge)
            {
                const FKey& From = Keys[Edge];
                const FKey& To = Keys[(Edge + 1) % 3];
                Flags |= To < From ? 1u << Edge : 0u;
                const std::pair<FKey, FKey> Ends = std::minmax(From, To);
                const auto Found = std::find(Seen.begin(), Seen.end(), Ends);
                Ids[static_cast<std::size_t>(Edge)] = static_cast<std::int32_t>(Found - Seen.begin());
                if (Found == Seen.end())
                {
                    Seen.push_back(Ends);
                }
            }
            ExpectedIds.push_back(Ids);
            ExpectedFlags.push_back(Flags);
        }
        for (const std::int32_t Threads : {1, 4})
        {
            const auto Index = BuildCourseTriangleIndex(Triangles, Threads);
            ASSERT_EQ(Index->Edges.size(), Triangles.size());
            for (std::size_t Triangle = 0; Triangle < Triangles.size(); ++Triangle)
            {
                EXPECT_EQ(Index->Edges[Triangle].EdgeIds, ExpectedIds[Triangle])
                    << "trial " << Trial << ", triangle " << Triangle << ", " << Threads << " threads";
                EXPECT_EQ(Index->Edges[Triangle].EdgeFlags, ExpectedFlags[Triangle])
                    << "trial " << Trial << ", triangle " << Triangle << ", " << Threads << " threads";
            }
        }
    }
}
