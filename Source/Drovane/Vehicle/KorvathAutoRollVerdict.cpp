/*
 * Reduces a finished run to a list of failed checks. SummariseAutoRollFlight condenses the samples
 * into the few figures the flight by hand is judged on; the other outcomes are judged from the
 * manoeuvre's own state. JudgeAutoRollTest applies the common checks, then exactly one outcome
 * branch chosen by name, then the checks that a word in the name adds. Nothing here changes the
 * run, so the inputs must be gathered once it is over.
 */
#include "Drovane/Vehicle/KorvathAutoRollVerdict.h"

#include "Drovane/Vehicle/KorvathAutoRollTestScenario.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"

#include <algorithm>
#include <cmath>

using KorvathSelfTestNames::HasWord;
using KorvathSelfTestNames::IsFamily;
using KorvathSelfTestNames::IsScenario;

namespace
{
// Bit 1 of the phase mask: the roll itself (phase 2) began.
constexpr std::uint32_t RollPhaseBit = 2;
// 2047 is 2^11 - 1: bits 0 to 10, one for each of the phases 1 to 11.
constexpr std::uint32_t AllPhases = 2047;

// Records a failure and carries on, so that one run reports all its broken conditions together. A
// comparison with NaN is false and therefore counts as failed.
void Check(std::vector<std::string>& Failures, bool bHolds, const char* Sentence)
{
    if (!bHolds)
    {
        Failures.emplace_back(Sentence);
    }
}
} // namespace

// Makes one pass over the samples, which must be in time order. An empty list gives the default
// summary: no airborne steps and no landing.
FKorvathAutoRollFlightSummary SummariseAutoRollFlight(const std::vector<FKorvathAutoRollSample>& Samples)
{
    FKorvathAutoRollFlightSummary Out;
    if (Samples.empty())
    {
        return Out;
    }
    Out.InitialHeightM = Samples.front().Chassis.Position.Z;
    Out.PeakHeightM = Out.InitialHeightM;
    bool bWasAirborne = false;
    for (const FKorvathAutoRollSample& S : Samples)
    {
        const double Z = S.Chassis.Position.Z;
        // Until 5.5 s the baseline follows the chassis, so the height that counts is that of the
        // last sample before the window. If the first sample is already later, its height stays
        // the baseline.
        if (S.SimulatedSeconds < 5.5)
        {
            Out.InitialHeightM = Z;
            Out.PeakHeightM = Z;
            continue;
        }
        Out.PeakHeightM = std::max(Out.PeakHeightM, Z);
        // Unloaded wheels alone are not enough: the chassis must also be more than 5 cm above the
        // baseline. From 0.60 m, a sample at 0.64 m does not count and one at 0.66 m does.
        if (S.LoadedWheels == 0 && Z > Out.InitialHeightM + 0.05)
        {
            ++Out.AirborneSamples;
            bWasAirborne = true;
        }
        else if (bWasAirborne && !Out.bLanded && S.LoadedWheels > 0 && S.SimulatedSeconds > 6.3)
        {
            Out.bLanded = true;
            Out.LandingVerticalSpeedMps = std::abs(S.Chassis.LinearVelocity.Z);
        }
    }
    Out.bArmedAtEnd = Samples.back().Rcs.bArmed;
    return Out;
}

// On terrain the ground may rise or fall under the vehicle, so the loss is measured in clearance
// there and in plain height elsewhere. Launching at 3.0 m with a minimum of 2.2 m gives 0.8 m; a
// minimum above the launch value gives 0.
double GetAutoRollHeightLoss(std::string_view Name, const FKorvathAutoRollState& Roll)
{
    if ((Roll.PhaseMask & RollPhaseBit) == 0)
    {
        return 0.0;
    }
    return IsFamily(Name, "RcsAutoRollTerrain") ? std::max(Roll.LaunchClearanceM - Roll.MinClearanceM, 0.0)
                                                : std::max(Roll.LaunchHeightM - Roll.MinHeightM, 0.0);
}

