// What the RCS self-tests measure while a run goes on: flight heights and attitudes, lateral motion, recharge,
// the mixing checks, the pause and the save and reload checks, each read by the "rcsValidation" report at the end.
// The physics step writes the flight, recharge and mixing fields under the vehicle lock; the game thread owns the
// stage, pause and file fields.
#pragma once

#include "Drovane/Rcs/KorvathRcsFlightState.h"

#include <cstdint>

struct FKorvathRcsTestRecord
{
    double InitialHeight = 0.0;            // m, chassis z; follows the chassis until 5.5 s
    double PeakHeight = 0.0;               // m, chassis z; only rises after 5.5 s
    double PeakRollDegrees = 0.0;          // largest |roll| after 5.5 s
    double PeakPitchDegrees = 0.0;         // largest |pitch| after 5.5 s
    double LateralDisplacementM = 0.0;     // m, largest |y - start y| after 5.5 s
    double InitialAirKg = 0.0;             // kg right after the set-up
    double InitialEnergyKwh = 0.0;         // kWh right after the set-up
    double AirborneSeconds = 0.0;          // s with no loaded wheel, above the initial height + 0.05 m
    double RechargeStartSeconds = -1.0;    // s of model time charging was first seen; -1 never
    double RechargeCompleteSeconds = -1.0; // s when the tank was first full after that; -1 never
    double ForbiddenRechargeKg = 0.0;      // kg fast recharge would have added while charging was not allowed
    double OpposingBankPeakForceN = 0.0;   // N, a nozzle of the bank a full-stick mix should close
    double OpposingBankPeakValve = 0.0;    // [0, 1], its largest valve or target
    double ActiveBankTargetError = 0.0;    // largest |target - 1| of the bank a full-stick mix should open fully
    double PeakAngularRateDegreesS = 0.0;  // degrees/s
    double LateralImpulseNs = 0.0;         // N s of RCS force along the body's y axis after 5.5 s
    double LandingVerticalSpeedMps = 0.0;  // m/s, |vertical speed| at the first landing
    std::int32_t MixSamples = 0;           // steps with a full-stick mix command
    std::int32_t AirborneSamples = 0;
    bool bWasAirborne = false;
    bool bLanded = false;
    FKorvathRcsFlightState PilotLatch; // the pilot's own flight latch, given to the flight controls; physics
    // The automatic-roll timeline (physics): when the pilot last asked to arm (-1 never), and the one start request
    // and one cancel it raises. The coasting approach's release time is the automatic-roll record's.
    double AutoRollArmSeconds = -1.0;  // s of model time
    bool bAutoRollStartRaised = false;
    bool bAutoRollCancelRaised = false;

    // Game thread.
    std::int32_t Stage = 0;           // the yaw and pause sequences: 0, 1, 2, 3
    std::int32_t PauseSamples = 0;    // frames counted while paused
    double PausePosition[3] = {};     // cm, where the chassis stood when the pause was measured from
    double PauseTimeSeconds = 0.0;    // s of model time then
    double PauseAirKg = 0.0;          // kg then
    double PausePositionErrorM = 0.0; // m, largest movement while paused
    double PauseTimeErrorS = 0.0;     // s, largest model-time change while paused
    double PauseGasErrorKg = 0.0;     // kg, largest air change while paused
    double PauseWallClockStart = 0.0; // s of platform time when the pause began
    bool bConfigurationSaved = false;
    bool bConfigurationReloaded = false;
};
