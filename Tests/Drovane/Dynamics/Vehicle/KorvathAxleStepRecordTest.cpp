// A scripted drive over the corrugations of the built-in test ground, steering to and fro, whose state after
// every step is folded into a running hash: the axle and wheel results must stay the same to the last bit.
#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include "Drovane/Dynamics/KorvathChassisIntegrator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double Dt = 0.005;

struct FStateHash
{
    std::uint64_t Value = 14695981039346656037ull;

    void Add(double X)
    {
        unsigned char Bytes[sizeof(double)];
        std::memcpy(Bytes, &X, sizeof(double));
        for (unsigned char Byte : Bytes)
        {
            Value = (Value ^ Byte) * 1099511628211ull;
        }
    }

    void Add(const FKorvathCourseVector& V)
    {
        Add(V.X);
        Add(V.Y);
        Add(V.Z);
    }
};

void AddStep(FStateHash& Hash, const FKorvathVehicleModel& Model, const FKorvathChassisState& Chassis,
             const FKorvathForceTorque& Load)
{
    Hash.Add(Load.Force);
    Hash.Add(Load.Torque);
    Hash.Add(Chassis.Position);
    Hash.Add(Chassis.AngularVelocity);
    for (const FKorvathAxleState& Axle : Model.State.Axles)
    {
        for (double X : {Axle.Heave, Axle.HeaveRate, Axle.Roll, Axle.RollRate, Axle.BarEngagement, Axle.AxleMass,
                         Axle.RollInertia, Axle.ConstraintError, Axle.BarForce})
        {
            Hash.Add(X);
        }
        Hash.Add(Axle.AxleCenter);
        for (const FKorvathCourseVector& Row : Axle.AxleRotation.Rows)
        {
            Hash.Add(Row);
        }
    }
    for (const FKorvathWheelState& W : Model.State.Wheels)
    {
        for (double X : {W.Compression, W.CompressionRate, W.AngularSpeed, W.Load, W.SpringForce, W.LongitudinalForce,
                         W.LateralForce, W.SlipRatio, W.SlipAngle, W.SteerAngle})
        {
            Hash.Add(X);
        }
        Hash.Add(W.LocalPosition);
        Hash.Add(W.ForwardAxis);
        Hash.Add(W.UpAxis);
        Hash.Add(W.WorldPosition);
    }
}
} // namespace

// The hashes were taken from the model before its axle integration was made cheaper, and taken again once the
// tyre plane integral's node sines, cosines and logarithms were worked out more cheaply (the same maths, other
// round-off; the plane integral's own test holds it to the plain node sum).
TEST(AxleStepRecord, ScriptedDriveOverCorrugationsKeepsEveryBit)
{
    const std::uint64_t Expected[6] = {0xc015c31d6ce66b1cull, 0x365ae34fc508ee12ull, 0xd1e2505b2fa230dfull,
                                       0x0f1ab6876a685662ull, 0x4752dbfb385cd801ull, 0x9e397ef0ab0e0d54ull};

    FKorvathVehicleModel Model;
    FKorvathChassisIntegrator Body({12.0, 14.0, 1.0});
    Body.Chassis.LinearVelocity = {6.0, 0.0, 0.0};
    FKorvathDriverInput Input;
    Input.Throttle = 0.4;
    FStateHash Hash;
    for (int Step = 0; Step < 600; ++Step)
    {
        Input.Steering = 0.6 * std::sin(Step * 0.02);
        const FKorvathForceTorque Load = Body.Advance(Model, Dt, Input);
        AddStep(Hash, Model, Body.Chassis, Load);
        if (Step % 100 == 99)
        {
            EXPECT_EQ(Hash.Value, Expected[Step / 100]) << "after step " << Step + 1;
        }
    }
    EXPECT_GT(Body.Chassis.Position.X, 20.0);
    EXPECT_LT(Body.Chassis.Position.X, 75.0);
}
