// The thruster kit's resources and its live outputs of the last physics step; a plain value copied whole.
#pragma once

#include <array>

struct FKorvathRcsState
{
    double AirKg = 100.0;             // kg of usable air in the tank
    double EnergyKwh = 30.0;          // kWh of compressor energy left
    double PressureBar = 300.0;       // bar
    double ConsumedKg = 0.0;          // kg expelled since the last reset
    double RechargedKg = 0.0;         // kg added since the last reset
    double EnergyUsedKwh = 0.0;       // kWh spent by the compressor since the last reset
    double ImpulseNs = 0.0;           // N s of thrust impulse since the last reset
    double SimulatedSeconds = 0.0;    // s, sum of the thruster sub-steps since the last reset
    double FlowKgS = 0.0;             // kg/s of air in the last physics step
    double HoverCollective = 0.0;     // collective that would balance the weight; above 1 when hovering is impossible
    double CompressorKw = 0.0;        // kW of compressor electric power in the last sub-step
    double PitchReferenceRadSS = 0.0; // rad/s2
    double PitchRequestedRadSS = 0.0; // rad/s2
    double PitchAllocatedRadSS = 0.0; // rad/s2
    double PitchInertiaRatio = 1.0;   // pitch over roll moment of inertia
    double RollAllocationErrorRadSS = 0.0; // rad/s2
    bool bPitchLimited = false;
    bool bArmed = false;    // installed and flying in the last sub-step
    bool bCharging = false; // air was added in the last sub-step
    bool bReserve = false;  // at or below the landing reserve
    bool bSaturated = false;
    std::array<double, 8> NozzleTargets = {}; // 0..1, valve targets
    std::array<double, 8> NozzleValves = {};  // 0..1, valve openings
    std::array<double, 8> NozzleForcesN = {}; // N per nozzle, averaged over the last physics step
    std::array<double, 3> ForceN = {};        // N, total force in world axes, averaged over the last physics step
    std::array<double, 3> TorqueNm = {};      // N m about the centre of mass in world axes, same average

    bool operator==(const FKorvathRcsState& Other) const = default;
};
