/*
 * Feeds hand-made measurements to the judge of the roll scenarios, which returns a list of failure
 * texts, empty for a pass. Most tests begin with inputs that pass, then spoil one figure and
 * expect a failure, so each rule is seen to matter by itself. The scenario's name inside the
 * inputs selects the rules, and the same figures can pass under one name and fail under another.
 * The last test covers the step before judging, where the samples of a flight are reduced to a
 * summary.
 */
#include "Drovane/Vehicle/KorvathAutoRollVerdict.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A manoeuvre that did everything a full roll must: the inputs every scenario's case starts from.
FKorvathAutoRollVerdictInputs MakeCompleteRoll(const char* Name)
{
    // The figures sit inside every limit the full roll is judged by. PhaseMask 2047 has its eleven
    // lowest bits set, the height loss is 3.0 - 2.0 = 1 m, and equal hit counts at the roll's
    // start and end mean that nothing was struck in between. The 10 degree tilt and slope let the
    // same inputs serve the sloped terrain names.
    FKorvathAutoRollVerdictInputs In;
    In.Name = Name;
    In.bTraceSaved = true;
    In.Roll.Phase = 12;
    In.Roll.RollComplete = true;
    In.Roll.PhaseMask = 2047;
    In.Roll.TouchdownSeconds = 9.0;
    In.Roll.TouchdownNormalSpeedMps = 1.2;
    In.Roll.LaunchHeightM = 3.0;
    In.Roll.MinHeightM = 2.0;
    In.Roll.StartTiltDegrees = 10.0;
    In.Roll.TouchdownSlopeDegrees = 10.0;
    In.Rcs.AirKg = 40.0;
    In.Rcs.ConsumedKg = 150.0;
    In.RequestCount = 1;
    In.RollStartHits = 2;
    In.RollEndHits = 2;
    In.CameraInvertedYawSamples = 40;
    In.CameraAllAttitudesYawErrorDegrees = 0.01;
    return In;
}

std::string Join(const std::vector<std::string>& Failures)
{
    // Joined into one line, so that a failed expectation shows every reason the judge gave.
    std::string Out;
    for (const std::string& Failure : Failures)
    {
        Out += Failure + "; ";
    }
    return Out;
}
} // namespace

TEST(KorvathAutoRollVerdict, CompleteRollFailsOnEachMissingFigure)
{
    struct FCase
    {
        // More than a label: the text "nothing spoiled" marks the one row that must pass, so
        // renaming it there means renaming it in the loop as well.
        const char* What;
        void (*Spoil)(FKorvathAutoRollVerdictInputs&);
    };
    // Each row after the first changes a single figure. Some sit just past their limit, such as
    // 1.51 m/s for the landing. The skipped phase clears the bit worth 16, which leaves 2031. A
    // minimum height of 1.4 m makes the loss 1.6 m. The unset end mark, -1, must fail too, since
    // no hits can be compared without it.
    const FCase Cases[] = {
        {"nothing spoiled", [](FKorvathAutoRollVerdictInputs&) {}},
        {"no trace", [](FKorvathAutoRollVerdictInputs& In) { In.bTraceSaved = false; }},
        {"a forbidden nozzle fired once", [](FKorvathAutoRollVerdictInputs& In) { In.ForbiddenForceN = 1e-6; }},
        {"air recharged", [](FKorvathAutoRollVerdictInputs& In) { In.Rcs.RechargedKg = 0.5; }},
        {"cancelled", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.Phase = 13; }},
        {"a phase skipped", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.PhaseMask = 2047 & ~16u; }},
        {"a wheel loaded in the turn", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.AirborneContactSteps = 1; }},
        {"a body hit in the turn", [](FKorvathAutoRollVerdictInputs& In) { In.RollEndHits = 3; }},
        {"the end mark unset", [](FKorvathAutoRollVerdictInputs& In) { In.RollEndHits = -1; }},
        {"a hard landing", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.TouchdownNormalSpeedMps = 1.51; }},
        {"landed rolled", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.TouchdownRollDegrees = -7.0; }},
        {"landed pitched", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.TouchdownPitchDegrees = 7.5; }},
        {"sank in the roll", [](FKorvathAutoRollVerdictInputs& In) { In.Roll.MinHeightM = 1.4; }},
        {"the tank ran dry", [](FKorvathAutoRollVerdictInputs& In) { In.Rcs.AirKg = 1.0; }},
        {"two requests", [](FKorvathAutoRollVerdictInputs& In) { In.RequestCount = 2; }},
        {"the camera never saw it inverted",
         [](FKorvathAutoRollVerdictInputs& In) { In.CameraInvertedYawSamples = 10; }},
        {"the camera's yaw drifted",
         [](FKorvathAutoRollVerdictInputs& In) { In.CameraAllAttitudesYawErrorDegrees = 0.05; }},
    };
    for (const FCase& Case : Cases)
    {
        // Built anew for every row, so a failure can come only from the spoiling of that row.
        FKorvathAutoRollVerdictInputs In = MakeCompleteRoll("RcsAutoRoll");
        Case.Spoil(In);
        const std::vector<std::string> Failures = JudgeAutoRollTest(In);
        const bool bShouldPass = std::string(Case.What) == "nothing spoiled";
        EXPECT_EQ(Failures.empty(), bShouldPass) << Case.What << ": " << Join(Failures);
    }
}

