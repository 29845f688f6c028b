/*
 * These tests compute a box for each wheel from a vehicle configuration and compare the boxes with
 * the axle pose and with each other. The first takes both wheels of each axle, solves that axle's
 * linkage and checks that the box centres lie one track apart along the second row of its axes.
 * The second changes one setting at a time and checks whether the boxes count as different.
 */
#include "Drovane/Dynamics/Vehicle/KorvathWheelCoreBox.h"

#include "Drovane/Dynamics/Vehicle/KorvathAxleLinkage.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(WheelCoreBox, DefaultBoxesSitTrackApart)
{
    const FKorvathVehicleConfiguration C;
    for (int Axle = 0; Axle < 2; ++Axle)
    {
        // Wheel indices go in pairs, left then right: axle 0 has wheels 0 and 1, axle 1 has 2 and
        // 3.
        const FKorvathWheelCoreBox Left = ComputeWheelCoreBox(C, 2 * Axle);
        const FKorvathWheelCoreBox Right = ComputeWheelCoreBox(C, 2 * Axle + 1);
        for (const FKorvathWheelCoreBox* Box : {&Left, &Right})
        {
            EXPECT_NEAR(Box->HalfExtent.X, 0.24, 1e-12);
            EXPECT_NEAR(Box->HalfExtent.Y, 0.1325, 1e-12);
            EXPECT_NEAR(Box->HalfExtent.Z, 0.24, 1e-12);
        }
        // The third argument comes to about 0.1055 on both axles.
        const FKorvathAxleLinkage Pose = SolveAxleLinkage(C, Axle, 9.81 * 925.0 / 86000.0, 0.0);
        const FKorvathCourseVector Apart = Right.Center - Left.Center;
        EXPECT_NEAR(Length(Apart), C.Track, 1e-12) << Axle;
        // Length and projection both equal the track, so the centres differ along this row and in
        // no other direction.
        EXPECT_NEAR(Dot(Apart, Pose.Axes.Rows[1]), C.Track, 1e-12) << Axle;
        EXPECT_NEAR(Left.Center.X, (Axle == 0 ? 1.0 : -1.0) * C.Wheelbase / 2.0, 1e-6) << Axle;
    }
}

TEST(WheelCoreBox, DifferOnlyForGeometry)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathVehicleConfiguration&);
        bool bDiffers;
    };
    const FCase Cases[] = {
        {"rcs air", [](FKorvathVehicleConfiguration& C) { C.RcsAirMass = 250.0; }, false},
        {"rcs equipment", [](FKorvathVehicleConfiguration& C) { C.RcsEquipmentMass = 400.0; }, false},
        {"abs flag", [](FKorvathVehicleConfiguration& C) { C.Abs = false; }, false},
        {"radius", [](FKorvathVehicleConfiguration& C) { C.Radius = 0.45; }, true},
        {"track", [](FKorvathVehicleConfiguration& C) { C.Track = 1.7; }, true},
        {"tyre width", [](FKorvathVehicleConfiguration& C) { C.TireWidth = 0.3; }, true},
        {"cargo moves the ride height", [](FKorvathVehicleConfiguration& C) { C.CargoMass = 300.0; }, true},
        {"rear spring", [](FKorvathVehicleConfiguration& C) { C.RearSpringRate = 60000.0; }, true},
    };
    for (const FCase& Case : Cases)
    {
        const FKorvathVehicleConfiguration A;
        FKorvathVehicleConfiguration B;
        Case.Change(B);
        EXPECT_EQ(WheelCoreBoxesDiffer(A, B), Case.bDiffers) << Case.Name;
        // Comparing the changed configuration with itself catches a comparison that always reports
        // a difference.
        EXPECT_FALSE(WheelCoreBoxesDiffer(B, B)) << Case.Name;
    }
}
