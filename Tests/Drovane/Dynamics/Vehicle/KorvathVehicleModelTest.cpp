/*
 * Steps the vehicle model with hand-set chassis states and checks its answers in isolation. No
 * integrator moves the chassis: a test feeds the same airborne or standing pose to Step again and
 * again, so changes come from the model's own state or from the velocity and input passed in.
 * Expected values are mostly closed-form numbers, or come from a second model run beside the
 * first. Refused steps and configurations must leave the state alone, while a non-finite result
 * resets it and is counted separately. The last two tests replace the ground through
 * FFakeWheelGround to watch the samples and to collect the pushes returned to a body.
 */
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include "Drovane/Dynamics/FakeWheelGround.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using KorvathMath::Pi;

// Comparisons with NaN are false, so a range check that only looks for values beyond a limit lets
// it through. Several tests feed it in for that reason.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A chassis far above the test ground: every wheel hangs free.
FKorvathChassisState Airborne(const FKorvathCourseVector& Velocity = {})
{
    // The position is the same whatever the velocity, so a moving chassis does not travel between
    // steps. Anything that depends on speed must be taken from LinearVelocity.
    FKorvathChassisState Chassis;
    Chassis.Position = {100.0, 0.0, 50.0};
    Chassis.LinearVelocity = Velocity;
    return Chassis;
}

// Standing on the flat part of the test ground at its static ride height.
FKorvathChassisState Standing()
{
    // Velocities stay at their defaults and the pose is never updated, so repeated steps settle
    // the wheels and axles under a fixed chassis.
    FKorvathChassisState Chassis;
    Chassis.Position = {100.0, 0.0, 0.925};
    return Chassis;
}
} // namespace

TEST(VehicleModel, ResetStandsOnStaticSuspension)
{
    FKorvathVehicleModel Model;
    // Time and gear are moved off their reset values first, so the checks below fail if Reset
    // leaves either untouched.
    Model.State.SimulatedTime = 3.0;
    Model.State.Gear = 4;
    Model.Reset();
    const FKorvathVehicleState& S = Model.State;
    // These axle loads are masses in kg: half of the 1850 kg body each. Multiplied by 9.81 they
    // give 9074.25 N per axle.
    EXPECT_NEAR(Model.MassProperties.FrontAxleLoad, 925.0, 1e-9);
    EXPECT_NEAR(Model.MassProperties.RearAxleLoad, 925.0, 1e-9);
    for (int A = 0; A < 2; ++A)
    {
        // Static heave is axle load over the rate of both springs: 9074.25 / 86000 = 0.1055 m, so
        // one spring accounts for 43000 N/m.
        EXPECT_NEAR(S.Axles[A].Heave, 9.81 * 925.0 / 86000.0, 1e-12) << A;
        EXPECT_DOUBLE_EQ(S.Axles[A].AxleMass, 95.0) << A;
        EXPECT_LT(S.Axles[A].ConstraintError, 1e-6) << A;
    }
    for (int I = 0; I < 4; ++I)
    {
        // Even wheel indices sit on the negative Y side and odd ones on the positive side, while I
        // / 2 gives the axle: wheels 0 and 1 belong to axle 0, wheels 2 and 3 to axle 1.
        const double Side = I % 2 == 0 ? -1.0 : 1.0;
        EXPECT_NEAR(S.Wheels[I].LocalPosition.Y, Side * 0.84, 1e-6) << I;
        // Both wheels of an axle share its heave exactly, which holds only because the reset axle
        // has no roll.
        EXPECT_DOUBLE_EQ(S.Wheels[I].Compression, S.Axles[I / 2].Heave) << I;
    }
    EXPECT_EQ(S.Gear, 1);
    EXPECT_TRUE(S.bEngineRunning);
    // Idle speed in rad/s: 850 rpm * Pi / 30 = 89.0118.
    EXPECT_NEAR(S.EngineSpeed, 89.0117918517108, 1e-12);
    EXPECT_DOUBLE_EQ(S.SimulatedTime, 0.0);
    EXPECT_DOUBLE_EQ(S.BrakeBalance, 0.64);
    EXPECT_DOUBLE_EQ(S.VehicleMass, 1850.0);
}

