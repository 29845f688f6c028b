// The ground under the chassis as the downward probe last found it; read by the automatic roll.
#pragma once

struct FKorvathGroundProbe
{
    bool bValid = false;
    double Clearance = 0.0; // m from the chassis reference point down to the ground
    double NormalZ = 1.0;   // vertical component of the ground normal
};
