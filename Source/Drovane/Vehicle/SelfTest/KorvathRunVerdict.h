// The end-of-run verdict of every self-test: the base checks, the checks of the vehicle's own named profiles and
// of the run switches, and the checks every run must meet. Plain records of the standard library, so the whole
// table can be tested without an engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What the report measured of the run, as the verdict needs it. Lengths in cm unless a name says m.
struct FKorvathRunMeasures
{
    std::string_view Profile; // the run's name, compared without regard to case
    std::uint64_t NumericalFaults = 0;
    double FinalSpeed = 0.0;  // m/s, signed
    double PeakSpeed = 0.0;   // m/s
    double SupportN = 0.0;    // N, the four tyre loads
    double WeightN = 1.0;     // N
    double Location[3] = {};  // cm, the chassis at the end
    double Start[2] = {};     // cm, the chassis where the run started
    double UpZ = 1.0;         // the chassis up axis' vertical component at the end
    double MinUpZ = 1.0;      // its lowest during the run
    double DrivenPathM = 0.0; // m
    // m from the course's centreline, at the end (3-D) and at the start (plan); empty when no segment was found.
    std::optional<double> RouteDistanceM;
    std::optional<double> StartRouteDistanceM;
    // The course section of the centreline point nearest the final location; empty when no segment was found.
    std::optional<std::int32_t> NearestSection;

    bool bLongPass = false;      // KorvathLongPass
    bool bPrecisionPass = false; // KorvathPrecisionPass
    std::int32_t PrecisionSamples = 0;
    bool bPrecisionSupportLost = false;
    bool bStickyOrbit = false; // KorvathStickyOrbit
    bool bOrbitHeld = false;
    double HeldOrbitYawDeg = 0.0; // degrees
    double OrbitHoldErrorDeg = 0.0;

    bool bEnvironment = false;    // the track's environment was found
    bool bCycleRequested = false; // KorvathCycleMinutes= above 0
    bool bDayNightCycle = false;
    bool bNight = false;
    double Hour = 0.0;           // h
    bool bPrecacheReady = false; // the environment's material precache
    double PrecacheRuns = 0.0;

    std::int32_t SteeringSamples = 0;
    bool bSteeringMismatch = false;
    double SteeringAngleRad = 0.0; // rad, the road wheels at the end

    std::int32_t RearLightSamples = 0;
    std::int32_t RearLightFailures = 0;
    std::int32_t RearStatesSeenMask = 0;
    std::int32_t FrontLightingSamples = 0;
    std::int32_t FrontLightingFailures = 0;
    std::int32_t MechanicalSamples = 0;
    std::int32_t MechanicalFailures = 0;
    std::int32_t VisualTopologyFailures = 0;
    bool bModelAuditValid = false;

    double SettledLinearSpeed = 0.0; // m/s, the largest over the run's last 3 s
    double PeakAngularSpeed = 0.0;   // rad/s
    std::int32_t BodyHitCount = 0;
    std::int32_t ObstacleHitCount = 0;
    double PeakBodyImpulseNs = 0.0; // N s
};

// One short sentence per failed check, with its figures; empty when every check that applies held. A value that is
// not a number fails every check it enters.
std::vector<std::string> JudgeKorvathRun(const FKorvathRunMeasures& Run);
