// The 360-degree roll sub-family of the RCS self-tests: its set-up, the captures at each quarter turn, the physics
// trace and the "rcsRoll360" report with its verdict.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/SelfTest/KorvathReportFile.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Core/Paths.h"
#include "Engine/Render/ScreenshotRequest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using KorvathSelfTestNames::HasWord;

namespace
{
// Samples the roll keeps room for before the run starts: a minute of physics steps, so that the step does not grow
// the array early in a run.
constexpr std::size_t ReservedSamples = 6000;

// A side file of the run's report: in its folder, named by its file name without the extension and Suffix.
std::string ReportSideFile(const std::string& ReportPath, const std::string& Suffix)
{
    // For a report "Validation/Run.json" and the suffix "_090.png" this gives
    // "Validation/Run_090.png", so the captures and the trace of one run stay together and do not
    // overwrite those of a report with another name.
    return FPaths::Combine(FPaths::GetPath(ReportPath), FPaths::GetBaseFilename(ReportPath) + Suffix);
}
} // namespace

// Fills the plan of the run from the words in the test's name. SetUpRcsTest calls it before it
// applies the settings, and it takes VehicleLock itself for its whole length.
void AKorvathVehicle::SetUpRcsRoll360()
{
    const std::string& Name = TestProfile;
    FScopeLock Lock(VehicleLock);
    const bool bExtended = HasWord(Name, "Extended");
    // The extended run climbs longer before the turn; PrepareRcsTestSettings gives the same names
    // a 300 kg tank in place of 100 kg.
    RcsRoll360.LaunchSeconds = bExtended ? 1.35 : 0.65;
    // A name without "Left" turns in the positive direction.
    RcsRoll360.Direction = HasWord(Name, "Left") ? -1 : 1;
    RcsRoll360.bCombined = HasWord(Name, "Combined");
    RcsRoll360.Samples.reserve(ReservedSamples);
    if (const std::optional<float> Launch = FCommandLine::Value<float>("KorvathRollLaunchSeconds"))
    {
        // A NaN would pass through std::clamp unchanged, since its comparisons are all false, so
        // values that are not finite are dropped and the name's launch time stays. A finite one is
        // held within 0.3 to 2 s: 5 becomes 2.
        if (std::isfinite(*Launch))
        {
            RcsRoll360.LaunchSeconds = std::clamp(static_cast<double>(*Launch), 0.3, 2.0);
        }
    }
}

// Runs once per TickRcsTest call. It marks the contact count at both ends of the turn and requests
// at most one picture per call.
void AKorvathVehicle::CaptureRcsRoll360()
{
    double Roll = 0.0;
    {
        // The roll is copied once, so that the marks, the quarter tests and the recorded angle of
        // this call all use the same value.
        FScopeLock Lock(VehicleLock);
        Roll = RcsRoll360.ContinuousRoll;
    }
    FKorvathRcsRoll360State& R = RcsRoll360;
    // A negative mark means not taken yet, so each mark is set once. The count of body hits is
    // kept just past 1 degree and again at 360; equal marks mean that the body touched nothing in
    // between.
    if (Roll > 1.0 && R.StartContactMark < 0)
    {
        R.StartContactMark = BodyHitCount;
    }
    if (Roll >= 360.0 && R.EndContactMark < 0)
    {
        R.EndContactMark = BodyHitCount;
    }
    for (std::int32_t Quarter = 0; Quarter < 4; ++Quarter)
    {
        const std::int32_t Angle = 90 * (Quarter + 1);
        // A quarter is due when its angle is reached and its bit is still clear. Bits 0 to 3 stand
        // for 90, 180, 270 and 360 degrees, so a full set is 15.
        if (Roll < Angle || (R.CaptureMask & (1 << Quarter)) != 0)
        {
            continue;
        }
        char Suffix[16];
        std::snprintf(Suffix, sizeof(Suffix), "_%03d.png", Angle);
        const std::string Path = ReportSideFile(GetValidationReportPath(), Suffix);
        // Requested with the lock released: the renderer takes the frame on its own time.
        FScreenshotRequest::RequestScreenshot(Path, true, false);
        R.CaptureMask |= 1 << Quarter;
        // The real angle is kept beside the nominal one in the file name: a frame that finds the
        // roll at 93.4 records 93.4 for "_090.png".
        R.CaptureRollDegrees.push_back(Roll);
        R.CapturePaths.push_back(Path);
        // One request per call. If the roll jumps from 80 to 185 between frames, this call asks
        // for the 90 picture and the next one for 180.
        break;
    }
}

