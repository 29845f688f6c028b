// The 360-degree roll self-test's own pilot and record: a phase pilot that lifts the vehicle, rolls it once about
// its long axis, brakes the roll and lands it, and one sample per physics step for the report and its trace.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"
#include "Drovane/Rcs/KorvathRcsFlightControls.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Shared/Records/KorvathRcsState.h"
#include "Drovane/Shared/Records/KorvathVehicleConfiguration.h"

#include <cstdint>
#include <string>
#include <vector>

struct FKorvathRcsRoll360Sample
{
    double Time = 0.0;           // s of model time
    double ContinuousRoll = 0.0; // degrees, grows positive in the test's direction
    double SpinIntegral = 0.0;   // degrees, the body's spin about its forward axis integrated
    std::int32_t Phase = 0;
    std::int32_t Supports = 0; // wheels in contact carrying more than 100 N
    FKorvathChassisState Chassis;
    FKorvathRcsFlightCommand Command; // the published command of the step
    FKorvathRcsState Rcs;
};

// Phases: 0 waiting, 1 lift, 2 roll, 3 coast, 4 brake the roll, 5 landing, 6 landed and disarmed. Physics thread,
// under the vehicle lock, apart from the capture fields, which the game thread owns.
struct FKorvathRcsRoll360State
{
    std::int32_t Phase = 0;
    std::int32_t Direction = 1; // +1 or -1: which way the body rolls
    std::int32_t SupportsAtLastSample = 0;
    std::int32_t QuarterMask = 0;          // bit i: the roll passed 90 (i + 1) degrees
    std::int32_t SupportedTurnSamples = 0; // samples during the turn with a wheel on the ground
    bool bCombined = false;                // pitch is mixed into the roll
    bool bRolling = false;
    bool bCompletedInAir = false;
    bool bDisarmRequested = false;   // the landed pilot has asked for the flight toggle: never again
    double LaunchSeconds = 0.65;     // s of lift before the roll starts
    double StartHeight = 1.0;        // m, chassis z before the lift
    double LastRollAngle = 0.0;      // degrees
    double ContinuousRoll = 0.0;     // degrees
    double SpinIntegral = 0.0;       // degrees
    double PeakContinuousRoll = 0.0; // degrees
    double StartSeconds = -1.0;      // s, when the roll began
    double CompleteSeconds = -1.0;   // s, when it passed 360 degrees in the air
    double AirAtStartKg = 0.0;
    double AirAtCompleteKg = 0.0;
    double MinimumTurnHeightM = 1e9; // m above the start height
    double MaximumTurnPitchDegrees = 0.0;
    double AirborneStartSeconds = -1.0; // s
    double LandingSeconds = -1.0;       // s
    double LandingSpeedMps = 0.0;       // m/s, vertical
    double AirAtLandingKg = 0.0;
    std::vector<FKorvathRcsRoll360Sample> Samples;

    // Game thread: the quarter captures and the body contacts counted around the turn.
    std::int32_t CaptureMask = 0;       // bit i: the capture at 90 (i + 1) degrees was requested
    std::int32_t StartContactMark = -1; // body hits when the roll began; -1 not yet
    std::int32_t EndContactMark = -1;   // body hits when it passed 360 degrees; -1 not yet
    std::vector<double> CaptureRollDegrees;
    std::vector<std::string> CapturePaths;

    // The pilot's input at model time T (s). The flight toggle arms at 5.5 s, and once landed (phase 6) it disarms
    // the kit once and never arms it again.
    FKorvathRcsFlightInput GetInput(const FKorvathChassisState& Chassis,
                                    const FKorvathVehicleConfiguration& Configuration,
                                    const FKorvathRcsSettings& Settings, const FKorvathRcsState& Rcs, double T);
    // Advances the roll measures with this step and appends its sample; Supports counts the wheels in contact that
    // carry more than 100 N.
    void RecordSample(const FKorvathChassisState& Chassis, const FKorvathRcsFlightCommand& Command,
                      const FKorvathRcsState& Rcs, double T, double Dt, std::int32_t Supports);
};

// The physics trace of Samples as CSV text: a header and one row per sample, every line ending in CR LF.
std::string BuildKorvathRcsRoll360Trace(const std::vector<FKorvathRcsRoll360Sample>& Samples);
