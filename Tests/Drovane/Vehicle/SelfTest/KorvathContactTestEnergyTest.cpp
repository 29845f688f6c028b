/*
 * Checks the energy sum of the contact tests and the reach of the tyres against closed formulas.
 * The energy tests build a resting state, take its total as a base, change a copy and compare only
 * the gain, so the reference height and any constant share drop out. The envelope test places four
 * wheels by hand, turns and moves the chassis, and compares the farthest tyre point along a
 * direction with a sum worked out per row.
 */
#include "Drovane/Vehicle/SelfTest/KorvathContactTestEnergy.h"

#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"
#include "Drovane/Vehicle/SelfTest/KorvathTyreEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Builds a state whose motion and spring terms start from zero. Reset fills in the state first;
// the loops then clear what would otherwise add to the base, such as wheel spin, stored tyre
// energy and axle heave.
FKorvathVehicleState RestingState(const FKorvathVehicleConfiguration& Configuration)
{
    FKorvathVehicleModel Model;
    Model.Configuration = Configuration;
    // The configuration goes in before Reset, so that whatever Reset derives from it belongs to
    // this vehicle.
    Model.Reset();
    FKorvathVehicleState State = Model.State;
    State.EngineSpeed = 0.0;
    for (FKorvathWheelState& Wheel : State.Wheels)
    {
        Wheel.AngularSpeed = 0.0;
        Wheel.DeflectionEnergy = 0.0;
    }
    // The springs' own rest: no heave and no roll.
    for (FKorvathAxleState& Axle : State.Axles)
    {
        Axle.Heave = 0.0;
        Axle.Roll = 0.0;
    }
    return State;
}
} // namespace