TEST(VehicleModel, ApplyConfigurationRefusals)
{
    using E = EKorvathConfigurationRefusal;
    struct FCase
    {
        const char* Name;
        // A plain function pointer is enough because the lambdas below capture nothing. Each
        // change must really alter the starting configuration, or the equality check after
        // ApplyConfiguration could not tell a refusal from an acceptance.
        void (*Change)(FKorvathVehicleConfiguration&);
        bool bManualInSecond;
        // Speed goes to ApplyConfiguration as an argument and is not written to the model's state.
        // FrontWheelExtra is the spin given to wheels 0 and 1, so 5.0 at a crawl makes the front
        // axle disagree with the road speed.
        double Speed, Clutch, FrontWheelExtra;
        bool bRequireStandstill;
        E Expected;
    };
    const auto Abs = [](FKorvathVehicleConfiguration& C) { C.Abs = false; };
    const auto FourWheel = [](FKorvathVehicleConfiguration& C) { C.FourWheelDrive = true; };
    const auto Automatic = [](FKorvathVehicleConfiguration& C) { C.Automatic = true; };
    const auto Spring = [](FKorvathVehicleConfiguration& C) { C.SpringRate = 50000.0; };
    // The rows come in pairs on either side of a limit: standstill lies between 0.1 and 0.2, the
    // four wheel drive limit between 0.4 and 0.6. A mode flag may change at 30 unless standstill
    // is required, but a spring rate is refused at 0.2 even without that demand.
    const FCase Cases[] = {
        {"mode flag at speed", Abs, false, 30.0, 1.0, 0.0, false, E::Applied},
        {"standstill required, rolling", Abs, false, 0.2, 1.0, 0.0, true, E::StopFirst},
        {"standstill required, crawling", Abs, false, 0.1, 1.0, 0.0, true, E::Applied},
        {"four wheel drive slow", FourWheel, false, 0.4, 1.0, 0.0, false, E::Applied},
        {"four wheel drive too fast", FourWheel, false, 0.6, 1.0, 0.0, false, E::StopFirst},
        {"four wheel drive slipping", FourWheel, false, 0.4, 1.0, 5.0, false, E::WheelsSlipping},
        {"automatic in gear with clutch", Automatic, true, 0.0, 1.0, 0.0, false, E::NeutralOrClutch},
        {"automatic with clutch down", Automatic, true, 0.0, 0.1, 0.0, false, E::Applied},
        {"setting while rolling", Spring, false, 0.2, 1.0, 0.0, false, E::StopFirst},
        {"setting at rest", Spring, false, 0.0, 1.0, 0.0, false, E::Applied},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleModel Model;
        if (Case.bManualInSecond)
        {
            // This must happen before Candidate is copied, so that switching to automatic is the
            // only difference between the two configurations.
            Model.Configuration.Automatic = false;
            Model.State.Gear = 2;
        }
        for (int I = 0; I < 2; ++I)
        {
            Model.State.Wheels[I].AngularSpeed = Case.FrontWheelExtra;
        }
        // Copies taken before the call, since ApplyConfiguration may change both the state and the
        // configuration of the model.
        const FKorvathVehicleState Before = Model.State;
        const FKorvathVehicleConfiguration Old = Model.Configuration;
        FKorvathVehicleConfiguration Candidate = Model.Configuration;
        Case.Change(Candidate);
        FKorvathDriverInput Input;
        Input.ClutchEngagement = Case.Clutch;
        const E Result = Model.ApplyConfiguration(Candidate, Input, Case.Speed, 0.0, Case.bRequireStandstill);
        EXPECT_EQ(Result, Case.Expected) << Case.Name;
        // Acceptance is all or nothing: the model holds the whole candidate exactly when the
        // answer is Applied.
        EXPECT_EQ(Model.Configuration == Candidate, Result == E::Applied) << Case.Name;
        if (Result != E::Applied)
        {
            EXPECT_TRUE(Model.Configuration == Old) << Case.Name;
        }
        // A refusal, or a change of mode flags alone, must not disturb the suspension or the gear.
        // An accepted spring rate is left out because it may move the axles to a new rest
        // position.
        if (Result != E::Applied || !DiffersBeyondModeFlags(Old, Candidate))
        {
            EXPECT_DOUBLE_EQ(Model.State.Axles[0].Heave, Before.Axles[0].Heave) << Case.Name;
            EXPECT_EQ(Model.State.Gear, Before.Gear) << Case.Name;
        }
    }

    // One model serves all three calls because each is refused and leaves the configuration as it
    // was.
    FKorvathVehicleModel Model;
    FKorvathVehicleConfiguration Candidate = Model.Configuration;
    Candidate.FrontBarConnected = false;
    FKorvathDriverInput Throttle;
    Throttle.Throttle = 0.5;
    EXPECT_EQ(Model.ApplyConfiguration(Candidate, Throttle, 0.0, 0.0, false), E::ReleaseThrottle);
    EXPECT_EQ(Model.ApplyConfiguration(Candidate, FKorvathDriverInput(), 2.0, 0.0, false), E::StopFirst);
    // An unknown speed must count as moving. A test such as "speed above limit" is false for NaN
    // and would wrongly accept the change.
    EXPECT_EQ(Model.ApplyConfiguration(Candidate, FKorvathDriverInput(), NaN, 0.0, false), E::StopFirst);
}

