// The vehicle's compressed-air thruster kit: its settings and working state, the tank reset and the mass it adds to
// the vehicle. The thruster physics itself is not simulated yet: a step delivers no force.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"

struct FKorvathRcsFlightCommand;
struct FKorvathVehicleModel;

// Clamps every setting to its range; a non-finite number takes its default.
FKorvathRcsSettings SanitizeRcsSettings(const FKorvathRcsSettings& Settings);

// No lock of its own: the vehicle lock guards it.
struct FKorvathRcsSystem
{
    FKorvathRcsSettings Settings;
    FKorvathRcsState State;

    // Sanitises the settings and refills the tank: air = capacity, energy = capacity, pressure = full.
    void Reset();
    // Advances the kit by Dt seconds; the force (N) and torque (N m) it puts on the chassis, world axes.
    FKorvathForceTorque Step(double Dt, const FKorvathVehicleModel& Model, const FKorvathChassisState& Chassis,
                             const FKorvathRcsFlightCommand& Command, bool bGrounded);
    // Writes the equipment mass (dry mass plus the air below the cut-off pressure) and the air mass into the
    // model's configuration; both 0 when the kit is not installed.
    void WriteMassToConfiguration(FKorvathVehicleModel& Model) const;
};
