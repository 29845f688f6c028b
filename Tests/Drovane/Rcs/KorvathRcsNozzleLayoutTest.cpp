#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"

#include <gtest/gtest.h>

TEST(KorvathRcsNozzleLayout, NozzlesSitAtTheirCornersAndPushInward)
{
    const FKorvathRcsNozzleLayout Layout = ComputeRcsNozzleLayout(FKorvathVehicleConfiguration());
    struct FExpected
    {
        FKorvathCourseVector Position, Direction;
    };
    // The design points (cm) with the mouths 3.5 mm below the underside or outside the flanks, in metres.
    const FExpected Expected[RcsNozzleCount] = {
        {{2.04, -0.58, 0.063219}, {0.0, 0.0, 1.0}}, {{2.04, 0.58, 0.063219}, {0.0, 0.0, 1.0}},
        {{-2.04, -0.58, 0.07313}, {0.0, 0.0, 1.0}}, {{-2.04, 0.58, 0.07313}, {0.0, 0.0, 1.0}},
        {{2.04, -0.813558, 0.15}, {0.0, 1.0, 0.0}}, {{2.04, 0.813558, 0.15}, {0.0, -1.0, 0.0}},
        {{-2.04, -0.81369, 0.15}, {0.0, 1.0, 0.0}}, {{-2.04, 0.81369, 0.15}, {0.0, -1.0, 0.0}},
    };
    for (int Index = 0; Index < RcsNozzleCount; ++Index)
    {
        const FKorvathRcsNozzle& Nozzle = Layout.Nozzles[Index];
        EXPECT_NEAR(Nozzle.Position.X, Expected[Index].Position.X, 1e-12) << Index;
        EXPECT_NEAR(Nozzle.Position.Y, Expected[Index].Position.Y, 1e-12) << Index;
        EXPECT_NEAR(Nozzle.Position.Z, Expected[Index].Position.Z, 1e-12) << Index;
        EXPECT_EQ(Nozzle.ThrustDirection, Expected[Index].Direction) << Index;
    }

    // A longer wheelbase moves the nozzles with the body; taller tyres lift the vertical ones with the arches.
    FKorvathVehicleConfiguration Stretched;
    Stretched.Wheelbase = 3.2;
    Stretched.Radius = 0.5;
    const FKorvathRcsNozzleLayout Fitted = ComputeRcsNozzleLayout(Stretched);
    EXPECT_NEAR(Fitted.Nozzles[0].Position.X, 2.04 * 3.2 / 2.9, 1e-12);
    EXPECT_GT(Fitted.Nozzles[0].Position.Z, Layout.Nozzles[0].Position.Z);
}