TEST(VehicleModel, LoweredTravelRefitsTheAxles)
{
    FKorvathVehicleModel Model;
    // Heave and roll together put the right wheel above the new limit. With the 0.84 m half track
    // found after a reset, the offset is 0.84 * sin(0.05) = 0.042, so the wheels start at 0.108 on
    // the left and 0.192 on the right.
    Model.State.Axles[1].Heave = 0.15;
    Model.State.Axles[1].Roll = 0.05;
    FKorvathVehicleConfiguration Candidate = Model.Configuration;
    Candidate.RearMaxCompression = 0.16;
    ASSERT_EQ(Model.ApplyConfiguration(Candidate, FKorvathDriverInput(), 0.0, 0.0, false),
              EKorvathConfigurationRefusal::Applied);
    const FKorvathAxleState& Rear = Model.State.Axles[1];
    const double T = Model.Configuration.Track;
    // Only the right wheel exceeds 0.16, so it alone is lowered and the left keeps its
    // compression. The refitted heave is their mean, (0.108 + 0.16) / 2 = 0.134, and the roll
    // shrinks to match. Clamping the heave alone would have changed nothing, as 0.15 is already
    // under the limit.
    const double Left = 0.15 - T / 2.0 * std::sin(0.05);
    EXPECT_NEAR(Rear.Heave, (Left + 0.16) / 2.0, 1e-12);
    EXPECT_NEAR(Rear.Heave + T / 2.0 * std::sin(Rear.Roll), 0.16, 1e-12);
    EXPECT_NEAR(Rear.Heave - T / 2.0 * std::sin(Rear.Roll), Left, 1e-12);
}

