// The automatic airborne roll: the manoeuvre record, its planner (Start) and its phase controller (Step). Both run
// on the physics thread inside the vehicle's step, under the vehicle lock; the record is written nowhere else.
#pragma once

#include "Drovane/Dynamics/Vehicle/KorvathChassisState.h"
#include "Drovane/Rcs/KorvathAutoRollPhase.h"
#include "Drovane/Rcs/KorvathRcsFlightCommand.h"

#include <array>
#include <cstdint>

struct FKorvathGroundProbe;
struct FKorvathRcsState;
struct FKorvathRcsSystem;
struct FKorvathVehicleConfiguration;

// A plain record. Phase 1..11 means a manoeuvre runs; 0 it never ran, 12 and 13 it ended. The first seven fields
// are the profile's parameters, which a start keeps.
struct FKorvathAutoRollState
{
    double LaunchFactor = 4.4;             // m/s: launch speed scale of the planner
    double ClimbHeightM = 0.65;            // m: height to gain above the reference height before the roll
    double AccelerateUntilDegrees = 100.0; // end of phase 4
    double RollStartDegrees = 22.0;        // end of phase 2
    double InvertedStartDegrees = 163.0;   // end of phase 5
    double InvertedEndDegrees = 197.0;     // end of phase 6
    double TargetTravelDegrees = 360.5;    // roll travel aimed at by braking and landing

    std::int32_t Phase = 0;        // EKorvathAutoRollPhase
    std::int32_t Rejection = 0;    // EKorvathAutoRollRejection
    std::uint32_t PhaseMask = 0;   // bit n-1 set when phase n (1..11) was entered; 2047 for a complete manoeuvre
    double StartHeightM = 0.0;     // m, chassis z at the start
    double RollAngleDegrees = 0.0; // last roll angle atan2(body y axis z, body z axis z)
    double TravelDegrees = 0.0;    // signed sum of the roll angle steps since phase 2 began
    double MaxTravelDegrees = 0.0;
    double RollStartSeconds = -1.0;          // s, simulated time phase 2 began
    double StartSeconds = -1.0;              // s, simulated time of the start
    double EndSeconds = -1.0;                // s, simulated time phase 12 or 13 was set
    double StartAirKg = 0.0;                 // kg
    double LaunchAirKg = 0.0;                // kg, air when phase 2 began
    double LaunchHeightM = 0.0;              // m, chassis z when phase 2 began
    double MinHeightM = 1e9;                 // m, lowest chassis z after phase 1 until the roll is complete
    double MaxHeightM = -1e9;                // m, highest chassis z in the same span
    double TouchdownVerticalSpeedMps = -1.0; // m/s, |vertical speed| at the first contact after being airborne
    double TouchdownSeconds = -1.0;          // s, time of that contact
    double TouchdownRollDegrees = 0.0;       // body roll relative to the ground normal at that contact
    double TouchdownPitchDegrees = 0.0;      // body pitch relative to the ground normal at that contact
    double SettleSeconds = 0.0;              // s settled on the wheels in phase 11
    double MaxRollRate = 0.0;                // rad/s, largest |roll rate|
    double RequiredAirKg = 0.0;              // kg, the planner's estimate
    double BrakeStartTravelDegrees = -1.0;   // travel when phase 8 began
    double LaunchSpeedTargetMps = 0.0;       // m/s, the planner's vertical launch speed
    double LaunchClearanceM = 0.0;           // m, clearance when phase 2 began
    double MinClearanceM = 1e9;              // m, smallest clearance after phase 1 until the roll is complete
    double RideHeightM = 0.8;                // m, the planner's rest height of the centre of mass
    double TouchdownNormalSpeedMps = -1.0;   // m/s along the ground normal, relative to the ground, at the contact
    double TouchdownSlopeDegrees = 0.0;      // slope of the ground at that contact
    double StartTiltDegrees = 0.0;           // tilt of the body at the start
    double StartVerticalSpeedMps = 0.0;      // m/s
    std::int32_t StartLoadedWheels = 0;
    std::int32_t AirborneContactSteps = 0;  // steps with a loaded wheel after phase 1 until the roll is complete
    bool RollComplete = false;              // travel reached 360 degrees with no wheel loaded
    bool Airborne = false;                  // no wheel was loaded at some step after phase 1
    std::array<double, 12> PhaseTimes = {}; // s, time each phase 1..11 began; entry 0 is never set

    bool IsRunning() const { return Phase >= 1 && Phase <= 11; }
    // Ends a running manoeuvre by the pilot's hand (phase 13); the rejection code stays as it was.
    void Cancel(double SimulatedTime);

    // Plans a manoeuvre from the present state. True when it starts in phase 1; otherwise the phase stays, and
    // the record holds the rejection code (1, 5 or 6) with both estimates. LoadedWheels: wheels carrying more than
    // 100 N. The configuration must carry the kit's masses.
    bool Start(bool bFlying, const FKorvathVehicleConfiguration& Configuration, const FKorvathRcsSystem& Rcs,
               const FKorvathRcsState& Working, const FKorvathChassisState& Chassis, std::int32_t LoadedWheels,
               double SimulatedTime, const FKorvathGroundProbe& Probe);

    // One physics step of the manoeuvre: the direct-nozzle command that replaces the pilot's. Outside phases 1..11
    // it is flying with every nozzle closed.
    FKorvathRcsFlightCommand Step(const FKorvathVehicleConfiguration& Configuration, const FKorvathRcsSystem& Rcs,
                                  const FKorvathRcsState& Working, const FKorvathChassisState& Chassis,
                                  std::int32_t LoadedWheels, double SimulatedTime, double Dt,
                                  const FKorvathGroundProbe& Probe);
};

// Bits of the phase masks: which nozzle pairs a phase may command.
inline constexpr std::uint32_t AutoRollLeftVerticals = 1;  // nozzles 0 and 2
inline constexpr std::uint32_t AutoRollRightVerticals = 2; // nozzles 1 and 3
inline constexpr std::uint32_t AutoRollLeftLaterals = 4;   // nozzles 4 and 6
inline constexpr std::uint32_t AutoRollRightLaterals = 8;  // nozzles 5 and 7

// The nozzle pairs phase 0..13 may command; any other phase none.
std::uint32_t GetAutoRollNozzleMask(std::int32_t Phase);
// Whether nozzle 0..7 belongs to a pair of Mask.
bool IsAutoRollNozzleInMask(std::int32_t Nozzle, std::uint32_t Mask);
