// What the vehicle's self-test families keep while a run goes on: counters, peaks and flags of the brake,
// suspension and physics families, each read by its report section at the end. Game thread unless a field says
// otherwise; every record starts at zero with the vehicle.
#pragma once

#include "Drovane/Input/KorvathForceFeedback.h"

#include <cstdint>

struct FKorvathRunPathRecord
{
    double DrivenPathM = 0.0;       // m, |speed| summed over the simulated time between frames
    double LastSimulatedTime = 0.0; // s, of the snapshot the last frame saw
};

struct FKorvathBrakeTestRecord
{
    std::int32_t Actions = 0; // cold/hot stops: 1 after the launch; mode changes: the changes applied
    std::int32_t HillHoldSamples = 0;
    std::int32_t HillDescentSamples = 0;
    std::int32_t DescentSpeedSamples = 0;
    double DescentSpeedSum = 0.0; // m/s summed over DescentSpeedSamples
    std::int32_t AbsActiveSamples = 0;
    std::int32_t FeedbackCutSamples = 0;
    std::int32_t FeedbackCutFailures = 0;
    std::int32_t DisconnectSamples = 0;
    std::int32_t DisconnectFailures = 0;
    bool bConfigurationRoundtrip = false;
    bool bDrivingRoundtrip = false;
    bool bHoldReferenceTaken = false;
    double HoldReferenceX = 0.0;         // cm
    double HillHoldMaximumDrift = 0.0;   // m
    double RollbackAfterExpiry = 0.0;    // m
    double MaximumSimulatedTorque = 0.0; // |command|, [0, 1]
    double MaximumSimulatedRumble = 0.0; // high-frequency motor, [0, 1]
    // The simulated wheel's force feedback, kept apart from the real output so that no device is ever driven.
    double SimulatedFeedbackCommand = 0.0;
    FKorvathForceFeedbackOutput SimulatedFeedback;
};

struct FKorvathSuspensionTestRecord
{
    std::int32_t Actions = 0; // 1 after the bars were disconnected or after the launch
    std::int32_t SettledSupportSamples = 0;
    double SettledSupportSum = 0.0;       // N
    double PeakAxleConstraintError = 0.0; // m
    double PeakAxleSpanError = 0.0;       // m
    bool bConfigurationRoundtrip = false;
    bool bLegacyConfiguration = false;
};

struct FKorvathPhysicsTestRecord
{
    std::int32_t Actions = 0; // applications made by the set-up and the mode steps, plus the final refusal step
    std::int32_t Rejections = 0;
    std::int32_t SceneContactSamples = 0;
    std::int32_t ShoulderContactSamples = 0;
    bool bTyresPrepared = false;
    // N s: the load the wheels put on simulated bodies, summed over the simulated time between frames.
    double DynamicSupportReaction = 0.0;
};
