// The steering wheel's and the spin roots' angles from the vehicle state.
#include "Drovane/Visual/KorvathVisualPose.h"

#include <gtest/gtest.h>

TEST(KorvathVisualPose, SteeringWheelTurnsThroughTheSteeringRatio)
{
    EXPECT_NEAR(GetSteeringWheelRollDegrees(0.1, 13.2), 75.63, 0.005);
    EXPECT_EQ(GetSteeringWheelRollDegrees(0.0, 13.2), 0.0);
    EXPECT_NEAR(GetSteeringWheelRollDegrees(0.1, 26.4), 2.0 * GetSteeringWheelRollDegrees(0.1, 13.2), 1e-12);
    EXPECT_NEAR(GetSpinRootPitchDegrees(3.14159265358979), -180.0, 1e-4);
}
