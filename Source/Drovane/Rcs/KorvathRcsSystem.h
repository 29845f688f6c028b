// The vehicle's compressed-air thruster kit: its settings and working state, the tank reset, the mass it adds to
// the vehicle and the thruster physics of a step.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>

struct FKorvathMassProperties;
struct FKorvathRcsFlightCommand;
struct FKorvathRcsNozzleLayout;
struct FKorvathVehicleConfiguration;
struct FKorvathVehicleModel;

// Longest stretch of time one step simulates (s); the valves and the tank are advanced in sub-steps of at most
// 1/960 s.
inline constexpr double RcsMaxStepSeconds = 0.1;
inline constexpr double RcsSubStepRate = 960.0; // 1/s

// Sub-steps a step of Dt seconds is cut into: ceil(min(Dt, 0.1) x 960), at least 1; 0 when Dt is not finite or
// not above 0, which the step ignores.
std::int32_t RcsSubStepCount(double Dt);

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
    // Advances the kit by Dt seconds (physics thread, under the vehicle lock); the force (N) and torque (N m) it
    // puts on the chassis, world axes, about the centre of mass. bGrounded: the vehicle stands on its wheels. A step
    // longer than 0.1 s simulates only 0.1 s and returns the force scaled down to the whole step, so that the
    // impulse handed on matches the air spent. The model's configuration must carry the kit's masses.
    FKorvathForceTorque Step(double Dt, const FKorvathVehicleModel& Model, const FKorvathChassisState& Chassis,
                             const FKorvathRcsFlightCommand& Command, bool bGrounded);
    // One sub-step of Tau seconds with the mass properties and nozzle layout of the step; leaves this sub-step's
    // nozzle forces (N) in State.NozzleForcesN.
    FKorvathForceTorque SubStep(double Tau, const FKorvathVehicleConfiguration& Configuration,
                                const FKorvathChassisState& Chassis, const FKorvathRcsFlightCommand& Command,
                                bool bGrounded, const FKorvathMassProperties& Mass,
                                const FKorvathRcsNozzleLayout& Layout);
    // Writes the equipment mass (dry mass plus the air below the cut-off pressure) and the air mass into the
    // configuration; both 0 when the kit is not installed. Called on both threads, under the vehicle lock.
    void WriteMassToConfiguration(FKorvathVehicleConfiguration& Configuration) const;
};