TEST(VehicleModel, StepLengthValidationAndSubsteps)
{
    struct FCase
    {
        const char* Name;
        double Dt;
        int Substeps; // 0: refused
    };
    // The longer steps divide into pieces of at most about 1.39 ms: 1/60 s by 12 and 0.025 s by 18
    // both give 1.39 ms, and 0.005 s by 4 gives 1.25 ms. A 1 ms step is still cut in three. The
    // longest accepted step is 0.025 s, so 0.0251 is refused.
    const FCase Cases[] = {
        {"zero", 0.0, 0},        {"negative", -0.01, 0},       {"not a number", NaN, 0},
        {"too long", 0.0251, 0}, {"sixtieth", 1.0 / 60.0, 12}, {"longest", 0.025, 18},
        {"short", 0.001, 3},     {"physics rate", 0.005, 4},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleModel Model;
        const FKorvathForceTorque Out = Model.Step(Case.Dt, Airborne(), FKorvathDriverInput()).Chassis;
        if (Case.Substeps == 0)
        {
            // A refused step has its own counter and leaves no other trace: no fault, no step
            // counted, no time passed and zero load on the chassis.
            EXPECT_EQ(Model.State.RejectedStepCount, 1u) << Case.Name;
            EXPECT_EQ(Model.State.NumericalFaultCount, 0u) << Case.Name;
            EXPECT_EQ(Model.State.StepCount, 0u) << Case.Name;
            EXPECT_DOUBLE_EQ(Model.State.SimulatedTime, 0.0) << Case.Name;
            EXPECT_EQ(Out.Force, (FKorvathCourseVector{})) << Case.Name;
            EXPECT_EQ(Out.Torque, (FKorvathCourseVector{})) << Case.Name;
            continue;
        }
        EXPECT_EQ(Model.State.RejectedStepCount, 0u) << Case.Name;
        EXPECT_EQ(Model.State.StepCount, 1u) << Case.Name;
        // The substep count is read back through the weight, so 12 substeps must leave 1/12.
        EXPECT_DOUBLE_EQ(Model.SubstepWeight, 1.0 / Case.Substeps) << Case.Name;
        EXPECT_NEAR(Model.State.SimulatedTime, Case.Dt, 1e-15) << Case.Name;
    }
}

// A result that turns non-finite resets the model, stops the engine and counts a fault, not a refusal;
// the simulated time keeps running forward.
TEST(VehicleModel, NumericalFaultResetsAndIsCountedApart)
{
    FKorvathVehicleModel Model;
    FKorvathDriverInput Input;
    for (int Step = 0; Step < 10; ++Step)
    {
        Model.Step(0.005, Standing(), Input);
    }
    // Longer than the 0.025 s limit, so this is refused. It puts a one in the refusal counter,
    // which the fault below must neither clear nor raise.
    Model.Step(0.03, Standing(), Input);
    Model.State.Gear = 3;
    const double Time = Model.State.SimulatedTime;
    const FKorvathForceTorque Out = Model.Step(0.005, Airborne({NaN, 0.0, 0.0}), Input).Chassis;
    EXPECT_EQ(Out.Force, (FKorvathCourseVector{}));
    EXPECT_EQ(Out.Torque, (FKorvathCourseVector{}));
    EXPECT_EQ(Model.State.NumericalFaultCount, 1u);
    EXPECT_EQ(Model.State.RejectedStepCount, 1u);
    // Unlike a plain Reset, which leaves the engine running and the time at zero, a fault stops
    // the engine and keeps the clock and both counters.
    EXPECT_FALSE(Model.State.bEngineRunning);
    EXPECT_EQ(Model.State.Gear, 1);
    EXPECT_EQ(Model.State.StepCount, 0u);
    EXPECT_GE(Model.State.SimulatedTime, Time);
    // The stored velocity must not be used after a fault, or the next acceleration would be a
    // difference against the NaN.
    EXPECT_FALSE(Model.bHasPreviousVelocities);

    // The model is healthy again: a restart request and an ordinary step.
    Input.bStartEngine = true;
    const FKorvathForceTorque Next = Model.Step(0.005, Standing(), Input).Chassis;
    EXPECT_TRUE(std::isfinite(Length(Next.Force)));
    EXPECT_TRUE(Model.State.bEngineRunning);
    EXPECT_EQ(Model.State.NumericalFaultCount, 1u);
    EXPECT_GT(Model.State.SimulatedTime, Time);
}

