// The model alone on the built-in test ground or a course surface, moved by a small rigid-body integrator: it
// must settle, drive, brake, hold on a slope and turn like a vehicle.
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include "Drovane/Course/KorvathCourseSurface.h"
#include "Drovane/Course/KorvathRecoveryPoint.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/FakeWheelGround.h"
#include "Drovane/Dynamics/KorvathChassisIntegrator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using namespace KorvathMath;

constexpr double Dt = 0.005;
constexpr double Gravity = 9.81;

double LoadSum(const FKorvathVehicleModel& Model)
{
    double Sum = 0.0;
    for (const FKorvathWheelState& W : Model.State.Wheels)
    {
        Sum += W.Load;
    }
    return Sum;
}

double Heading(const FKorvathChassisState& Chassis)
{
    return std::atan2(Chassis.Rotation.Rows[0].Y, Chassis.Rotation.Rows[0].X);
}

// Everything the tyres carry: the body on the chassis and both axles.
double CarriedWeight(const FKorvathVehicleModel& Model)
{
    return (Model.State.VehicleMass + Model.State.Axles[0].AxleMass + Model.State.Axles[1].AxleMass) * Gravity;
}
} // namespace

TEST(VehicleDrive, SettlesAcceleratesBrakesAndTurns)
{
    FKorvathVehicleModel Model;
    FKorvathChassisIntegrator Body({-80.0, 5.0, 1.2});
    FKorvathDriverInput Input;

    // Dropped from 0.3 m above its ride height with the brake held.
    Input.Brake = 1.0;
    for (int Step = 0; Step < 400; ++Step)
    {
        Body.Advance(Model, Dt, Input);
    }
    const double Weight = CarriedWeight(Model);
    EXPECT_NEAR(LoadSum(Model), Weight, 0.005 * Weight);
    EXPECT_NEAR(Model.State.Wheels[0].Load + Model.State.Wheels[1].Load, Weight / 2.0, 0.02 * Weight);
    EXPECT_LT(std::abs(Body.Chassis.LinearVelocity.Z), 0.01);
    EXPECT_LT(Length(Body.Chassis.LinearVelocity), 0.05);
    for (int I = 0; I < 4; ++I)
    {
        EXPECT_NEAR(Model.State.Wheels[I].SpringForce, Gravity * 925.0 / 2.0, 0.05 * Gravity * 925.0 / 2.0) << I;
        EXPECT_TRUE(Model.State.Wheels[I].bInContact) << I;
    }
    EXPECT_NEAR(Model.State.Axles[0].Heave, 9.81 * 925.0 / 86000.0, 0.01);
    EXPECT_EQ(Model.State.NumericalFaultCount, 0u);

    // Full throttle in automatic: the gearbox works up through the gears, never down.
    Input.Brake = 0.0;
    Input.Throttle = 1.0;
    const double StartX = Body.Chassis.Position.X;
    double Travelled = 0.0;
    int HighestGear = Model.State.Gear;
    double TopRpm = 0.0;
    for (int Step = 0; Step < 1600; ++Step)
    {
        Body.Advance(Model, Dt, Input);
        Travelled += Model.State.Speed * Dt;
        ASSERT_GE(Model.State.Gear, HighestGear) << Step;
        HighestGear = Model.State.Gear;
        TopRpm = std::max(TopRpm, Model.State.EngineRpm);
    }
    const double TopSpeed = Model.State.Speed;
    EXPECT_GE(HighestGear, 3);
    EXPECT_GT(TopSpeed, 20.0);
    EXPECT_LT(TopRpm, Model.Configuration.MaxRpm + 50.0);
    EXPECT_NEAR(Body.Chassis.Position.X - StartX, Travelled, 0.01 * Travelled);
    EXPECT_NEAR(LoadSum(Model), Weight, 0.02 * Weight);

    // Full brake: ABS keeps the wheels turning and the car stops at better than 0.65 g.
    Input.Throttle = 0.0;
    Input.Brake = 1.0;
    const double BrakeX = Body.Chassis.Position.X;
    bool bAbsSeen = false;
    int LockedSamples = 0;
    int MovingSamples = 0;
    double StopTime = 0.0;
    while (Model.State.Speed > 0.05 && StopTime < 10.0)
    {
        Body.Advance(Model, Dt, Input);
        StopTime += Dt;
        bAbsSeen = bAbsSeen || Model.State.Wheels[0].bAbsActive || Model.State.Wheels[1].bAbsActive;
        if (Model.State.Speed > 5.0)
        {
            ++MovingSamples;
            const FKorvathWheelState& Front = Model.State.Wheels[0];
            LockedSamples += std::abs(Front.AngularSpeed * Front.RollingRadius) < 0.3 * Model.State.Speed ? 1 : 0;
        }
    }
    const double StopDistance = Body.Chassis.Position.X - BrakeX;
    EXPECT_TRUE(bAbsSeen);
    EXPECT_LT(LockedSamples, MovingSamples / 10);
    EXPECT_LT(StopDistance, TopSpeed * TopSpeed / (2.0 * 0.65 * Gravity));
    EXPECT_GT(StopDistance, TopSpeed * TopSpeed / (2.0 * 1.2 * Gravity));
    for (int Step = 0; Step < 100; ++Step)
    {
        Body.Advance(Model, Dt, Input);
    }
    EXPECT_LT(std::abs(Model.State.Speed), 0.05);
    EXPECT_EQ(Model.State.Gear, 1);

    // Half lock to the right at a crawl: the path curves right with about the Ackermann radius.
    Input.Brake = 0.0;
    Input.Throttle = 0.3;
    Input.Steering = 0.5;
    const double StartHeading = Heading(Body.Chassis);
    for (int Step = 0; Step < 1000; ++Step)
    {
        Body.Advance(Model, Dt, Input);
    }
    const double Turned = Heading(Body.Chassis) - StartHeading;
    EXPECT_GT(Turned, 0.5);
    const double Road = Model.State.SteeringAngle;
    EXPECT_NEAR(Road, 0.5 * 34.0 * Pi / 180.0, 1e-6);
    const double YawRate = Dot(Body.Chassis.AngularVelocity, Body.Chassis.Rotation.Rows[2]);
    const double Curvature = YawRate / Model.State.Speed;
    EXPECT_NEAR(Curvature, std::tan(Road) / Model.Configuration.Wheelbase, 0.2 * std::tan(Road) / 2.9);
    EXPECT_NEAR(LoadSum(Model), Weight, 0.02 * Weight);
    EXPECT_EQ(Model.State.NumericalFaultCount, 0u);
    EXPECT_EQ(Model.State.RejectedStepCount, 0u);
}