std::vector<std::string> JudgeAutoRollTest(const FKorvathAutoRollVerdictInputs& In)
{
    std::vector<std::string> Failures;
    const FKorvathAutoRollState& Roll = In.Roll;
    Check(Failures, In.bTraceSaved, "the physics trace could not be written");
    // Compared with exactly zero, so the smallest stray thrust fails the test.
    Check(Failures, In.ForbiddenForceN == 0.0, "a nozzle its phase does not command gave thrust");
    Check(Failures, In.Rcs.RechargedKg == 0.0, "air was recharged during the test");

    // The branches exclude each other, and a name that none of the first three recognises is held
    // to the full manoeuvre.
    if (IsAutoRollRefusalTest(In.Name))
    {
        Check(Failures, Roll.Rejection != 0, "the request was not refused");
        Check(Failures, Roll.PhaseMask == 0, "a phase of the manoeuvre ran");
        Check(Failures, In.Rcs.ConsumedKg == 0.0, "air was consumed");
        Check(Failures, In.RequestCount == 1, "not exactly one request was made");
    }
    else if (IsAutoRollCancelTest(In.Name))
    {
        Check(Failures, Roll.Phase == static_cast<std::int32_t>(EKorvathAutoRollPhase::Cancelled),
              "the manoeuvre did not end cancelled");
        Check(Failures, In.RequestCount == 2, "not exactly two requests were made");
        // Both bounds are strict: a cancellation before any air was used fails as well.
        Check(Failures, In.Rcs.ConsumedKg > 0.0 && In.Rcs.ConsumedKg < 20.0,
              "the air consumed before the cancellation is not between 0 and 20 kg");
    }
    else if (IsScenario(In.Name, "RcsAutoRollCoastManual"))
    {
        const FKorvathAutoRollFlightSummary& F = In.Flight;
        Check(Failures, F.PeakHeightM - F.InitialHeightM > 0.2, "the flight by hand rose less than 0.2 m");
        Check(Failures, F.AirborneSamples > 30, "the flight by hand was airborne for 30 steps or fewer");
        Check(Failures, F.bLanded, "the flight by hand did not land");
        Check(Failures, F.LandingVerticalSpeedMps < 1.5, "the flight by hand landed at 1.5 m/s or faster");
        Check(Failures, In.Rcs.ConsumedKg > 10.0, "the flight by hand consumed 10 kg of air or less");
        Check(Failures, !F.bArmedAtEnd, "the kit was still armed at the end");
    }
    else
    {
        Check(Failures, Roll.Phase == static_cast<std::int32_t>(EKorvathAutoRollPhase::Landed),
              "the manoeuvre did not end landed");
        Check(Failures, Roll.RollComplete, "the roll was not completed in the air");
        // Equality demands the complete set of phases; a single skipped phase clears its bit and
        // fails here.
        Check(Failures, Roll.PhaseMask == AllPhases, "not every phase from 1 to 11 ran");
        Check(Failures, Roll.AirborneContactSteps == 0, "a wheel carried load during the roll");
        // Both counts must have been set. Without the checks against 0, a roll that never began
        // would compare -1 with -1 and pass.
        Check(Failures, In.RollStartHits >= 0 && In.RollEndHits >= 0 && In.RollStartHits == In.RollEndHits,
              "the body hit something during the roll");
        Check(Failures, Roll.TouchdownSeconds > 0.0, "no touchdown was recorded");
        Check(Failures, Roll.TouchdownNormalSpeedMps <= 1.5, "the landing was faster than 1.5 m/s along the normal");
        Check(Failures, std::abs(Roll.TouchdownRollDegrees) < 7.0 && std::abs(Roll.TouchdownPitchDegrees) < 7.0,
              "the body landed tilted by 7 degrees or more");
        Check(Failures, GetAutoRollHeightLoss(In.Name, Roll) <= 1.5, "the roll lost more than 1.5 m of height");
        Check(Failures, In.Rcs.AirKg > 1.0, "1 kg of air or less was left");
        Check(Failures, In.RequestCount == 1, "not exactly one request was made");
        Check(Failures, In.CameraInvertedYawSamples > 10, "the camera saw 10 inverted samples or fewer");
        Check(Failures, In.CameraAllAttitudesYawErrorDegrees < 0.05,
              "the camera's yaw drifted by 0.05 degrees or more");
        if (IsScenario(In.Name, "RcsAutoRollPause"))
        {
            // An empty Pause counts as a failure. More than 5 paused frames are needed, since
            // errors near zero over a pause that hardly happened would prove nothing.
            const bool bPauseHeld = In.Pause && In.Pause->bSequenceComplete && In.Pause->Samples > 5 &&
                                    In.Pause->PositionErrorM < 0.01 && In.Pause->TimeErrorS < 1e-6 &&
                                    In.Pause->AirErrorKg < 1e-8;
            Check(Failures, bPauseHeld, "the pause in the air did not hold everything still");
        }
    }

    // These checks stand outside the branches, so they add to whatever outcome the name was judged
    // by.
    if (HasWord(In.Name, "Uphill") || HasWord(In.Name, "Downhill") || HasWord(In.Name, "Camber"))
    {
        Check(Failures, Roll.StartTiltDegrees > 8.0 && Roll.TouchdownSlopeDegrees > 8.0,
              "the start or the landing was not on the slope");
    }
    if (HasWord(In.Name, "Uneven"))
    {
        Check(Failures, Roll.StartTiltDegrees > 1.0, "the start was not tilted by the bump");
    }
    if (IsScenario(In.Name, "RcsAutoRollTerrainAirborne"))
    {
        Check(Failures, Roll.StartLoadedWheels == 0 && Roll.StartVerticalSpeedMps > 0.5,
              "the manoeuvre did not start while rising in the air");
    }
    return Failures;
}