TEST(VehicleModel, TravelledDistanceIsThePathLengthAndSurvivesAFault)
{
    struct FCase
    {
        const char* Name;
        FKorvathCourseVector Velocity; // m/s
        double Dt;                     // s per step
        int Steps;
    };
    // Expected lengths are speed times time: forward 10 * 0.005 * 20 = 1 m, and sideways and down
    // 5 * 0.01 * 7 = 0.35 m, because the vertical part counts too.
    const FCase Cases[] = {
        {"standing", {0.0, 0.0, 0.0}, 0.005, 20},
        {"forward", {10.0, 0.0, 0.0}, 0.005, 20},
        {"sideways and down", {0.0, -3.0, -4.0}, 0.01, 7},
        {"reversing", {-2.0, 0.0, 0.0}, 0.02, 5},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleModel Model;
        for (int Step = 0; Step < Case.Steps; ++Step)
        {
            Model.Step(Case.Dt, Airborne(Case.Velocity), FKorvathDriverInput());
        }
        // The path length, never a signed displacement: reversing adds to it as well.
        EXPECT_NEAR(Model.State.TravelledDistance, Length(Case.Velocity) * Case.Dt * Case.Steps, 1e-9) << Case.Name;

        const double Before = Model.State.TravelledDistance;
        Model.Step(0.005, Airborne({NaN, 0.0, 0.0}), FKorvathDriverInput());
        ASSERT_EQ(Model.State.NumericalFaultCount, 1u) << Case.Name;
        // Compared exactly: the fault resets the model, but the distance has to be carried over
        // unchanged.
        EXPECT_EQ(Model.State.TravelledDistance, Before) << Case.Name;
        Model.Step(0.03, Airborne(Case.Velocity), FKorvathDriverInput());
        EXPECT_EQ(Model.State.TravelledDistance, Before) << Case.Name << ": a refused step moves nothing";
    }
}

TEST(VehicleModel, ControlsAreClamped)
{
    struct FCase
    {
        const char* Name;
        FKorvathDriverInput Raw, Clean;
    };
    FKorvathDriverInput Full;
    Full.Throttle = 1.0;
    FKorvathDriverInput Over = Full;
    Over.Throttle = 1.7;
    FKorvathDriverInput Left;
    Left.Steering = -1.0;
    FKorvathDriverInput FarLeft;
    FarLeft.Steering = -3.0;
    FKorvathDriverInput NoBrake;
    NoBrake.Brake = NaN;
    NoBrake.Throttle = NaN;
    const FCase Cases[] = {
        {"throttle above one", Over, Full}, {"steering beyond lock", FarLeft, Left}, {"NaN pedals", NoBrake, {}}};
    for (const FCase& Case : Cases)
    {
        // Two fresh models run side by side, one on the raw input and one on the input it should
        // be reduced to. Equal states after five steps show the clamping without knowing the
        // engine, steering or brake laws.
        FKorvathVehicleModel A;
        FKorvathVehicleModel B;
        for (int Step = 0; Step < 5; ++Step)
        {
            A.Step(0.005, Standing(), Case.Raw);
            B.Step(0.005, Standing(), Case.Clean);
        }
        EXPECT_DOUBLE_EQ(A.State.EngineSpeed, B.State.EngineSpeed) << Case.Name;
        EXPECT_DOUBLE_EQ(A.State.SteeringAngle, B.State.SteeringAngle) << Case.Name;
        EXPECT_DOUBLE_EQ(A.State.BrakePressure, B.State.BrakePressure) << Case.Name;
        EXPECT_DOUBLE_EQ(A.State.Wheels[2].AngularSpeed, B.State.Wheels[2].AngularSpeed) << Case.Name;
        EXPECT_TRUE(std::isfinite(A.State.EngineSpeed)) << Case.Name;
    }
}