TEST(KorvathAutoRollVerdict, TerrainVariantsJudgeTheLossAgainstTheGround)
{
    // The airborne variant starts with no wheel loaded and already climbing. Its loss is measured
    // by clearance: 1.5 - 0.4 = 1.1 m passes, although the plain height difference is 3 m.
    FKorvathAutoRollVerdictInputs In = MakeCompleteRoll("RcsAutoRollTerrainAirborne");
    In.Roll.StartLoadedWheels = 0;
    In.Roll.StartVerticalSpeedMps = 0.8;
    In.Roll.MinHeightM = 0.0; // 3 m below the launch height, but over falling ground
    In.Roll.LaunchClearanceM = 1.5;
    In.Roll.MinClearanceM = 0.4;
    EXPECT_TRUE(JudgeAutoRollTest(In).empty()) << Join(JudgeAutoRollTest(In));
    In.Roll.MinClearanceM = -0.1;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty());
    // The good clearance is put back first, so the start speed is the only wrong figure in the
    // next check.
    In.Roll.MinClearanceM = 0.4;
    In.Roll.StartVerticalSpeedMps = 0.5;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "started at 0.5 m/s, not above it";
    // The expected value repeats the subtraction instead of stating 1.1, because EXPECT_EQ
    // compares doubles exactly.
    EXPECT_EQ(GetAutoRollHeightLoss("RcsAutoRollTerrainCoast", In.Roll), 1.5 - 0.4);
    EXPECT_EQ(GetAutoRollHeightLoss("RcsAutoRoll", In.Roll), 3.0);
    // With only the lowest bit set the roll itself has not begun, so the same heights that gave
    // 3.0 now give a loss of 0.
    In.Roll.PhaseMask = 1;
    EXPECT_EQ(GetAutoRollHeightLoss("RcsAutoRoll", In.Roll), 0.0) << "no loss before the roll began";
}

TEST(KorvathAutoRollVerdict, SlopeAndBumpNamesNeedATiltedStart)
{
    struct FCase
    {
        const char* Name;
        double StartTilt;
        double LandingSlope;
        bool bPasses;
    };
    // Slopes need more than 8 degrees at the start, as exactly 8.0 fails, and 7.9 at the landing
    // is too little as well. Uneven ground needs only about one degree at the start and may be
    // landed on level. The plain roll asks for neither.
    const FCase Cases[] = {
        {"RcsAutoRollTerrainUphill", 9.0, 9.0, true},  {"RcsAutoRollTerrainDownhill", 9.0, 7.9, false},
        {"RcsAutoRollTerrainCamber", 8.0, 9.0, false}, {"RcsAutoRollTerrainUneven", 1.1, 0.0, true},
        {"RcsAutoRollTerrainUneven", 0.9, 0.0, false}, {"RcsAutoRoll", 0.0, 0.0, true},
    };
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollVerdictInputs In = MakeCompleteRoll(Case.Name);
        In.Roll.StartTiltDegrees = Case.StartTilt;
        In.Roll.TouchdownSlopeDegrees = Case.LandingSlope;
        EXPECT_EQ(JudgeAutoRollTest(In).empty(), Case.bPasses) << Case.Name << " " << Case.StartTilt;
    }
}

TEST(KorvathAutoRollVerdict, RefusalsPassOnlyWhenNothingFlew)
{
    // Starts from empty inputs and not from the complete roll: a refused request should leave a
    // rejection code, one request and no trace of flight.
    FKorvathAutoRollVerdictInputs In;
    In.Name = "RcsAutoRollLowCapacity";
    In.bTraceSaved = true;
    In.Roll.Rejection = 6;
    In.RequestCount = 1;
    EXPECT_TRUE(JudgeAutoRollTest(In).empty()) << Join(JudgeAutoRollTest(In));
    In.Rcs.ConsumedKg = 0.01;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "air spent on a refusal";
    // Air use goes back to zero so that the next failure is due to the missing rejection code.
    In.Rcs.ConsumedKg = 0.0;
    In.Roll.Rejection = 0;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "no refusal";
    In.Roll.Rejection = 5;
    In.Roll.PhaseMask = 1;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "a phase ran";
}

