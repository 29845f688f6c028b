// The vehicle's compressed-air thruster kit: its settings and working state, the tank reset and the mass it adds to
// the vehicle. The thruster physics itself is not simulated yet: a step delivers no force.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

struct FKorvathRcsFlightCommand;
struct FKorvathVehicleModel;

// No lock of its own: the vehicle lock guards it.
struct FKorvathRcsSystem
{
    FKorvathRcsSettings Settings;
    FKorvathRcsState State;

    // Sanitises the settings and starts a fresh state: a full tank and energy store at full pressure, a pitch
    // inertia ratio of 1 and every other field zero.
    void Reset();
    // Sanitises NewSettings in place and takes them. The resources are kept but capped to the new capacities (never
    // refilled) and the pressure follows the air left; without the kit the nozzles and their outputs go to zero.
    void ApplySettings(FKorvathRcsSettings& NewSettings);
    // Advances the kit by Dt seconds; the force (N) and torque (N m) it puts on the chassis, world axes.
    FKorvathForceTorque Step(double Dt, const FKorvathVehicleModel& Model, const FKorvathChassisState& Chassis,
                             const FKorvathRcsFlightCommand& Command, bool bGrounded);
    // Writes the equipment mass (dry mass plus the air below the cut-off pressure) and the air mass into the
    // configuration; both 0 when the kit is not installed. Called on both threads, under the vehicle lock.
    void WriteMassToConfiguration(FKorvathVehicleConfiguration& Configuration) const;
};