TEST(VehicleModel, GearRequests)
{
    struct FCase
    {
        const char* Name;
        bool bAutomatic, bAssisted;
        int Gear;
        double Speed, Clutch;
        int Request;
        int ExpectedGear;
        bool bTimerRestarted;
    };
    // Rows with a restarted timer are accepted requests. At either end of the range the gear
    // cannot change, yet the request still restarts the timer. Going from neutral to reverse is
    // allowed at 0.5 but not at 1.0, and leaving reverse is refused at -1.0.
    const FCase Cases[] = {
        {"manual clutch half engaged", false, false, 2, 0.0, 0.5, 1, 2, false},
        {"manual clutch down", false, false, 2, 0.0, 0.1, 1, 3, true},
        {"first to neutral at speed", false, true, 1, 5.0, 1.0, -1, 0, true},
        {"neutral to reverse creeping", false, true, 0, 0.5, 1.0, -1, -1, true},
        {"neutral to reverse rolling", false, true, 0, 1.0, 1.0, -1, 0, false},
        {"reverse to neutral rolling back", false, true, -1, -1.0, 1.0, 1, -1, false},
        {"top of the range", true, true, 6, 30.0, 1.0, 1, 6, true},
        {"bottom of the range", false, true, -1, 0.0, 1.0, -1, -1, true},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleModel Model;
        Model.Configuration.Automatic = Case.bAutomatic;
        Model.Configuration.AssistedClutch = Case.bAssisted;
        Model.State.Gear = Case.Gear;
        // The same speed is set in the state and in the chassis velocity, so the request is judged
        // alike whichever of them is read.
        Model.State.Speed = Case.Speed;
        FKorvathDriverInput Input;
        Input.ClutchEngagement = Case.Clutch;
        Input.GearRequest = Case.Request;
        Model.Step(0.001, Airborne({Case.Speed, 0.0, 0.0}), Input);
        EXPECT_EQ(Model.State.Gear, Case.ExpectedGear) << Case.Name;
        // A shift lasts 0.22 s and the timer has already run for this one 0.001 s step, leaving
        // 0.219. A refused request leaves it at zero.
        EXPECT_NEAR(Model.State.ShiftTimer, Case.bTimerRestarted ? 0.22 - 0.001 : 0.0, 1e-12) << Case.Name;
    }

    // A second request inside the shift time is ignored.
    FKorvathVehicleModel Model;
    Model.Configuration.Automatic = false;
    FKorvathDriverInput Up;
    Up.GearRequest = 1;
    // The first request goes from first to second and starts the 0.22 s shift. The next comes only
    // 0.005 s later, so the gear must stay at 2 and not reach 3.
    Model.Step(0.005, Airborne(), Up);
    Model.Step(0.005, Airborne(), Up);
    EXPECT_EQ(Model.State.Gear, 2);
}

TEST(VehicleModel, EngineStartRequest)
{
    FKorvathVehicleModel Model;
    FKorvathDriverInput Start;
    Start.bStartEngine = true;
    // Set above the 89 rad/s of idle, so that a mistaken restart would show as a drop below 95.
    Model.State.EngineSpeed = 100.0;
    Model.Step(0.001, Airborne(), Start);
    EXPECT_TRUE(Model.State.bEngineRunning);
    EXPECT_GT(Model.State.EngineSpeed, 95.0) << "a running engine is not restarted";

    Model.State.bEngineRunning = false;
    Model.State.EngineSpeed = 0.0;
    Model.Step(0.001, Airborne(), Start);
    EXPECT_TRUE(Model.State.bEngineRunning);
    // The start puts the engine near 850 rpm, or 89 rad/s. The tolerance leaves room for what the
    // rest of the step does to it.
    EXPECT_NEAR(Model.State.EngineSpeed, 850.0 * Pi / 30.0, 15.0);
}

TEST(VehicleModel, AccelerationFilterClampsAtEightG)
{
    FKorvathVehicleModel Model;
    // This step only stores a previous velocity. Without it the next one would have nothing to
    // take a difference from.
    Model.Step(0.01, Airborne(), FKorvathDriverInput());
    Model.Step(0.01, Airborne({10.0, 0.0, 0.0}), FKorvathDriverInput());
    // The jump of 10 m/s in 0.01 s is 1000 m/s2, cut to 8 * 9.81 = 78.48 before filtering. The
    // filter rate of 28.57 per second is a 35 ms time constant, so Lambda is 0.2485 and the result
    // about 19.5 m/s2.
    const double Lambda = 1.0 - std::exp(-0.01 * 28.57142857142857);
    EXPECT_NEAR(Model.FilteredLinearAcceleration.X, 78.48 * Lambda, 1e-9);
    EXPECT_DOUBLE_EQ(Model.FilteredLinearAcceleration.Y, 0.0);
    // The velocity is stored as given, not as the clamp would allow, so the next step starts from
    // the true speed.
    EXPECT_DOUBLE_EQ(Model.PreviousLinearVelocity.X, 10.0);
}

