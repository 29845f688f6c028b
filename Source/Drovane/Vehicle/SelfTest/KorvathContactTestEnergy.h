// The mechanical energy of the whole vehicle that the contact tests audit: the chassis, the engine, both solid
// axles with their springs, bump and droop stops and anti-roll bars, the wheels' spin and the tyres' elastic energy.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathVehicleState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

// J, with gravity 9.81 m/s2 and heights measured from world z = 0. The chassis velocity is that of the centre of
// mass; the axle and wheel terms come from the model's state, the masses and inertias from the configuration.
double ComputeContactTestEnergy(const FKorvathVehicleConfiguration& Configuration, const FKorvathVehicleState& State,
                                const FKorvathChassisState& Chassis);
