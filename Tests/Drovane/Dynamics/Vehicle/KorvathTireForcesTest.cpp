/*
 * Steps single wheels through StepWheel with a made-up ground contact and prescribed hub motion,
 * and checks pressure, load, slip forces, spin, heating and sinkage. FlatContact and Rolling
 * supply the inputs, while the wheel's own entry in the vehicle state carries spin, temperature
 * and wear from one step to the next. The hub never reacts to the forces, so load and ground speed
 * stay under the test's control. The last test compares a wheel stepped repeatedly on one thread
 * with the same steps each taken on a new thread, bit for bit.
 */
#include "Drovane/Dynamics/Vehicle/KorvathTireForces.h"

#include "Drovane/Course/KorvathSurfaceKind.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>

namespace
{
using KorvathMath::Pi;

constexpr double H = 0.0014;

// Flat ground under the wheel, pressed in by Depth.
FKorvathWheelContactResult FlatContact(double Depth, double Friction = 0.95)
{
    FKorvathWheelContactResult R;
    R.Surface.Friction = Friction;
    R.Depth = Depth;
    // Depth, its square and its gradient describe one contact and have to agree. The point at z =
    // 0 lets the sinkage test read the drop directly, and a depth of zero reports no active zones,
    // which is how the tests lift a wheel off.
    R.DepthSquared = Depth * Depth;
    R.DepthGradient = {0.0, 0.0, -1.0};
    R.ContactPoint = {0.0, 0.0, 0.0};
    R.ActiveZones = Depth > 0.0 ? 3 : 0;
    return R;
}

FKorvathWheelKinematics Rolling(double Speed)
{
    FKorvathWheelKinematics K;
    K.Center = {0.0, 0.0, 0.41};
    K.CenterVelocity = {Speed, 0.0, 0.0};
    K.Heading = {1.0, 0.0, 0.0};
    return K;
}
} // namespace

TEST(TireForces, HotPressureAndStiffness)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        double Temperature, Expected;
    };
    // The gas law acts on absolute pressure: 2.2 + 1.01325 = 3.21325 bar at 293.15 K becomes about
    // 3.6517 at 333.15 K, or 2.6384 bar above atmosphere.
    const FCase Cases[] = {{"cold", 20.0, 2.2}, {"hot", 60.0, 333.15 * 3.21325 / 293.15 - 1.01325}};
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        S.Wheels[0].TireTemperature = Case.Temperature;
        StepWheel(H, C, S, 0, FlatContact(0.02), Rolling(0.0), false);
        EXPECT_NEAR(S.Wheels[0].Pressure, Case.Expected, 1e-12) << Case.Name;
    }
    EXPECT_NEAR(333.15 * 3.21325 / 293.15 - 1.01325, 2.6384, 1e-4);

    // At rest the load is the radial spring: k = TireStiffness at 2.2 bar, 0.545 of it at 0.5 bar.
    FKorvathVehicleConfiguration Soft;
    Soft.PressureBar = {0.8, 0.8, 0.8, 0.8};
    FKorvathVehicleState S;
    S.Wheels[0].TireTemperature = -153.0; // cold enough for the gas law to give less than 0.66 bar
    // Comes out at about -0.27 bar, well under the point where stiffness stops falling, so the
    // tyre still carries 0.545 * 200000 * 0.02 = 2180 N rather than losing its spring.
    const double Cold = (-153.0 + 273.15) * (0.8 + 1.01325) / (20.0 + 273.15) - 1.01325;
    ASSERT_LT(Cold / 2.2, 0.3);
    StepWheel(H, Soft, S, 0, FlatContact(0.02), Rolling(0.0), false);
    EXPECT_NEAR(S.Wheels[0].Load, 0.545 * 200000.0 * 0.02, 1e-6);

    FKorvathVehicleState Normal;
    StepWheel(H, C, Normal, 0, FlatContact(0.02), Rolling(0.0), false);
    EXPECT_NEAR(Normal.Wheels[0].Load, 200000.0 * 0.02, 1e-6);
    EXPECT_NEAR(Normal.Wheels[0].RollingRadius, 0.435 - 0.02, 1e-12);
    // Footprint is load over pressure, 4000 N / 220000 Pa, or about 0.018 square metres. The
    // energy is that of a linear spring, 0.5 * 200000 * 0.0004 = 40 J.
    EXPECT_NEAR(Normal.Wheels[0].FootprintArea, 4000.0 / 220000.0, 1e-12);
    EXPECT_NEAR(Normal.Wheels[0].DeflectionEnergy, 0.5 * 200000.0 * 0.0004, 1e-9);
}