// Airborne, the drooping axles add the same inertial load at any chassis speed, so the speed-dependent part
// of the force is the drag alone.
TEST(VehicleModel, AerodynamicDrag)
{
    // Separate models, each on its first step, keep the jump from 0 to 20 m/s out of the
    // comparison.
    FKorvathVehicleModel Still;
    FKorvathVehicleModel Moving;
    const FKorvathForceTorque Base = Still.Step(0.005, Airborne(), FKorvathDriverInput()).Chassis;
    const FKorvathForceTorque Drag = Moving.Step(0.005, Airborne({20.0, 0.0, 0.0}), FKorvathDriverInput()).Chassis;
    EXPECT_NEAR(Drag.Force.X - Base.Force.X, -232.75, 1e-9);
    EXPECT_NEAR(Drag.Force.Y - Base.Force.Y, 0.0, 1e-9);
    EXPECT_NEAR(Drag.Force.Z - Base.Force.Z, 0.0, 1e-9);
}

// With no course every wheel samples the built-in ground; a wheel ground that samples sees every sample, told the
// wheel whose contact asks (wheel by wheel in every substep, each at points under its own tyre), and can move the
// ground.
TEST(VehicleModel, TheWheelGroundSeesEverySampleOfEachWheel)
{
    FKorvathVehicleModel Model;
    FFakeWheelGround Ground;
    std::vector<std::int32_t> Wheels;
    std::vector<FKorvathCourseVector> Points;
    Ground.Sample = [&](std::int32_t Wheel, const FKorvathCourseVector& Point, double Limit,
                        const FKorvathSurfaceSample& Base, bool bHit)
    {
        Wheels.push_back(Wheel);
        Points.push_back(Point);
        EXPECT_LT(Limit, 1.0);
        // No course is bound, so there is no course query that could have hit.
        EXPECT_FALSE(bHit);
        FKorvathSurfaceSample Lowered = Base;
        // Lowering the ground by 1 m takes it out of reach of the standing wheels, which shows
        // that the returned sample is used and not merely reported.
        Lowered.Height -= 1.0;
        return Lowered;
    };
    Model.Step(0.005, Standing(), FKorvathDriverInput(), &Ground);
    // Four wheels in four substeps make 16 contacts, and the total must exceed one sample for
    // each.
    EXPECT_GT(Wheels.size(), 4u * 4u);
    int Runs = 0;
    for (std::size_t K = 0; K < Wheels.size(); ++K)
    {
        // A run is a stretch of samples from one wheel. Runs must go 0, 1, 2, 3 and start again at
        // 0, so wheels whose samples were mixed together would break the order.
        if (K == 0 || Wheels[K] != Wheels[K - 1])
        {
            EXPECT_EQ(Wheels[K], Runs % 4) << "sample " << K;
            ++Runs;
        }
        const FKorvathCourseVector& Under = Model.State.Wheels[static_cast<std::size_t>(Wheels[K])].WorldPosition;
        EXPECT_LT(std::hypot(Points[K].X - Under.X, Points[K].Y - Under.Y),
                  Model.Configuration.Radius + Model.Configuration.TireWidth)
            << "sample " << K;
    }
    EXPECT_EQ(Runs, 4 * 4) << "four substeps of four wheels";
    for (const FKorvathWheelState& W : Model.State.Wheels)
    {
        EXPECT_FALSE(W.bInContact);
    }
    // The sampler appends to plain vectors without a lock, so it relies on being called from this
    // thread alone.
    EXPECT_EQ(Ground.OffThreadCalls.load(), 0);
    // The same model without the wheel ground stands again at once. An even share of the body and
    // both axles is (1850 + 190) * 9.81 / 4 = 5003 N per wheel, well above the 3000 asked for.
    Model.Step(0.005, Standing(), FKorvathDriverInput());
    for (const FKorvathWheelState& W : Model.State.Wheels)
    {
        EXPECT_TRUE(W.bInContact);
        EXPECT_GT(W.Load, 3000.0);
    }
}