void AKorvathVehicle::WriteRcsRoll360Report(FJsonObject& Report, bool& bPassed) const
{
    FKorvathRcsRoll360State R;
    double InitialAirKg = 0.0;
    double AirKg = 0.0;
    double AirCapacityKg = 0.0;
    {
        FScopeLock Lock(VehicleLock);
        // The whole record is copied, samples included, so the trace and the figures below
        // describe the same moment and the file is written without the lock.
        R = RcsRoll360;
        InitialAirKg = RcsTest.InitialAirKg;
        AirKg = RcsSystem.State.AirKg;
        AirCapacityKg = RcsSystem.Settings.AirCapacityKg;
    }
    const std::string TracePath = ReportSideFile(GetValidationReportPath(), "_Physics.csv");
    // The writer's result is text, and empty text counts as saved. A trace that could not be
    // written fails the test further down.
    const bool bTraceSaved =
        WriteKorvathEvidenceFile(BuildKorvathRcsRoll360Trace(R.Samples), TracePath, EFileEncoding::Utf8WithBom).empty();
    // A negative landing time means that no landing was recorded, which is not a soft one. The
    // result is reported but is not part of bRollPassed.
    const bool bSoftLanding = R.LandingSeconds >= 0.0 && R.LandingSpeedMps < 3.0;
    // -1 says that the turn was not marked at both ends, to keep it apart from a turn with 0
    // contacts.
    const std::int32_t TurnContacts =
        R.StartContactMark >= 0 && R.EndContactMark >= 0 ? R.EndContactMark - R.StartContactMark : -1;
    const UKorvathSpringArm* Arm = SpringArm;
    // Without a spring arm the counts are 0, and since the verdict asks for more than 10 inverted
    // samples, the test then fails.
    const std::int32_t AllAttitudeSamples = Arm != nullptr ? Arm->LevelPitchSamples : 0;
    const std::int32_t InvertedSamples = Arm != nullptr ? Arm->InvertedSamples : 0;
    const double AllAttitudeYawError = Arm != nullptr ? Arm->LevelYawErrorMax : 0.0;

    FJsonObject Out;
    Out.SetIntegerField("direction", R.Direction);
    Out.SetNumberField("airCapacityKg", AirCapacityKg);
    Out.SetNumberField("launchSeconds", R.LaunchSeconds);
    Out.SetNumberField("startSeconds", R.StartSeconds);
    Out.SetNumberField("completeSeconds", R.CompleteSeconds);
    Out.SetNumberField("peakContinuousRollDegrees", R.PeakContinuousRoll);
    Out.SetNumberField("finalContinuousRollDegrees", R.ContinuousRoll);
    Out.SetNumberField("integratedLongitudinalSpinDegrees", R.SpinIntegral);
    Out.SetIntegerField("quarterMask", R.QuarterMask);
    Out.SetIntegerField("captureMask", R.CaptureMask);
    Out.SetIntegerField("supportedTurnSamples", R.SupportedTurnSamples);
    Out.SetNumberField("minimumTurnHeightAboveInitialM", R.MinimumTurnHeightM);
    Out.SetNumberField("maximumTurnPitchDegrees", R.MaximumTurnPitchDegrees);
    Out.SetNumberField("airAtStartKg", R.AirAtStartKg);
    Out.SetNumberField("airAtCompleteKg", R.AirAtCompleteKg);
    // The three consumption figures split the run at the start and the end of the turn. With 100
    // kg at first, 85 at the start, 50 at completion and 45 now they read 35 for the turn, 15 for
    // the takeoff and 5 afterwards. The last is 0 when the turn was not completed in the air.
    Out.SetNumberField("turnConsumedKg", R.AirAtStartKg - R.AirAtCompleteKg);
    Out.SetNumberField("takeoffConsumedKg", InitialAirKg - R.AirAtStartKg);
    Out.SetNumberField("postTurnConsumedKg", R.bCompletedInAir ? R.AirAtCompleteKg - AirKg : 0.0);
    Out.SetNumberField("airborneStartSeconds", R.AirborneStartSeconds);
    Out.SetNumberField("landingSeconds", R.LandingSeconds);
    Out.SetNumberField("landingSpeedMps", R.LandingSpeedMps);
    Out.SetIntegerField("bodyContactsDuringTurn", TurnContacts);
    Out.SetIntegerField("physicsSamples", static_cast<std::int64_t>(R.Samples.size()));
    Out.SetBoolField("completedInAir", R.bCompletedInAir);
    Out.SetBoolField("softLanding", bSoftLanding);
    if (R.bCompletedInAir)
    {
        // Finds the first sample at or after completion; the 1e-8 s absorbs rounding between the
        // two times. If none matches, both fields are left out of the report.
        const auto Complete =
            std::find_if(R.Samples.begin(), R.Samples.end(),
                         [&R](const FKorvathRcsRoll360Sample& S) { return S.Time >= R.CompleteSeconds - 1e-8; });
        if (Complete != R.Samples.end())
        {
            Out.SetNumberField("rollAtCompleteDegrees", Complete->ContinuousRoll);
            Out.SetNumberField("spinAtCompleteDegrees", Complete->SpinIntegral);
        }
    }
    Out.SetBoolField("combinedPitchYaw", R.bCombined);
    Out.SetBoolField("injectedAngularVelocity", false);
    Out.SetBoolField("injectedTorque", false);
    Out.SetIntegerField("cameraAllAttitudesYawSamples", AllAttitudeSamples);
    Out.SetIntegerField("cameraInvertedYawSamples", InvertedSamples);
    Out.SetNumberField("cameraAllAttitudesYawErrorDegrees", AllAttitudeYawError);
    std::vector<FJsonValue> Captures;
    for (std::size_t Index = 0; Index < R.CapturePaths.size(); ++Index)
    {
        FJsonObject Capture;
        Capture.SetStringField("path", R.CapturePaths[Index]);
        Capture.SetNumberField("requestedAtContinuousRollDegrees",
                               Index < R.CaptureRollDegrees.size() ? R.CaptureRollDegrees[Index] : 0.0);
        Captures.push_back(FJsonValue::MakeObject(std::move(Capture)));
    }
    Out.SetArrayField("captures", std::move(Captures));
    Out.SetStringField("physicsTrace", TracePath);
    Out.SetBoolField("physicsTraceSaved", bTraceSaved);
    // Both masks must be 15, all four quarters. The test that the start mark is not negative
    // matters because two marks that were never set could also be equal.
    const bool bRollPassed = R.bCompletedInAir && R.QuarterMask == 15 && R.SupportedTurnSamples == 0 &&
                             R.MinimumTurnHeightM > 0.5 && R.CaptureMask == 15 && R.StartContactMark >= 0 &&
                             R.StartContactMark == R.EndContactMark && bTraceSaved && InvertedSamples > 10 &&
                             AllAttitudeYawError < 0.05;
    Out.SetBoolField("passed", bRollPassed);
    Report.SetObjectField("rcsRoll360", std::move(Out));
    // Joined with the result so far, so this report can turn a pass into a failure but not the
    // reverse.
    bPassed = bPassed && bRollPassed;
}