// Stopped on the 8.5 degree ridge in neutral: after the brake is released the hold keeps the car in place
// for the hold time, then lets it roll back.
TEST(VehicleDrive, HillHoldKeepsTheCarOnTheSlope)
{
    FKorvathVehicleModel Model;
    FKorvathChassisIntegrator Body({32.0, -14.0, 2.9});
    const double Pitch = std::atan(0.15);
    Body.Chassis.Rotation.Rows[0] = {std::cos(Pitch), 0.0, std::sin(Pitch)};
    Body.Chassis.Rotation.Rows[2] = {-std::sin(Pitch), 0.0, std::cos(Pitch)};
    FKorvathDriverInput Input;
    Input.Brake = 1.0;
    Input.GearRequest = -1;
    for (int Step = 0; Step < 500; ++Step)
    {
        Body.Advance(Model, Dt, Input);
        Input.GearRequest = 0;
    }
    ASSERT_EQ(Model.State.Gear, 0);
    EXPECT_NEAR(Model.State.Grade, Pitch, 0.005);
    EXPECT_TRUE(Model.State.bHillHoldArmed);
    EXPECT_NEAR(LoadSum(Model), CarriedWeight(Model) * std::cos(Pitch), 0.01 * CarriedWeight(Model));

    Input.Brake = 0.0;
    const FKorvathCourseVector Held = Body.Chassis.Position;
    const double HoldSeconds = Model.Configuration.HillHoldSeconds;
    double Time = 0.0;
    while (Time < HoldSeconds - 0.1)
    {
        Body.Advance(Model, Dt, Input);
        Time += Dt;
        ASSERT_TRUE(Model.State.bHillHoldActive) << Time;
    }
    EXPECT_LT(Length(Body.Chassis.Position - Held), 0.05);
    while (Time < HoldSeconds + 1.5)
    {
        Body.Advance(Model, Dt, Input);
        Time += Dt;
    }
    EXPECT_FALSE(Model.State.bHillHoldArmed);
    EXPECT_LT(Model.State.Speed, -0.5) << "released, the car rolls back down";
}

