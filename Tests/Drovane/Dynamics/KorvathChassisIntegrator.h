// A small rigid-body integrator standing in for the physics engine in tests: it moves the chassis under the
// force and torque a model step returns, with the model's own mass properties and gravity.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathVehicleModel.h"

#include <cmath>

class FKorvathChassisIntegrator
{
public:
    FKorvathChassisState Chassis;

    // The chassis reference point starts at Position (world, m), level, heading along +x, at rest.
    explicit FKorvathChassisIntegrator(const FKorvathCourseVector& Position) { Chassis.Position = Position; }

    // One step of Dt seconds over Ground (may be null): the model step, then semi-implicit Euler of the body about
    // its centre of mass, with the inertia tensor's diagonal (the default vehicle's principal axes are the body axes).
    FKorvathForceTorque Advance(FKorvathVehicleModel& Model, double Dt, const FKorvathDriverInput& Input,
                                IKorvathWheelGround* Ground = nullptr)
    {
        using namespace KorvathMath;
        const FKorvathForceTorque Load = Model.Step(Dt, Chassis, Input, Ground).Chassis;
        const FKorvathMassProperties& M = Model.MassProperties;
        const FKorvathCourseVector Gravity = {0.0, 0.0, -9.81 * M.MassKg};
        const FKorvathCourseVector Acceleration = (Load.Force + Gravity) * (1.0 / M.MassKg);
        FKorvathCourseVector Center = Chassis.Position + ToOuter(Chassis.Rotation, M.CenterOfMass);
        Chassis.LinearVelocity = Chassis.LinearVelocity + Acceleration * Dt;
        Center = Center + Chassis.LinearVelocity * Dt;

        const FKorvathCourseVector Omega = ToInner(Chassis.Rotation, Chassis.AngularVelocity);
        const FKorvathCourseVector Torque = ToInner(Chassis.Rotation, Load.Torque);
        const FKorvathCourseVector Momentum = ToInner(M.InertiaTensor, Omega);
        const FKorvathCourseVector Net = Torque - Cross(Omega, Momentum);
        const FKorvathCourseVector Alpha = {Net.X / Component(M.InertiaTensor.Rows[0], 0),
                                            Net.Y / Component(M.InertiaTensor.Rows[1], 1),
                                            Net.Z / Component(M.InertiaTensor.Rows[2], 2)};
        Chassis.AngularVelocity = ToOuter(Chassis.Rotation, Omega + Alpha * Dt);
        for (FKorvathCourseVector& Row : Chassis.Rotation.Rows)
        {
            Row = Row + Cross(Chassis.AngularVelocity, Row) * Dt;
        }
        FKorvathMatrix3& R = Chassis.Rotation;
        R.Rows[0] = Normalized(R.Rows[0]);
        R.Rows[1] = Normalized(R.Rows[1] - R.Rows[0] * Dot(R.Rows[0], R.Rows[1]));
        R.Rows[2] = Cross(R.Rows[0], R.Rows[1]);
        Chassis.Position = Center - ToOuter(Chassis.Rotation, M.CenterOfMass);
        return Load;
    }
};
