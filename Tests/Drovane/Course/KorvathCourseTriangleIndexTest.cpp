#include "Drovane/Course/KorvathCourseTriangleIndex.h"

#include <gtest/gtest.h>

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