// Bound to a course surface the wheels stand on the course's ground, whether their contact is solved against the
// course triangles or, for wheels in unsupported regions, from ground samples: the settled loads carry the weight,
// each contact lies on the course height under its wheel with the course's surface kind, and only sampling
// wheels ask the wheel ground, with the course query's hit flag.
TEST(VehicleDrive, StandsOnABoundCourse)
{
    FKorvathCourseSurface Surface;
    BuildCourseSurface(Surface, GetBasicTestLayout());
    const FKorvathRecoveryPoint& Point = GetCourseRecoveryPoints(GetBasicTestLayout()).front();
    for (const bool bSampled : {false, true})
    {
        const char* Name = bSampled ? "sampled ground" : "course triangles";
        FKorvathVehicleModel Model;
        Model.World = &Surface;
        int Hits = 0;
        FFakeWheelGround Wheels;
        Wheels.Sample =
            [&](std::int32_t, const FKorvathCourseVector&, double, const FKorvathSurfaceSample& Base, bool bHit)
        {
            Hits += bHit ? 1 : 0;
            return Base;
        };
        if (bSampled)
        {
            Wheels.Unsupported = [](std::int32_t) { return true; };
        }
        const double Yaw = Point.YawDegrees * Pi / 180.0;
        FKorvathChassisIntegrator Body({Point.X, Point.Y, Point.Z + 1.0});
        Body.Chassis.Rotation.Rows[0] = {std::cos(Yaw), std::sin(Yaw), 0.0};
        Body.Chassis.Rotation.Rows[1] = {-std::sin(Yaw), std::cos(Yaw), 0.0};
        FKorvathDriverInput Input;
        Input.Brake = 1.0;
        for (int Step = 0; Step < 400; ++Step)
        {
            Body.Advance(Model, Dt, Input, &Wheels);
        }
        EXPECT_EQ(Hits > 0, bSampled) << Name;
        const double Weight = CarriedWeight(Model);
        EXPECT_NEAR(LoadSum(Model), Weight, 0.01 * Weight) << Name;
        EXPECT_LT(Length(Body.Chassis.LinearVelocity), 0.05) << Name;
        for (int I = 0; I < 4; ++I)
        {
            const FKorvathWheelState& W = Model.State.Wheels[I];
            const FKorvathSurfaceSample Ground =
                SampleCourseSurface(Surface, W.ContactPoint.X, W.ContactPoint.Y, W.WorldPosition.Z);
            EXPECT_NEAR(W.ContactPoint.Z, Ground.Height, 0.01) << Name << I;
            EXPECT_EQ(W.SurfaceKind, Ground.SurfaceKind) << Name << I;
            EXPECT_NEAR(W.WorldPosition.Z - Ground.Height, Model.Configuration.Radius - W.TireDeflection, 0.01)
                << Name << I;
        }
        EXPECT_EQ(Model.State.NumericalFaultCount, 0u) << Name;
    }
}
