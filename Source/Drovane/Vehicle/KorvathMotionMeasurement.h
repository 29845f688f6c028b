// The acceleration the vehicle's occupants feel, measured from the chassis body's velocity step by step, and the
// per-step recording of it (with the thrusters' forces) that self-test runs write as a CSV beside their report.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Shared/Records/KorvathRcsSettings.h"
#include "Drovane/Vehicle/KorvathMotionSnapshot.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Updated on the physics thread under the vehicle lock.
struct FKorvathMotionMeasurement
{
    double PreviousVelocity[3] = {}; // m/s, world chassis velocity of the last accepted step
    bool bHasPreviousVelocity = false;
    double PeakHoldTimers[3] = {}; // s since each axis' held peak was taken
    FKorvathMotionSnapshot Snapshot;

    static constexpr double FilterSeconds = 0.045;  // s, time constant of the low-pass filter
    static constexpr double PeakHoldSeconds = 1.25; // s a peak is held before any value replaces it
    static constexpr double LongestStep = 0.25;     // s; a longer step breaks the velocity history
};

// Takes one physics step of Dt seconds ending in Chassis. A zero or NaN Dt changes nothing; a negative or over-long
// Dt, or a velocity or rotation that is not finite, counts an invalid sample and breaks the velocity history. The
// first step after a break gives no acceleration. Body-axis values are the world values along the rotation's rows
// (forward, right, up).
void UpdateMotionMeasurement(FKorvathMotionMeasurement& Measurement, double Dt, const FKorvathChassisState& Chassis);

// One thruster bank: a front and a rear nozzle that push the same way.
struct FKorvathThrustBank
{
    double ForceN = 0.0;   // N, the finite positive nozzle forces of the two nozzles
    double RatedN = 0.0;   // N, twice the installed thrust of one nozzle
    double Fraction = 0.0; // [0, 1], ForceN over RatedN
};

// Banks 0 and 1 are the vertical nozzles (0, 2) and (1, 3), banks 2 and 3 the lateral ones (4, 6) and (5, 7); all
// zero when no thrusters are installed.
std::array<FKorvathThrustBank, 4> ComputeThrustBanks(const FKorvathRcsSettings& Settings,
                                                     const std::array<double, 8>& NozzleForcesN);

// One recorded physics step.
struct FKorvathMotionSample
{
    double SimulatedTime = 0.0; // s, the model's simulated time after the step
    double DeltaTime = 0.0;     // s
    FKorvathChassisState Chassis;
    FKorvathMotionSnapshot Motion; // after the step's update
    std::array<double, 8> NozzleForcesN = {};
    std::array<FKorvathThrustBank, 4> Banks = {};
};

inline constexpr std::size_t KorvathMaxMotionSamples = 30000;
inline constexpr std::size_t KorvathMotionCsvColumns = 50;

// The motion CSV: header and one row per sample, CR LF line ends, no byte-order mark.
std::string BuildMotionCsv(const std::vector<FKorvathMotionSample>& Samples);

// The largest raw world acceleration of the samples, in units of 9.81 m/s2.
double GetPeakRawMagnitudeG(const std::vector<FKorvathMotionSample>& Samples);

// Where the motion CSV of a report goes: the report's folder, its base name followed by "_Motion.csv".
std::string GetMotionCsvPath(const std::string& ReportPath);

// The motion section's verdict: the CSV was saved, more than 500 samples were recorded, none was invalid, and the
// player's HUD is the game's and drew its motion panel more than 30 times without an overlap.
struct FKorvathMotionVerdictInputs
{
    bool bCsvSaved = false;
    std::size_t SampleCount = 0;
    std::uint64_t InvalidSamples = 0;
    bool bGameHud = false;
    std::uint64_t HudFrames = 0;
    std::uint64_t HudOverlapFrames = 0;
};
bool IsMotionRunPassing(const FKorvathMotionVerdictInputs& Inputs);
// What failed, as a short English sentence with its figures; empty when the run passes.
std::string DescribeMotionRunFailure(const FKorvathMotionVerdictInputs& Inputs);
