#include "Drovane/Course/KorvathCourseTriangleIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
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