TEST(TireForces, AirborneWheelSpinsUpFreely)
{
    const FKorvathVehicleConfiguration C;
    FKorvathVehicleState S;
    FKorvathWheelKinematics K = Rolling(0.0);
    K.DriveTorque = 100.0;
    for (int Step = 1; Step <= 50; ++Step)
    {
        const FKorvathTireOutput Out = StepWheel(H, C, S, 0, FlatContact(0.0), K, false);
        EXPECT_DOUBLE_EQ(S.Wheels[0].Load, 0.0);
        EXPECT_EQ(Out.Force, (FKorvathCourseVector{0.0, 0.0, 0.0}));
        // With no ground force the speed must grow by the same amount each step, torque times H
        // over inertia. The slip ratio has to stay finite although the hub stands still.
        EXPECT_NEAR(S.Wheels[0].AngularSpeed, Step * 100.0 * H / C.WheelInertia, 1e-6) << Step;
        EXPECT_FALSE(S.Wheels[0].bInContact);
        EXPECT_TRUE(std::isfinite(S.Wheels[0].SlipRatio));
    }
}

// A locked wheel sliding at 15 m/s: the force is capped at the friction limit, opposes the motion, and the
// brake holds the wheel instead of spinning it backwards.
TEST(TireForces, LockedWheelSlidesAtTheFrictionLimit)
{
    FKorvathVehicleConfiguration C;
    // Antilock control would release the wheel. A balance of 0 sends the whole pressure to the
    // rear axle, so wheel 2 gets enough torque to lock.
    C.Abs = false;
    FKorvathVehicleState S;
    S.BrakePressure = 1.0;
    S.BrakeBalance = 0.0;
    double Force = 0.0;
    for (int Step = 0; Step < 400; ++Step)
    {
        const FKorvathTireOutput Out = StepWheel(H, C, S, 2, FlatContact(0.025), Rolling(15.0), false);
        Force = Dot(Out.Force, Out.Longitudinal);
        ASSERT_GE(S.Wheels[2].AngularSpeed, -0.02) << Step;
    }
    const FKorvathWheelState& W = S.Wheels[2];
    // Friction rebuilt from the wheel's final state: a load term equal to 1 at 5000 N, the
    // surface's 0.95, a bell curve around 40 degrees and a loss of up to a quarter through wear.
    // The contact gives roughly 5000 N here, so the load term is close to 1.
    const double Mu = std::pow(W.Load * 0.0002, -0.08) * 0.95 *
                      std::exp(-std::pow((W.TireTemperature - 40.0) / 140.0, 2.0)) * (1.0 - 0.25 * W.TireWear);
    EXPECT_LT(Force, 0.0);
    EXPECT_NEAR(std::hypot(W.LongitudinalForce, W.LateralForce), Mu * W.Load, 0.02 * Mu * W.Load);
    // The combined force may fall up to 2 percent short of the limit but may exceed it only by
    // rounding.
    EXPECT_LE(std::hypot(W.LongitudinalForce, W.LateralForce), Mu * W.Load * (1.0 + 1e-12));
    EXPECT_LT(W.SlipRatio, -0.95);
    EXPECT_GT(W.BrakeTemperature, 20.0);
}

TEST(TireForces, RollingWheelMatchesGroundSpeedAndStaysBounded)
{
    const FKorvathVehicleConfiguration C;
    FKorvathVehicleState S;
    // Starting near rolling speed, about 48.8 rad/s, keeps the first transient short.
    S.Wheels[1].AngularSpeed = 20.0 / 0.41;
    for (int Step = 0; Step < 3000; ++Step)
    {
        FKorvathWheelKinematics K = Rolling(20.0);
        K.CenterVelocity.Y = 1.0; // slip angle: lateral force towards -y
        StepWheel(H, C, S, 1, FlatContact(0.025), K, false);
        const FKorvathWheelState& W = S.Wheels[1];
        // In 4.2 s the wheel turns more than thirty times, so the angle must be wrapped to stay
        // within half a turn.
        ASSERT_LE(std::abs(W.RotationAngle), Pi) << Step;
        ASSERT_GE(W.TireTemperature, C.AmbientC) << Step;
        ASSERT_LE(W.TireTemperature, 180.0) << Step;
        ASSERT_LE(W.TireWear, 1.0) << Step;
    }
    const FKorvathWheelState& W = S.Wheels[1];
    EXPECT_NEAR(W.AngularSpeed * W.RollingRadius, 20.0, 0.1);
    EXPECT_LT(W.LateralForce, 0.0);
    EXPECT_NEAR(W.SlipAngle, std::atan2(1.0, 20.0), 1e-9);
    EXPECT_GT(W.TireTemperature, C.AmbientC);
}

