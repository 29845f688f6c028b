// The chassis mass properties as the physics step last read them back from the chassis particle.
#pragma once

struct FKorvathAppliedMassProperties
{
    double MassKg = 0.0;                     // kg
    double CenterOfMass[3] = {};             // m, body frame
    double PrincipalInertia[3] = {};         // kg m2
    double RotationOfMass[4] = {0, 0, 0, 1}; // quaternion x, y, z, w of the principal axes
};