// Ground that belongs to a movable body: the step returns the tyre loads as pushes on that body, one per patch in
// wheel order, weighted so that the substeps of one step add up to one step's push, and the wheels report the body
// contact. A step that faults returns none.
TEST(VehicleModel, ReactionsPushTheBodyBack)
{
    // Static so that the lambda below can take its address without a capture. The address serves
    // purely as an identity and the value is not read.
    static const int Body = 0;
    FKorvathVehicleModel Model;
    FFakeWheelGround Ground;
    Ground.Sample = [](std::int32_t, const FKorvathCourseVector&, double, const FKorvathSurfaceSample& Base, bool)
    {
        FKorvathSurfaceSample S = Base;
        S.Source = &Body;
        return S;
    };
    FKorvathVehicleStepResult Result;
    for (int Step = 0; Step < 40; ++Step)
    {
        // Each pass replaces the result, so after 0.2 s of settling only the last step's reactions
        // are left to sum.
        Result = Model.Step(0.005, Standing(), FKorvathDriverInput(), &Ground);
    }
    FKorvathCourseVector Pushed;
    FKorvathCourseVector Twisted;
    for (const FKorvathBodyReaction& Reaction : Result.Reactions)
    {
        EXPECT_EQ(Reaction.Body, &Body);
        Pushed = Pushed + Reaction.Force;
        Twisted = Twisted + Reaction.Torque;
    }
    double Loads = 0.0;
    for (const FKorvathWheelState& W : Model.State.Wheels)
    {
        EXPECT_TRUE(W.bHasSource);
        // The whole ground belongs to the body, so the force on it has to match the wheel's full
        // load.
        EXPECT_NEAR(W.BodyContactForce, W.Load, 0.01 * W.Load);
        Loads += W.Load;
    }
    // Asserted because the loop below reads the wheel from K % 4, which is right only with one
    // push per wheel and substep.
    ASSERT_EQ(Result.Reactions.size(), 4u * 4u);
    for (std::size_t K = 0; K < Result.Reactions.size(); ++K)
    {
        // One patch per wheel and substep: each substep's four pushes sit under wheels 0, 1, 2, 3 in turn.
        const FKorvathCourseVector& Under = Model.State.Wheels[K % 4].WorldPosition;
        // Each push acts at the contact patch, so it must lie within 0.1 m of its own wheel's
        // centre seen from above.
        EXPECT_LT(std::hypot(Result.Reactions[K].Point.X - Under.X, Result.Reactions[K].Point.Y - Under.Y), 0.1)
            << "push " << K;
    }
    // Guards the relative check below, which would also pass with no load at all. Body and axles
    // together weigh about 20000 N.
    EXPECT_GT(Loads, 15000.0);
    // The last substep's loads stand for the step's within the settling's drift.
    EXPECT_NEAR(Pushed.Z, -Loads, 0.03 * Loads);
    EXPECT_TRUE(std::isfinite(Length(Twisted)));

    FKorvathChassisState Spinning = Standing();
    // The fault comes from the rotation this time, with a finite linear velocity, on ground that
    // gave pushes a step earlier.
    Spinning.AngularVelocity = {NaN, 0.0, 0.0};
    EXPECT_TRUE(Model.Step(0.005, Spinning, FKorvathDriverInput(), &Ground).Reactions.empty());
    EXPECT_EQ(Model.State.NumericalFaultCount, 1u);
}