// On soft course ground the tyre sinks until soil and tyre push equally, never deeper than the kind allows.
TEST(TireForces, SoftGroundSinkageIsBounded)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        int Kind;
        double Depth;
        bool bCourse;
        double Bound; // 0: no sinkage at all
    };
    // Shallow sand is bounded by the contact depth itself, the deep cases by the limit of their
    // kind, 0.24 and 0.17. The last two rows switch sinkage off in different ways, by firm ground
    // and by the course flag.
    const FCase Cases[] = {
        {"sand shallow", 5, 0.1, true, 0.1}, {"sand deep", 5, 0.3, true, 0.24},   {"mud deep", 4, 0.3, true, 0.17},
        {"firm ground", 0, 0.1, true, 0.0},  {"test ground", 5, 0.1, false, 0.0},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState S;
        FKorvathWheelContactResult Contact = FlatContact(Case.Depth);
        Contact.Surface.SurfaceKind = Case.Kind;
        StepWheel(H, C, S, 0, Contact, Rolling(0.0), Case.bCourse);
        const FKorvathWheelState& W = S.Wheels[0];
        if (Case.Bound == 0.0)
        {
            EXPECT_DOUBLE_EQ(W.SoilSink, 0.0) << Case.Name;
            EXPECT_DOUBLE_EQ(W.TireDeflection, Case.Depth) << Case.Name;
            continue;
        }
        EXPECT_GT(W.SoilSink, 0.0) << Case.Name;
        EXPECT_LE(W.SoilSink, Case.Bound) << Case.Name;
        // Soil and tyre share one depth: what the ground yields, the tyre need not deflect, and
        // the contact point drops by the same amount.
        EXPECT_NEAR(W.TireDeflection, Case.Depth - W.SoilSink, 1e-12) << Case.Name;
        EXPECT_DOUBLE_EQ(W.ContactPoint.Z, -W.SoilSink) << Case.Name;
        // Equal push holds only if the sinkage settled below its bound. At the bound the soil can
        // yield no further and the tyre takes the rest.
        if (W.SoilSink < Case.Bound - 1e-5)
        {
            const double Tyre = 200000.0 * W.TireDeflection;
            const double Soil =
                ComputeGroundContactForce(W.SoilSink, C.Radius, C.TireWidth, Case.Kind, W.TireDeflection);
            EXPECT_NEAR(Soil, Tyre, 0.01 * Tyre) << Case.Name;
        }
    }
}

// A wheel steps again and again with factors it may remember from its previous steps (same temperature, no load,
// a slow slide); each step must give the bits of the same step on a fresh thread, which remembers nothing, also
// when the rounding mode changes between steps or another wheel index steps in between.
TEST(TireForces, RememberedFactorsGiveTheBitsOfAFreshStep)
{
    const FKorvathVehicleConfiguration C;
    struct FCase
    {
        const char* Name;
        double Depth;
        double Speed;
        double DriveTorque;
    };
    const FCase Cases[] = {
        {"airborne", 0.0, 0.0, 100.0}, {"slow roll", 0.02, 1.5, 40.0}, {"rolling", 0.02, 12.0, 80.0}};
    // Repeated modes let a remembered factor be reused, and changed ones must make it invalid.
    // Step 4 runs wheel 1, so step 5 returns to wheel 0 after another wheel and with a new mode.
    const int Rounding[] = {FE_TONEAREST, FE_TONEAREST, FE_UPWARD, FE_UPWARD, FE_TONEAREST, FE_DOWNWARD};
    const auto StepOnce = [&](FKorvathVehicleState& S, int Wheel, const FCase& Case, int Mode)
    {
        FKorvathWheelKinematics K = Rolling(Case.Speed);
        K.DriveTorque = Case.DriveTorque;
        // The caller's rounding mode is put back right after the step, so the checks and text
        // conversion do not run in the altered one.
        const int Saved = std::fegetround();
        std::fesetround(Mode);
        const FKorvathTireOutput Out = StepWheel(H, C, S, Wheel, FlatContact(Case.Depth), K, false);
        std::fesetround(Saved);
        return Out;
    };
    const auto Bits = [](const FKorvathVehicleState& S, int Wheel, const FKorvathTireOutput& Out)
    {
        const FKorvathWheelState& W = S.Wheels[Wheel];
        std::string Text;
        for (const double Value : {W.AngularSpeed, W.LongitudinalForce, W.LateralForce, W.Load, W.TireTemperature,
                                   W.RollingRadius, Out.Force.X, Out.Force.Z, Out.ReactionTorque.Y})
        {
            // Comparing bit patterns also tells -0 from +0, which a comparison of values would
            // accept as equal.
            Text += std::to_string(std::bit_cast<std::uint64_t>(Value)) + " ";
        }
        return Text;
    };
    for (const FCase& Case : Cases)
    {
        FKorvathVehicleState Warm;
        FKorvathVehicleState Fresh;
        // The warm run gets a thread of its own, so it begins without anything remembered from
        // earlier cases or tests.
        std::thread(
            [&]
            {
                for (int Step = 0; Step < 6; ++Step)
                {
                    const int Wheel = Step == 4 ? 1 : 0;
                    const FKorvathTireOutput Out = StepOnce(Warm, Wheel, Case, Rounding[Step]);
                    FKorvathTireOutput Reference;
                    // Fresh keeps its vehicle state across steps and only the thread is new, so
                    // both runs start each step from equal inputs. The join must come before the
                    // comparison, as Reference is written on that thread.
                    std::thread([&] { Reference = StepOnce(Fresh, Wheel, Case, Rounding[Step]); }).join();
                    EXPECT_EQ(Bits(Warm, Wheel, Out), Bits(Fresh, Wheel, Reference)) << Case.Name << " step " << Step;
                }
            })
            .join();
    }
}
