#include "Drovane/Environment/KorvathBoulderFit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// Each boulder turns 137.507764 degrees further than the one before, from 23 degrees, wrapped into [0, 360).
TEST(KorvathSceneDetailBoulderFit, YawsStepFromTwentyThree)
{
    const struct
    {
        std::int32_t Index;
        double Yaw;
    } Cases[] = {{0, 23.0}, {1, 160.507764}, {2, 298.015528}, {3, 75.523292}, {100, 93.7764}};
    for (const auto& Case : Cases)
    {
        EXPECT_NEAR(GetBoulderYawDegrees(Case.Index), Case.Yaw, 1e-9) << "boulder " << Case.Index;
    }
}

// Whatever the turn, the fitted boulder's bounds are centred on the rock's, as high as the rock and inside its
// footprint, touching it on one side; unturned, each axis fills the rock. A box off the origin shows that the
// boulder's own centre is accounted for.
TEST(KorvathSceneDetailBoulderFit, FittedBoulderFillsTheRock)
{
    const FBox Rock(FVector(1500.0, -80.0, -20.0), FVector(1620.0, 60.0, 90.0));
    const FBox Boulder(FVector(-60.0, -40.0, -5.0), FVector(70.0, 45.0, 60.0));
    for (const double Yaw : {0.0, 23.0, 90.0, 160.507764, 298.015528})
    {
        const std::optional<FTransform> Fit = FitTurnedBoulder(Rock, Boulder, Yaw);
        ASSERT_TRUE(Fit.has_value()) << "yaw " << Yaw;
        const FBox Placed = Boulder.TransformBy(*Fit);
        EXPECT_TRUE(Placed.GetCenter().Equals(Rock.GetCenter(), 1e-9)) << "yaw " << Yaw << ": " << Placed.ToString();
        EXPECT_NEAR(Placed.GetSize().Z, Rock.GetSize().Z, 1e-9) << "yaw " << Yaw;
        const FVector Spare = Rock.GetSize() - Placed.GetSize();
        EXPECT_GE(std::min(Spare.X, Spare.Y), -1e-9) << "yaw " << Yaw;
        EXPECT_NEAR(std::min(Spare.X, Spare.Y), 0.0, 1e-9) << "yaw " << Yaw;
        EXPECT_NEAR(Fit->GetScale3D().X, Fit->GetScale3D().Y, 1e-15) << "yaw " << Yaw;
    }

    const std::optional<FTransform> Fit = FitBoulder(Rock, Boulder);
    ASSERT_TRUE(Fit.has_value());
    EXPECT_TRUE(Fit->GetRotation().IsIdentity());
    EXPECT_TRUE(Boulder.TransformBy(*Fit).Equals(Rock, 1e-9)) << Boulder.TransformBy(*Fit).ToString();
}

// A box without extent or with a non-finite corner gives no fit rather than an infinite or NaN scale.
TEST(KorvathSceneDetailBoulderFit, DegenerateBoxesGiveNoFit)
{
    const FBox Good(FVector(0.0), FVector(100.0));
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* Name;
        FBox Rock;
        FBox Boulder;
    } Cases[] = {
        {"flat boulder", Good, FBox(FVector(0.0), FVector(100.0, 100.0, 0.0))},
        {"boulder without width", Good, FBox(FVector(0.0), FVector(100.0, 0.0, 100.0))},
        {"invalid boulder", Good, FBox()},
        {"flat rock", FBox(FVector(0.0), FVector(100.0, 100.0, 0.0)), Good},
        {"invalid rock", FBox(), Good},
        {"NaN corner", FBox(FVector(NaN, 0.0, 0.0), FVector(100.0)), Good},
        {"infinite corner", Good, FBox(FVector(0.0), FVector(std::numeric_limits<double>::infinity()))},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_FALSE(FitBoulder(Case.Rock, Case.Boulder).has_value()) << Case.Name;
        EXPECT_FALSE(FitTurnedBoulder(Case.Rock, Case.Boulder, 23.0).has_value()) << Case.Name;
    }
    EXPECT_FALSE(FitTurnedBoulder(Good, Good, NaN).has_value());
}