// Each change of the vehicle's motion or place adds exactly the energy that motion or lift carries, so a term that
// is missing, doubled or given the wrong mass shows.
TEST(KorvathContactTestEnergy, EachMotionAddsItsOwnEnergy)
{
    const FKorvathVehicleConfiguration Configuration;
    const double SprungMass = ComputeMassProperties(Configuration).MassKg;
    // The computed mass covers the sprung part only, so the four unsprung masses are added. Travel
    // and lift must carry this whole mass; using the sprung mass alone would miss four unsprung
    // shares in the first three rows.
    const double WholeMass = SprungMass + 4.0 * Configuration.UnsprungMass;
    const FKorvathVehicleState Rest = RestingState(Configuration);
    FKorvathChassisState Chassis;
    Chassis.Position = {120.0, 100.0, 0.9};
    const double Base = ComputeContactTestEnergy(Configuration, Rest, Chassis);

    struct FCase
    {
        const char* Name;
        void (*Change)(FKorvathVehicleState&, FKorvathChassisState&);
        double Added; // J
    };
    const double G = 9.81;
    const FCase Cases[] = {
        {"2 m/s forward",
         [](FKorvathVehicleState&, FKorvathChassisState& C) {
             C.LinearVelocity = {2.0, 0.0, 0.0};
         },
         0.5 * WholeMass * 4.0},
        {"1 m/s sideways and 1 m/s up",
         [](FKorvathVehicleState&, FKorvathChassisState& C) {
             C.LinearVelocity = {0.0, 1.0, 1.0};
         },
         0.5 * WholeMass * 2.0},
        {"0.3 m higher", [](FKorvathVehicleState&, FKorvathChassisState& C) { C.Position.Z += 0.3; },
         WholeMass * G * 0.3},
        {"the engine at 100 rad/s", [](FKorvathVehicleState& S, FKorvathChassisState&) { S.EngineSpeed = 100.0; },
         0.5 * Configuration.EngineInertia * 100.0 * 100.0},
        {"one wheel spinning at 10 rad/s",
         [](FKorvathVehicleState& S, FKorvathChassisState&) { S.Wheels[2].AngularSpeed = 10.0; },
         0.5 * Configuration.WheelInertia * 100.0},
        {"40 J in one tyre",
         [](FKorvathVehicleState& S, FKorvathChassisState&) { S.Wheels[1].DeflectionEnergy = 40.0; }, 40.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState State = Rest;
        FKorvathChassisState Moved = Chassis;
        Case.Change(State, Moved);
        // The tolerance grows with the expected gain: for the 40 J row it is 4.0001e-5 J, of which
        // 1e-9 is a fixed floor for rounding.
        EXPECT_NEAR(ComputeContactTestEnergy(Configuration, State, Moved) - Base, Case.Added, 1e-6 * Case.Added + 1e-9)
            << Case.Name;
    }
}

TEST(KorvathContactTestEnergy, SpringsStoreEnergyWhenTheAxleHeavesAndTheBarWhenItRolls)
{
    const FKorvathVehicleConfiguration Configuration;
    const FKorvathVehicleState Rest = RestingState(Configuration);
    const FKorvathChassisState Chassis;
    const double Base = ComputeContactTestEnergy(Configuration, Rest, Chassis);

    FKorvathVehicleState Heaved = Rest;
    Heaved.Axles[0].Heave = 0.05;
    FKorvathVehicleState Rolled = Rest;
    Rolled.Axles[1].Roll = 0.03;
    FKorvathVehicleState Unbarred = Rolled;
    // Differs from Rolled in the bar alone, so the gap between the two gains is the bar's share,
    // and what remains without it is the springs' share.
    Unbarred.Axles[1].BarEngagement = 0.0;
    const double HeaveGain = ComputeContactTestEnergy(Configuration, Heaved, Chassis) - Base;
    const double RollGain = ComputeContactTestEnergy(Configuration, Rolled, Chassis) - Base;
    const double UnbarredGain = ComputeContactTestEnergy(Configuration, Unbarred, Chassis) - Base;
    // Two springs compressed about 5 cm store some 2 x 0.5 k d^2, against the axle's own lift of m g h.
    const double Springs = Configuration.SpringRate * 0.05 * 0.05;
    // The limits are a band and not an exact value, leaving room for how heave turns into spring
    // travel. The upper one also admits two unsprung masses lifted by 5 cm, which is 0.981 J per
    // kg of UnsprungMass.
    EXPECT_GT(HeaveGain, 0.5 * Springs);
    EXPECT_LT(HeaveGain, 1.5 * Springs + 2.0 * Configuration.UnsprungMass * 9.81 * 0.05);
    EXPECT_GT(RollGain, UnbarredGain);
    EXPECT_GT(UnbarredGain, 0.0);
}

TEST(KorvathTyreEnvelope, ReachIsTheFarthestTyreAlongTheDirection)
{
    FKorvathVehicleConfiguration Configuration;
    FKorvathWheelState Wheels[4];
    const double X[4] = {1.45, 1.45, -1.45, -1.45};
    const double Y[4] = {-0.84, 0.84, -0.84, 0.84};
    for (int W = 0; W < 4; ++W)
    {
        Wheels[W].LocalPosition = {X[W], Y[W], -0.3};
    }
    const double R = Configuration.Radius;
    const double HalfWidth = Configuration.TireWidth / 2.0;
    struct FCase
    {
        const char* Name;
        double Yaw; // degrees, of the chassis
        FKorvathCourseVector Direction;
        double Expected; // m
    };
    const double Diagonal = std::sqrt(0.5);
    // Reach is measured from the world origin, hence the 10, 20 and 0.5 of the chassis position. A
    // tyre adds its radius for the part of the direction across the axle and half its width for
    // the part along it. On the diagonal both parts are 0.7071, so radius and half width each
    // enter with that factor.
    const FCase Cases[] = {
        {"ahead", 0.0, {1.0, 0.0, 0.0}, 10.0 + 1.45 + R},
        {"behind", 0.0, {-1.0, 0.0, 0.0}, -10.0 + 1.45 + R},
        {"along the axles", 0.0, {0.0, 1.0, 0.0}, 20.0 + 0.84 + HalfWidth},
        {"ahead of a vehicle turned left", 90.0, {0.0, 1.0, 0.0}, 20.0 + 1.45 + R},
        {"up", 0.0, {0.0, 0.0, 1.0}, 0.5 - 0.3 + R},
        {"diagonal",
         0.0,
         {Diagonal, Diagonal, 0.0},
         Diagonal * (10.0 + 1.45) + Diagonal * (20.0 + 0.84) + R * Diagonal + Diagonal * HalfWidth},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathChassisState Chassis;
        Chassis.Position = {10.0, 20.0, 0.5};
        const double C = std::cos(Case.Yaw * KorvathMath::Pi / 180.0);
        const double S = std::sin(Case.Yaw * KorvathMath::Pi / 180.0);
        // The rows are the chassis axes in world coordinates. At 90 degrees the forward row
        // becomes (0, 1, 0), so the front wheels, 1.45 m ahead, lie at y = 21.45.
        Chassis.Rotation.Rows[0] = {C, S, 0.0};
        Chassis.Rotation.Rows[1] = {-S, C, 0.0};
        EXPECT_NEAR(ComputeTyreEnvelopeReach(Configuration, Wheels, Chassis, Case.Direction), Case.Expected, 1e-12)
            << Case.Name;
    }
}
