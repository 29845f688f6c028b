// What one physics step of an automatic-roll self-test leaves for its report: the manoeuvre's progress, the chassis,
// the ground below, the thruster command and state, the driver's controls and the wheels; and the trace file made
// of these samples.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Dynamics/Vehicle/KorvathDriverInput.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Vehicle/SceneContact/KorvathGroundProbe.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FKorvathAutoRollSample
{
    double SimulatedSeconds = 0.0; // s
    double TravelDegrees = 0.0;    // roll travel of the manoeuvre
    std::int32_t Phase = 0;
    std::int32_t LoadedWheels = 0; // wheels carrying more than 100 N
    FKorvathChassisState Chassis;
    FKorvathGroundProbe Probe;
    FKorvathRcsFlightCommand Command;          // what the thrusters flew this step
    FKorvathRcsState Rcs;                      // the working state after the thruster step
    FKorvathDriverInput Controls;              // the controls the model stepped with
    std::array<double, 4> WheelOmegaRadS = {}; // rad/s, wheel order of the vehicle model
    std::array<double, 4> DriveTorqueNm = {};  // N m
    std::array<double, 4> BrakeTorqueNm = {};  // N m
    double BrakePressure = 0.0;                // [0, 1]
    double AssistBrake = 0.0;                  // [0, 1]
    std::int32_t Gear = 0;
};

// The self-test keeps at most this many samples: 150 s of steps at 200 Hz, more than the longest run (120 s).
inline constexpr std::size_t AutoRollSampleLimit = 30000;

// N: the largest averaged force of a nozzle the sample's phase does not command, 0 outside direct-nozzle steps;
// a phase outside 0..13 commands none.
double GetAutoRollForbiddenForce(const FKorvathAutoRollSample& Sample);

// The trace: header and one row per sample, every line ended by CR LF; the caller writes it with a byte-order mark.
std::string BuildAutoRollPhysicsCsv(const std::vector<FKorvathAutoRollSample>& Samples);

// The screenshot of phase Phase beside the report: "<base>_PhaseNN.png".
std::string GetAutoRollPhaseCapturePath(const std::string& ReportPath, std::int32_t Phase);
