// Mass, centre of mass, inertia and axle load shares of the vehicle with its occupants, loads and
// equipment, from the configuration's point masses. Body coordinates, SI units.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathMatrix3.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

struct FKorvathMassProperties
{
    double MassKg = 1850.0;                 // kg
    FKorvathCourseVector CenterOfMass;      // m, body coordinates
    FKorvathCourseVector PrincipalInertia;  // kg m2, about PrincipalAxes
    FKorvathMatrix3 InertiaTensor = Zero(); // kg m2, about the centre of mass, body axes
    FKorvathMatrix3 PrincipalAxes = Zero(); // rows: unit principal axes in body coordinates
    double FrontAxleLoad = 0.0;             // kg of MassKg carried by the front axle
    double RearAxleLoad = 0.0;              // kg carried by the rear axle

    static FKorvathMatrix3 Zero()
    {
        FKorvathMatrix3 M;
        M.Rows[0] = M.Rows[1] = M.Rows[2] = {};
        return M;
    }
};

// Pure; the principal axes come from Jacobi rotations of the tensor.
FKorvathMassProperties ComputeMassProperties(const FKorvathVehicleConfiguration& Configuration);

// Both axle shares of MassKg for the centre of mass and wheelbase given (kg).
void ComputeAxleLoads(FKorvathMassProperties& Properties, double Wheelbase);