TEST(KorvathAutoRollVerdict, CancellationMustComeInsideTheAirWindow)
{
    struct FCase
    {
        double ConsumedKg;
        std::int32_t Requests;
        bool bPasses;
    };
    // Phase 1 burns about 80 kg/s: only a cancellation within a quarter second of the start stays under 20 kg.
    const FCase Cases[] = {{12.0, 2, true}, {0.0, 2, false}, {20.0, 2, false}, {12.0, 1, false}};
    for (const FCase& Case : Cases)
    {
        FKorvathAutoRollVerdictInputs In;
        In.Name = "RcsAutoRollCoastCancel";
        In.bTraceSaved = true;
        In.Roll.Phase = 13;
        In.Rcs.ConsumedKg = Case.ConsumedKg;
        In.RequestCount = Case.Requests;
        EXPECT_EQ(JudgeAutoRollTest(In).empty(), Case.bPasses) << Case.ConsumedKg << " kg, " << Case.Requests;
    }
}

TEST(KorvathAutoRollVerdict, FlightByHandLandsBelowOneAndAHalfMetresPerSecond)
{
    // No roll figures are filled in, as this scenario is judged by its flight summary: a rise of
    // 0.5 m, time in the air, a soft landing and flight switched off at the end.
    FKorvathAutoRollVerdictInputs In;
    In.Name = "RcsAutoRollCoastManual";
    In.bTraceSaved = true;
    In.Rcs.ConsumedKg = 30.0;
    In.Flight.InitialHeightM = 1.0;
    In.Flight.PeakHeightM = 1.5;
    In.Flight.AirborneSamples = 200;
    In.Flight.bLanded = true;
    In.Flight.LandingVerticalSpeedMps = 1.4;
    EXPECT_TRUE(JudgeAutoRollTest(In).empty()) << Join(JudgeAutoRollTest(In));
    In.Flight.LandingVerticalSpeedMps = 2.0;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "a 2 m/s landing is too hard for this scenario";
    // The soft landing is restored, leaving the armed flag as the only fault.
    In.Flight.LandingVerticalSpeedMps = 1.4;
    In.Flight.bArmedAtEnd = true;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "left armed";
}

TEST(KorvathAutoRollVerdict, PauseScenarioNeedsItsPauseRecord)
{
    // The roll itself is complete, so the first failure comes from the absent pause record alone.
    // A pause that was never recorded must not count as one that went well.
    FKorvathAutoRollVerdictInputs In = MakeCompleteRoll("RcsAutoRollPause");
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "no pause record at hand";
    In.Pause = FKorvathAutoRollPauseChecks{true, 30, 0.001, 0.0, 0.0};
    EXPECT_TRUE(JudgeAutoRollTest(In).empty()) << Join(JudgeAutoRollTest(In));
    // Air must not change during a pause, so even a millionth of a kilogram fails.
    In.Pause->AirErrorKg = 1e-6;
    EXPECT_FALSE(JudgeAutoRollTest(In).empty()) << "air spent while paused";
}

TEST(KorvathAutoRollVerdict, FlightSummaryStartsMeasuringAtFiveAndAHalfSeconds)
{
    // The samples go in by time. The baseline is 1.0 m, as at 5.4 s. Airborne are those at 6.0 and
    // 6.25 s: the one at 5.6 s is only 4 cm up, and the one at 6.2 s has two wheels loaded.
    std::vector<FKorvathAutoRollSample> Samples;
    const auto Add = [&Samples](double T, double Z, double Vz, std::int32_t Loaded, bool bArmed)
    {
        FKorvathAutoRollSample S;
        S.SimulatedSeconds = T;
        S.Chassis.Position.Z = Z;
        S.Chassis.LinearVelocity.Z = Vz;
        S.LoadedWheels = Loaded;
        S.Rcs.bArmed = bArmed;
        Samples.push_back(S);
    };
    Add(1.0, 5.0, 0.0, 4, false); // a drop before the window does not count
    Add(5.4, 1.0, 0.0, 4, false);
    Add(5.6, 1.04, 0.5, 0, true); // not yet 5 cm up
    Add(6.0, 1.6, 0.5, 0, true);
    Add(6.2, 1.3, -1.0, 2, true); // touches before 6.3 s: no landing yet
    Add(6.25, 1.2, -1.1, 0, true);
    Add(6.5, 1.0, -1.25, 3, true);
    Add(7.0, 1.0, -3.0, 4, false);
    const FKorvathAutoRollFlightSummary F = SummariseAutoRollFlight(Samples);
    // The 5 m height at 1.0 s would show up as the peak if samples before the window counted.
    EXPECT_EQ(F.InitialHeightM, 1.0);
    EXPECT_EQ(F.PeakHeightM, 1.6);
    EXPECT_EQ(F.AirborneSamples, 2);
    EXPECT_TRUE(F.bLanded);
    // Taken from the first touch after 6.3 s, at 6.5 s, and given as a positive speed. The faster
    // -3.0 at 7.0 s must not replace it.
    EXPECT_EQ(F.LandingVerticalSpeedMps, 1.25);
    EXPECT_FALSE(F.bArmedAtEnd);
}
