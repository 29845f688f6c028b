// What the planner and the controller of the automatic roll read off the vehicle and its kit in one step.
#pragma once

#include "Drovane/Course/KorvathCourseVector.h"
#include "Drovane/Rcs/KorvathRcsNozzleLayout.h"

struct FKorvathRcsSettings;
struct FKorvathRcsState;
struct FKorvathVehicleConfiguration;

struct FKorvathAutoRollFigures
{
    double BodyMassKg = 0.0;           // kg, the mass model's total (sprung body, kit and load)
    double MassKg = 0.0;               // kg, BodyMassKg plus the four unsprung wheel masses
    double RollInertia = 0.0;          // kg m2, the tensor's roll entry plus both solid axles' roll inertia
    double PitchInertia = 0.0;         // kg m2, the tensor's pitch entry
    double RollTensorEntry = 0.0;      // kg m2, the tensor's roll entry alone
    FKorvathCourseVector CenterOfMass; // m, body frame
    double PressureFraction = 0.0;     // [0, 1]: share of the regulated thrust the present pressure gives
    double VerticalThrustN = 0.0;      // N, one vertical nozzle at the present pressure
    FKorvathRcsNozzleLayout Layout;
};

FKorvathAutoRollFigures ComputeAutoRollFigures(const FKorvathVehicleConfiguration& Configuration,
                                               const FKorvathRcsSettings& Settings, const FKorvathRcsState& Working);

// Value limited to Low..High with the upper bound tested first, so an empty range gives the upper bound; a NaN
// passes through, for the caller's own guard.
inline double ClampHighFirst(double Value, double Low, double High)
{
    return Value > High ? High : (Value < Low ? Low : Value);
}
