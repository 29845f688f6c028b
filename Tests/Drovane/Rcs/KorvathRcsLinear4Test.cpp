#include "Drovane/Rcs/KorvathRcsLinear4.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(KorvathRcsLinear4, PivotsAndRefusesSingularSystems)
{
    // The first column's zero on the diagonal needs a row swap.
    const FKorvathAugmentedMatrix4 Permuted = {
        {{0.0, 2.0, 0.0, 0.0, 4.0}, {3.0, 0.0, 0.0, 1.0, 5.0}, {0.0, 0.0, -1.0, 0.0, 2.0}, {1.0, 1.0, 1.0, 1.0, 0.0}}};
    std::array<double, 4> Solution = {};
    ASSERT_TRUE(SolveLinear4(Permuted, Solution));
    // x1 = 2, x2 = -2; 3 x0 + x3 = 5 and x0 + x3 = 0 give x0 = 2.5, x3 = -2.5.
    const std::array<double, 4> Expected = {2.5, 2.0, -2.0, -2.5};
    for (int Index = 0; Index < 4; ++Index)
    {
        EXPECT_NEAR(Solution[Index], Expected[Index], 1e-14) << Index;
    }

    FKorvathAugmentedMatrix4 Singular = Permuted;
    Singular[3] = {0.0, 4.0, 0.0, 0.0, 1.0}; // twice row 0
    EXPECT_FALSE(SolveLinear4(Singular, Solution));
    FKorvathAugmentedMatrix4 NotANumber = Permuted;
    NotANumber[1][0] = std::nan("");
    NotANumber[3][0] = std::nan("");
    EXPECT_FALSE(SolveLinear4(NotANumber, Solution));
}
