/*
 * Steps the axle integrator on a rig whose axles hang clear of the ground and reads the outcome
 * from the model's state. A test sets heave, roll and their rates, steps, then checks the wheel
 * and axle values. The rig keeps its state between steps, so the bar test can run many in a row,
 * while the damper test takes a new rig for each speed.
 */
#include "Drovane/Dynamics/Vehicle/KorvathAxleDynamics.h"

#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double H = 0.0014;

// Both axles in the air under a chassis at rest: no tyre force, free-fall inertia off.
struct FAxleRig
{
    FKorvathVehicleModel Model;
    FKorvathChassisState Chassis;
    FKorvathTireOutput Tires[4];
    FKorvathCourseVector Gravity = {0.0, 0.0, -9.81};

    FKorvathForceTorque Integrate()
    {
        FKorvathForceTorque Out;
        // Poses are solved anew on each call because the integration that follows changes the
        // state they were derived from.
        FKorvathAxlePoses Poses = SolveAxlePoses(Model.Configuration, Model.State);
        IntegrateAxles(H, Model.Configuration, Model.State, Poses, Chassis, Tires, {0.0, 0.0, 0.0}, Gravity, {}, Out);
        return Out;
    }
};
} // namespace

// The damper sees the seat's closing speed along the seat line, which the linkage makes slightly different
// from the heave rate; a slow heave (linear damper range) calibrates that ratio.
TEST(AxleDynamics, DamperSlopeDropsBeyondTheKnee)
{
    const auto SpringForceAt = [](double HeaveRate)
    {
        FAxleRig Rig;
        FKorvathAxleState& Front = Rig.Model.State.Axles[0];
        Front.Heave = 0.0;
        Front.Roll = 0.0;
        Front.RollRate = 0.0;
        Front.HeaveRate = HeaveRate;
        Rig.Integrate();
        EXPECT_NEAR(Rig.Model.State.Wheels[0].SpringForce, Rig.Model.State.Wheels[1].SpringForce, 1e-6);
        return Rig.Model.State.Wheels[0].SpringForce;
    };
    const double SeatRatePerHeaveRate = SpringForceAt(0.01) / (2800.0 * 0.01);
    ASSERT_NEAR(SeatRatePerHeaveRate, 1.0, 0.1);
    struct FCase
    {
        const char* Name;
        double SeatRate, Expected;
    };
    // The full slope holds up to 0.45 m/s and a quarter of it beyond: at 1 m/s the factor is 0.45
    // + 0.25 * 0.55 = 0.5875, giving 1645 N in compression and -2467.5 N in rebound.
    const FCase Cases[] = {
        {"compression beyond the knee", 1.0, 2800.0 * (0.45 + 0.25 * 0.55)},
        {"rebound beyond the knee", -1.0, -4200.0 * (0.45 + 0.25 * 0.55)},
        {"compression below the knee", 0.3, 2800.0 * 0.3},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_NEAR(SpringForceAt(Case.SeatRate / SeatRatePerHeaveRate), Case.Expected, 1e-3) << Case.Name;
    }
    EXPECT_DOUBLE_EQ(2800.0 * (0.45 + 0.25 * 0.55), 1645.0);
}

TEST(AxleDynamics, TravelLimitClampsTheWheelEnds)
{
    FAxleRig Rig;
    FKorvathAxleState& Rear = Rig.Model.State.Axles[1];
    Rear.Heave = 0.2;
    Rear.Roll = 0.05;
    Rear.HeaveRate = 3.0;
    Rear.RollRate = 0.0;
    Rig.Integrate();
    const double T = Rig.Model.Configuration.Track;
    // Rear refers to the live state, so both ends use the heave and roll left by the step. Before
    // it, the right end lies above 0.23 for any track over about 1.2 m.
    const double Right = Rear.Heave + T / 2.0 * std::sin(Rear.Roll);
    const double Left = Rear.Heave - T / 2.0 * std::sin(Rear.Roll);
    EXPECT_NEAR(Right, 0.23, 1e-12);
    EXPECT_LE(Left, 0.23);
    EXPECT_NEAR(Rear.Heave, (Left + Right) / 2.0, 1e-12);
    // The stopped end must not keep moving further into compression.
    EXPECT_LE(Rear.HeaveRate + T / 2.0 * std::cos(Rear.Roll) * Rear.RollRate, 1e-12);
    EXPECT_NEAR(Rig.Model.State.Wheels[3].Compression, 0.23, 1e-12);
}

TEST(AxleDynamics, DisconnectedBarRampsOut)
{
    FAxleRig Rig;
    Rig.Model.Configuration.FrontBarConnected = false;
    Rig.Model.State.Axles[0].Roll = 0.05;
    double Time = 0.0;
    // The ramp lasts 0.35 s, which is 250 steps of 0.0014 s; the one-second bound ends the loop if
    // engagement never reaches zero.
    while (Rig.Model.State.Axles[0].BarEngagement > 0.0 && Time < 1.0)
    {
        Rig.Integrate();
        Time += H;
    }
    EXPECT_NEAR(Time, 0.35, H);
    EXPECT_DOUBLE_EQ(Rig.Model.State.Axles[0].BarForce, 0.0);
    EXPECT_DOUBLE_EQ(Rig.Model.State.Axles[1].BarEngagement, 1.0);
}
