// The default vehicle driven off its recovery points: from point 0 of each track it climbs away along the road
// without a body impact, and from every recovery point it can drive off at full throttle in first gear.
#include "KorvathVehicleTestWorld.h"

#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Vehicle/KorvathMotionSnapshot.h"
#include "Drovane/Vehicle/SelfTest/KorvathScriptedPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace
{
constexpr double Gravity = 9.81; // m/s2

struct FTrack
{
    std::string_view Map;
    const FKorvathCourseLayout& Layout;
};

const FTrack Tracks[] = {
    {KorvathMaps::Exhibition, GetExhibitionLayout()},
    {KorvathMaps::BasicTest, GetBasicTestLayout()},
    {KorvathMaps::ObstacleCourse, GetObstacleCourseLayout()},
};

class KorvathVehicleDriveOff : public KorvathVehicleTestWorld, public ::testing::WithParamInterface<std::size_t>
{
protected:
    // The default vehicle with its gearbox held in first: a manual box engages first on the first throttle and
    // never shifts on its own.
    AKorvathVehicle* StartInFirstGear(std::string_view Map)
    {
        StartOn(Map);
        AKorvathVehicle* Car = Vehicle();
        if (Car != nullptr)
        {
            FScopeLock Lock(Car->VehicleLock);
            Car->Model.Configuration.Automatic = false;
        }
        return Car;
    }

    // One frame of the audits' controls; with bFollowRoad the steering aims at the centreline 3 m ahead, as the
    // self-tests' speed pilot does.
    void DriveFrame(AKorvathVehicle& Car, const FKorvathCourseLayout& Layout, double Throttle, bool bFollowRoad)
    {
        double Steering = 0.0;
        if (bFollowRoad)
        {
            const FVector Location = Car.GetActorLocation() * 0.01;
            const FVector Right = Car.GetActorRightVector();
            const FKorvathVehicleConfiguration Configuration = Car.GetConfigurationSnapshot();
            Steering =
                KorvathCenterlineSteering(Layout, {Location.X, Location.Y, Location.Z}, {Right.X, Right.Y, Right.Z},
                                          Configuration.Wheelbase, Configuration.SteeringDegrees);
        }
        Car.AutomationControls.bActive = true;
        Car.AutomationControls.Throttle = Throttle;
        Car.AutomationControls.Brake = 0.0;
        Car.AutomationControls.Steering = Steering;
        Car.AutomationControls.RcsThrust = 0.0;
        RunFrames(1);
    }

    // The largest held raw acceleration of the body on any of its axes, in g.
    static double PeakAxisG(const AKorvathVehicle& Car)
    {
        const FKorvathMotionSnapshot Motion = Car.GetMotionSnapshot();
        double Peak = 0.0;
        for (const double Axis : Motion.PeakLocalAcceleration)
        {
            Peak = std::max(Peak, std::abs(Axis) / Gravity);
        }
        return Peak;
    }
};
} // namespace

TEST_P(KorvathVehicleDriveOff, PartThrottleFromRecoveryPointZeroStaysUnderThreeG)
{
    {
        const FTrack& Track = Tracks[GetParam()];
        AKorvathVehicle* Car = StartInFirstGear(Track.Map);
        ASSERT_NE(Car, nullptr);
        const FVector Start = Car->GetActorLocation();
        // Ten seconds of the vehicle's own time; the first second settles it on its wheels.
        double PeakG = 0.0;
        std::int32_t LastGear = 0;
        while (Car->GetStateSnapshot().SimulatedTime < 10.0)
        {
            const bool bSettled = Car->GetStateSnapshot().SimulatedTime >= 1.0;
            DriveFrame(*Car, Track.Layout, bSettled ? 0.35 : 0.0, true);
            if (bSettled)
            {
                PeakG = std::max(PeakG, PeakAxisG(*Car));
                LastGear = Car->GetStateSnapshot().Gear;
            }
        }
        EXPECT_EQ(LastGear, 1);
        EXPECT_LT(PeakG, 3.0);
        EXPECT_EQ(Car->BodyHitCount, 0);
        // Part throttle in first takes the obstacle course's rollers only part of the way up their hill.
        EXPECT_GT(FVector::Dist2D(Car->GetActorLocation(), Start), 500.0);
        EXPECT_GT(Car->MinUpZ, 0.8);
    }
}

TEST_P(KorvathVehicleDriveOff, EveryRecoveryPointLetsTheVehicleDriveOff)
{
    {
        const FTrack& Track = Tracks[GetParam()];
        AKorvathVehicle* Car = StartInFirstGear(Track.Map);
        ASSERT_NE(Car, nullptr);
        const std::vector<FKorvathRecoveryPoint>& Points = GetCourseRecoveryPoints(Track.Layout);
        for (std::size_t Index = 0; Index < Points.size(); ++Index)
        {
            Car->RecoverAtPoint(static_cast<std::int32_t>(Index));
            const double Placed = Car->GetStateSnapshot().SimulatedTime;
            while (Car->GetStateSnapshot().SimulatedTime < Placed + 0.75)
            {
                DriveFrame(*Car, Track.Layout, 0.0, false);
            }
            const FVector Settled = Car->GetActorLocation();
            const double Start = Car->GetStateSnapshot().SimulatedTime;
            double Moved = 0.0;
            while (Moved < 2.0 && Car->GetStateSnapshot().SimulatedTime < Start + 5.0)
            {
                DriveFrame(*Car, Track.Layout, 1.0, false);
                Moved = FVector::Dist2D(Car->GetActorLocation(), Settled) * 0.01;
            }
            const FKorvathVehicleState State = Car->GetStateSnapshot();
            char Loads[96];
            std::snprintf(Loads, sizeof(Loads), "wheel loads %.0f %.0f %.0f %.0f N, gear %d", State.Wheels[0].Load,
                          State.Wheels[1].Load, State.Wheels[2].Load, State.Wheels[3].Load, State.Gear);
            EXPECT_GE(Moved, 2.0) << "point " << Index << " (" << Points[Index].Name << "): moved " << Moved << " m in "
                                  << State.SimulatedTime - Start << " s; " << Loads;
        }
    }
}

std::string TrackName(const ::testing::TestParamInfo<std::size_t>& Info)
{
    static const char* const Names[] = {"exhibition", "basictest", "obstaclecourse"};
    return Names[Info.param];
}

INSTANTIATE_TEST_SUITE_P(Tracks, KorvathVehicleDriveOff, ::testing::Values(0, 1, 2), TrackName);

TEST_F(KorvathVehicleTestWorld, RecoveryStartsTheMotionMeasurementAnew)
{
    StartOn(KorvathMaps::BasicTest);
    AKorvathVehicle* Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    Car->AutomationControls.bActive = true;
    Car->AutomationControls.Throttle = 1.0;
    RunFrames(4 * 60);
    ASSERT_GT(Car->GetStateSnapshot().Speed, 3.0);
    Car->AutomationControls.Throttle = 0.0;
    Car->RecoverAtPoint(2);
    const FKorvathMotionSnapshot Motion = Car->GetMotionSnapshot();
    EXPECT_EQ(Motion.AcceptedSteps, 0u);
    EXPECT_FALSE(Motion.bValid);
    // The first steps at the new place differentiate nothing across the jump: the held peaks stay small.
    RunFrames(3);
    for (const double Axis : Car->GetMotionSnapshot().PeakLocalAcceleration)
    {
        EXPECT_LT(std::abs(Axis), 3.0 * Gravity);
    }
}
