// The vehicle's scripted runs: the family hooks in their fixed order, and at the end the validation report, built
// key by key in the order of its file, judged by the base checks, the profile's criteria and every section's own
// verdict, then written and handed to the run report for the exit code.
#include "Drovane/Vehicle/KorvathVehicle.h"

#include "Drovane/Course/KorvathCenterline.h"
#include "Drovane/Course/KorvathCenterlineFrame.h"
#include "Drovane/Course/KorvathCourseLayout.h"
#include "Drovane/Course/KorvathSurfaceQueries.h"
#include "Drovane/Dynamics/Vehicle/KorvathMassProperties.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/SettingsPanel/Graphics/KorvathGraphicsSettings.h"
#include "Drovane/Shared/KorvathLocalization.h"
#include "Drovane/Vehicle/KorvathDrawnTextsSource.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Drovane/Vehicle/SelfTest/KorvathFrameTimeReport.h"
#include "Drovane/Vehicle/SelfTest/KorvathRunReport.h"
#include "Drovane/Vehicle/SelfTest/KorvathRunVerdict.h"
#include "Drovane/Vehicle/SelfTest/KorvathSelfTestNames.h"
#include "Engine/Core/CommandLine.h"
#include "Engine/Framework/HUD.h"
#include "Engine/Framework/PlayerController.h"
#include "Engine/Framework/World.h"
#include "Engine/Physics/PhysicsBody.h"
#include "Engine/Scene/BoxComponent.h"
#include "Engine/Scene/Scalability.h"
#include "Engine/Slate/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace
{
// What the course's centreline says of a point: the plan distance to it (m) and the section of the nearest
// point; empty when the projection found no segment.
struct FRouteProjection
{
    std::optional<double> DistanceM;
    std::optional<std::int32_t> Section;
};

// Takes metres. Distance and section are set together or not at all, so one being empty means that
// the other is too.
FRouteProjection ProjectOnRoute(const FKorvathCourseLayout& Layout, double XM, double YM, double ZM)
{
    FRouteProjection Out;
    const FKorvathCenterlineFrame Frame = ProjectOntoCenterline(Layout, XM, YM, ZM);
    const FKorvathCenterline& Centerline = GetCourseCenterline(Layout);
    // The negative test must precede the cast: -1 as an unsigned number would be huge.
    if (Frame.SegmentIndex < 0 || static_cast<std::size_t>(Frame.SegmentIndex) >= Centerline.size())
    {
        return Out;
    }
    Out.DistanceM = Frame.LateralDistance;
    Out.Section = Centerline[static_cast<std::size_t>(Frame.SegmentIndex)].Section;
    return Out;
}

// Needs a positive count; the caller writes these values only when the camera has samples. A sum
// of 36 over 4 samples gives 3.
double RootMeanSquare(double SumOfSquares, std::int32_t Count)
{
    return std::sqrt(SumOfSquares / static_cast<double>(Count));
}

// A section judged on its own flag: every section that fails names itself in the exit reason, not only the first.
void FoldSection(bool bSectionPassed, const char* Section, bool& bPassed, std::vector<std::string>& Failures)
{
    if (!bSectionPassed)
    {
        bPassed = false;
        Failures.push_back(std::string("the ") + Section + " section failed");
    }
}
} // namespace

// After the name check the setups are called in this order for any known name, and also for an
// empty one.
void AKorvathVehicle::SetUpSelfTests()
{
    // A name that is neither a profile nor a family would run a vehicle nobody scripts and judge it by nothing:
    // it ends at once.
    if (!TestProfile.empty() && TestCriteria == nullptr && !KorvathSelfTestNames::IsAnyFamily(TestProfile))
    {
        // The report made here also sets the written flag, so a later call for the same run
        // returns at once.
        BuildValidationReport();
        return;
    }
    SetUpPhysicsTest();
    SetUpSuspensionTest();
    SetUpBrakeTest();
    SetUpRcsTest();
    PlaceRcsVisualScenario();
    SetUpContactTest();
}

// The ticks that take a state all get the same snapshot, so within one frame they judge the same
// moment even if the physics moves on meanwhile.
void AKorvathVehicle::TickSelfTests(float DeltaSeconds)
{
    if (TestProfile.empty())
    {
        return;
    }
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    // Simulated time since the last tick, not frame time: it is 0 when no physics step ran in
    // between, and then no path is added.
    const double Elapsed = Snapshot.SimulatedTime - RunPath.LastSimulatedTime;
    if (Elapsed > 0.0 && std::isfinite(Snapshot.Speed))
    {
        // The absolute speed makes reversing count as driven path: -2 m/s for 0.05 s adds 0.1 m. A
        // single non-finite speed would spoil the sum for the rest of the run, hence the test
        // above.
        RunPath.DrivenPathM += std::abs(Snapshot.Speed) * Elapsed;
    }
    // Moved on even when nothing was added, so the time of a frame with a broken speed is not
    // charged to the next one.
    RunPath.LastSimulatedTime = Snapshot.SimulatedTime;
    TickPhysicsTest(Snapshot, Elapsed);
    TickSuspensionTest(Snapshot);
    TickBrakeTest(Snapshot, DeltaSeconds);
    TickRcsTest(Snapshot);
    TickRcsAppearanceCapture();
    TickContactTest();
}

// Tracks how far the vehicle gets in the late part of a powered run. Without criteria, or when
// they give no window, nothing is recorded and the displacement stays empty, which is different
// from 0 m moved.
void AKorvathVehicle::SampleLatePoweredMotion(double SimulatedTime, const FVector& RootLocation)
{
    const std::optional<FKorvathPoweredWindow> Window =
        TestCriteria != nullptr ? GetLatePoweredWindow(*TestCriteria, TestSeconds) : std::nullopt;
    if (!Window || SimulatedTime < Window->StartSeconds || SimulatedTime > Window->EndSeconds)
    {
        return;
    }
    // The first sample inside the window, whose ends both count, becomes the origin; later samples
    // are measured from it.
    if (!LatePoweredStart)
    {
        LatePoweredStart = std::make_pair(RootLocation.X, RootLocation.Y);
    }
    // Distance in plan, from centimetres to metres: 300 along X and 400 along Y make 5 m. Height
    // does not count.
    const double Moved =
        std::hypot(RootLocation.X - LatePoweredStart->first, RootLocation.Y - LatePoweredStart->second) * 0.01;
    // Keeps the farthest point reached, so a vehicle that drives out and comes back is still
    // credited with the way out.
    LatePoweredDisplacementM = std::max(LatePoweredDisplacementM.value_or(0.0), Moved);
}

std::string AKorvathVehicle::GetValidationReportPath() const
{
    return GetKorvathRunReportPath(TestProfile, Switches.Run.ReportPath);
}

// Takes the snapshots, fills the measures, has them judged, writes the sections, which can add
// failures of their own, and only then finishes the report. It works once per run; further calls
// do nothing.
void AKorvathVehicle::BuildValidationReport()
{
    if (bValidationReportWritten)
    {
        return;
    }
    // Raised before the work begins, so a call that comes back here while the report is being
    // built returns at once.
    bValidationReportWritten = true;
    const FKorvathVehicleState Snapshot = GetStateSnapshot();
    const FKorvathVehicleConfiguration Configuration = GetConfigurationSnapshot();
    const FKorvathMassProperties Mass = ComputeMassProperties(Configuration);
    const AKorvathEnvironment* Environment = SceneController.Get();

    // Sum of the four wheel loads in newtons, to be set against the weight below.
    double Support = 0.0;
    for (const FKorvathWheelState& Wheel : Snapshot.Wheels)
    {
        Support += Wheel.Load;
    }
    // The four unsprung masses are added to the computed mass: 2000 kg and four of 50 kg make 2200
    // kg, or 21582 N. At rest on its wheels the vehicle's support should come close to this.
    const double Weight = (Mass.MassKg + 4.0 * Configuration.UnsprungMass) * 9.81;
    const USceneComponent* Root = GetRootComponent();
    const FVector Location = Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
    // A missing root reads as upright and at the origin, so the projection and the measures still
    // get finite numbers.
    const double UpZ = Root != nullptr ? Root->GetUpVector().Z : 1.0;
    // Without a driven surface the exhibition layout is used, so there is always a layout to
    // project on.
    const FKorvathCourseLayout& Layout =
        CourseSurface != nullptr && CourseSurface->Layout != nullptr ? *CourseSurface->Layout : GetExhibitionLayout();
    const FRouteProjection Route = ProjectOnRoute(Layout, Location.X * 0.01, Location.Y * 0.01, Location.Z * 0.01);
    // Only X and Y of the start are used; the height passed is a fixed 1e9 and not a measured one.
    const FRouteProjection StartRoute =
        ProjectOnRoute(Layout, TestStartLocation[0] * 0.01, TestStartLocation[1] * 0.01, 1e9);

    // Two records are filled: this one opens and closes the run report, while the measures further
    // down go to the judge.
    FKorvathRunRecord Run;
    Run.Profile = TestProfile;
    Run.Criteria = TestCriteria;
    Run.bFamily = KorvathSelfTestNames::IsAnyFamily(TestProfile);
    Run.TestSeconds = TestSeconds;
    Run.SimulatedSeconds = Snapshot.SimulatedTime;
    Run.NumericalFaults = Snapshot.NumericalFaultCount;
    Run.bFiniteSpeed = std::isfinite(Snapshot.Speed);
    Run.MinUpZ = MinUpZ;
    Run.LatePoweredDisplacementM = LatePoweredDisplacementM;
    Run.ReportPath = GetValidationReportPath();
    FKorvathRunReport Out = StartKorvathRunReport(Run);

    // Built once and used twice, for the verdict and for the "modernVehicle" object, so the file
    // shows the same audit that was judged.
    const FJsonObject ModelAudit = BuildModelAudit();
    // Null without an environment; the measures then keep their default precache values.
    const std::shared_ptr<const FJsonObject> Precache =
        Environment != nullptr ? Environment->BuildMaterialPrecacheReport() : nullptr;

    FKorvathRunMeasures Measures;
    Measures.Profile = TestProfile;
    Measures.NumericalFaults = Snapshot.NumericalFaultCount;
    Measures.FinalSpeed = Snapshot.Speed;
    Measures.PeakSpeed = PeakSpeed;
    Measures.SupportN = Support;
    Measures.WeightN = Weight;
    Measures.Location[0] = Location.X;
    Measures.Location[1] = Location.Y;
    Measures.Location[2] = Location.Z;
    Measures.Start[0] = TestStartLocation[0];
    Measures.Start[1] = TestStartLocation[1];
    Measures.UpZ = UpZ;
    Measures.MinUpZ = MinUpZ;
    Measures.DrivenPathM = RunPath.DrivenPathM;
    Measures.RouteDistanceM = Route.DistanceM;
    Measures.StartRouteDistanceM = StartRoute.DistanceM;
    Measures.NearestSection = Route.Section;
    Measures.bLongPass = FCommandLine::HasFlag("KorvathLongPass");
    Measures.bPrecisionPass = Switches.Run.bPrecisionPass;
    Measures.PrecisionSamples = PrecisionPassSamples;
    Measures.bPrecisionSupportLost = bPrecisionPassLow;
    Measures.bStickyOrbit = Switches.Camera.bStickyOrbit;
    Measures.bOrbitHeld = StickyOrbitStart.has_value();
    // The held orbit is a pair with pitch first and yaw second; without one the yaw is 0, and
    // bOrbitHeld tells the difference.
    Measures.HeldOrbitYawDeg = StickyOrbitStart ? StickyOrbitStart->second : 0.0;
    Measures.OrbitHoldErrorDeg = StickyOrbitMaxDrift;
    Measures.bEnvironment = Environment != nullptr;
    // An absent cycle length and one of zero both mean that no cycle was asked for.
    Measures.bCycleRequested = Switches.Look.CycleMinutes.value_or(0.0) > 0.0;
    // Without an environment the cycle, night and hour keep their defaults; bEnvironment tells the
    // judge so.
    if (Environment != nullptr)
    {
        Measures.bDayNightCycle = Environment->IsDayNightCycleEnabled();
        Measures.bNight = Environment->IsNight();
        Measures.Hour = Environment->GetHour();
    }
    if (Precache != nullptr)
    {
        (void)Precache->TryGetBoolField("ready", Measures.bPrecacheReady);
        (void)Precache->TryGetNumberField("runs", Measures.PrecacheRuns);
    }
    Measures.SteeringSamples = SteeringSamples;
    Measures.bSteeringMismatch = bSteeringMismatch;
    Measures.SteeringAngleRad = Snapshot.SteeringAngle;
    Measures.RearLightSamples = RearLightSamples;
    Measures.RearLightFailures = RearLightFailures;
    Measures.RearStatesSeenMask = RearLightStatesSeen;
    Measures.FrontLightingSamples = FrontLightingSamples;
    Measures.FrontLightingFailures = FrontLightingFailures;
    Measures.MechanicalSamples = MechanicalSamples;
    Measures.MechanicalFailures = MechanicalFailures;
    Measures.VisualTopologyFailures = VisualTopologyFailures;
    (void)ModelAudit.TryGetBoolField("valid", Measures.bModelAuditValid);
    Measures.SettledLinearSpeed = FinalPeakSpeed;
    Measures.PeakAngularSpeed = PeakAngularSpeed;
    Measures.BodyHitCount = BodyHitCount;
    Measures.ObstacleHitCount = ObstacleHitCount;
    Measures.PeakBodyImpulseNs = PeakBodyImpulseNs;
    // The judge's failures are appended to the report's list and do not replace what it already
    // holds, so the test for an empty list below covers both.
    for (std::string& Failure : JudgeKorvathRun(Measures))
    {
        Out.Failures.push_back(std::move(Failure));
    }
    bool bPassed = Out.Failures.empty();

    FJsonObject& Report = Out.Report;
    // The flag and the failure list go in by reference, since the sections judged while writing
    // can still fail the run.
    WriteValidationReport(Report, bPassed, Out.Failures, Snapshot, Configuration, ModelAudit, Precache, Support, Weight,
                          Route.DistanceM, StartRoute.DistanceM);
    // Copied after the writing; taken any earlier, the result would miss the failures found by the
    // sections.
    Out.bPassed = bPassed;

    // Closed before the run report is finished, so the telemetry is complete by the time the run's
    // result is handed over.
    if (TelemetryWriter != nullptr)
    {
        CloseTelemetry();
    }
    FinishKorvathRunReport(Out, Run);
}

// Writes the keys in file order and judges some sections on the way. "passed" is set again after
// each group that can fail the run, and the last setting, after the contact test, is the one that
// counts. A new check that can fail must therefore stand before it.
void AKorvathVehicle::WriteValidationReport(FJsonObject& Report, bool& bPassed, std::vector<std::string>& Failures,
                                            const FKorvathVehicleState& Snapshot,
                                            const FKorvathVehicleConfiguration& Configuration,
                                            const FJsonObject& ModelAudit,
                                            const std::shared_ptr<const FJsonObject>& Precache, double Support,
                                            double Weight, std::optional<double> RouteDistanceM,
                                            std::optional<double> StartRouteDistanceM)
{
    const AKorvathEnvironment* Environment = SceneController.Get();
    const USceneComponent* Root = GetRootComponent();
    const FVector Location = Root != nullptr ? Root->GetComponentLocation() : FVector::ZeroVector;
    const double UpZ = Root != nullptr ? Root->GetUpVector().Z : 1.0;
    Report.SetObjectField("modernVehicle", ModelAudit);
    // Without a precache report the key is left out instead of being written empty.
    if (Precache != nullptr)
    {
        Report.SetObjectField("trackMaterialPreparation", *Precache);
    }
    Report.SetStringField("test", TestProfile);
    Report.SetBoolField("passed", bPassed);
    Report.SetUnsignedField("physicsSteps", Snapshot.StepCount);
    Report.SetNumberField("physicsTimeSeconds", Snapshot.SimulatedTime);
    // The model's numerical faults; steps it refused for their length are no fault.
    Report.SetUnsignedField("faults", Snapshot.NumericalFaultCount);
    Report.SetNumberField("peakSpeedMps", PeakSpeed);
    Report.SetNumberField("finalSpeedMps", Snapshot.Speed);
    Report.SetNumberField("supportN", Support);
    Report.SetNumberField("weightN", Weight);
    Report.SetNumberField("finalXM", Location.X / 100.0);
    Report.SetNumberField("finalZM", Location.Z / 100.0);

    // Set back to true before each writer; otherwise one failed section would also be reported
    // under the name of the next.
    bool bSection = true;
    WriteWheelCollisionReport(Report, bSection);
    FoldSection(bSection, "wheel-collision", bPassed, Failures);
    bSection = true;
    WriteMassDistributionReport(Report, bSection);
    FoldSection(bSection, "mass-distribution", bPassed, Failures);
    bSection = true;
    WriteBrakeTestReport(Report, bSection);
    FoldSection(bSection, "brake", bPassed, Failures);
    bSection = true;
    WriteRcsTestReport(Report, bSection);
    FoldSection(bSection, "rcs", bPassed, Failures);
    Report.SetBoolField("passed", bPassed);

    Report.SetObjectField("rcs", BuildRcsReport());
    // The state at the capture stands beside the state at the end, because the two can differ.
    // Without a capture the key is missing, as with the other "AtCapture" objects tied to this
    // flag.
    if (bCaptureTaken)
    {
        Report.SetObjectField("rcsAtCapture", CapturedRcsReport);
    }
    FKorvathFrameTimes Times;
    Times.FrameMs = FrameTimesMs;
    Times.GameThreadMsSum = GameThreadMsSum;
    Times.RenderThreadMsSum = RenderThreadMsSum;
    Times.SampledFrames = FrameTimeCount;
    Times.GpuMsSum = GpuMsSum;
    Times.GpuFrames = GpuFrameCount;
    {
        // Sum and count are read under one hold of the lock, so a step recorded under the same
        // lock cannot fall between them and skew the average. The lock is released before the
        // frame times are written.
        FScopeLock Lock(VehicleLock);
        Times.PhysicsStepMsSum = PhysicsStepMsSum;
        Times.PhysicsSteps = PhysicsStepCount;
    }
    WriteKorvathFrameTimes(Report, Times);
    Report.SetBoolField("nullRenderer", FCommandLine::HasFlag("nullrhi"));
    Report.SetIntegerField("sampledFrames", FrameTimeCount);

    const UKorvathSpringArm* Arm = SpringArm;
    // Zero without a spring arm, which also protects the block further down: a count above zero
    // implies that Arm is not null.
    const std::int32_t CameraSamples = Arm != nullptr ? Arm->CameraSamples : 0;
    Report.SetIntegerField("cameraSamples", CameraSamples);
    Report.SetBoolField("stabilizedCamera", Arm != nullptr && !Arm->bRawCamera);
    Report.SetNumberField("cameraAnchorErrorM", Arm != nullptr ? Arm->AnchorErrorMax : 0.0);
    Report.SetNumberField("cameraMaximumPitchErrorDegrees", Arm != nullptr ? Arm->PitchErrorMax : 0.0);
    Report.SetNumberField("cameraMaximumRollDegrees", Arm != nullptr ? Arm->CameraRollMax : 0.0);
    Report.SetNumberField("cameraMaximumYawErrorDegrees", Arm != nullptr ? Arm->YawErrorMax : 0.0);
    Report.SetNumberField("cameraYawTravelDegrees", Arm != nullptr ? Arm->YawTravel : 0.0);
    Report.SetStringField("trackId", Environment != nullptr ? Environment->GetTrackId() : std::string("exhibition"));
    // 0 also stands for a recovery distance that was never measured.
    Report.SetNumberField("cameraRecoveryErrorM", CameraRecoveryDistance.value_or(0.0));
    Report.SetNumberField("orbitHeldYawDeg", StickyOrbitStart ? StickyOrbitStart->second : 0.0);
    Report.SetNumberField("orbitHeldPitchDeg", StickyOrbitStart ? StickyOrbitStart->first : 0.0);
    Report.SetNumberField("orbitHoldErrorDeg", StickyOrbitMaxDrift);
    Report.SetIntegerField("precisionSupportSamples", PrecisionPassSamples);
    Report.SetBoolField("precisionSupportLost", bPrecisionPassLow);
    Report.SetIntegerField("steeringDirectionSamples", SteeringSamples);
    Report.SetBoolField("steeringDirectionMismatch", bSteeringMismatch);
    Report.SetNumberField("steeringAngleRad", Snapshot.SteeringAngle);
    Report.SetNumberField("steeringVelocityRadS", Snapshot.SteeringAngleRate);
    Report.SetNumberField("steeringWheelRollDeg",
                          SteeringPivot != nullptr ? SteeringPivot->GetRelativeRotation().Roll : 0.0);
    Report.SetNumberField("steeringResponseSeconds", Configuration.SteeringResponseSeconds);
    Report.SetNumberField("gamepadSteeringExponent", Configuration.GamepadSteeringExponent);
    // Root mean squares need at least one sample, so these keys are missing from a run without
    // camera samples, while the maxima above are always written.
    if (CameraSamples > 0)
    {
        Report.SetNumberField("cameraPitchDeviationRmsDeg", RootMeanSquare(Arm->PitchErrorSquares, CameraSamples));
        Report.SetNumberField("cameraRollRmsDeg", RootMeanSquare(Arm->CameraRollSquares, CameraSamples));
        Report.SetNumberField("bodyRollRmsDeg", RootMeanSquare(Arm->BodyRollSquares, CameraSamples));
        Report.SetNumberField("cameraVerticalSpeedRmsMps",
                              RootMeanSquare(Arm->CameraVerticalSpeedSquares, CameraSamples));
        Report.SetNumberField("bodyVerticalSpeedRmsMps", RootMeanSquare(Arm->BodyVerticalSpeedSquares, CameraSamples));
        Report.SetNumberField("minimumCameraArmFraction", Arm->MinimumArmFraction);
    }
    {
        const FPhysicsBody* Body = Chassis != nullptr ? Chassis->GetPhysicsBody() : nullptr;
        const FVector Inertia = Body != nullptr ? Body->GameGetMassProperties().PrincipalInertia : FVector::ZeroVector;
        char Text[160];
        // Lengths in centimetres enter inertia squared, hence 1e-4: 25000000 kg cm² become 2500 kg
        // m². Without a physics body all three axes read 0.
        std::snprintf(Text, sizeof(Text), "X=%3.3f Y=%3.3f Z=%3.3f", Inertia.X * 1e-4, Inertia.Y * 1e-4,
                      Inertia.Z * 1e-4);
        Report.SetStringField("chassisInertiaKgM2", Text);
    }
    // The straight distance in plan from start to finish. A lap that ends where it began gives
    // about 0 here, while "drivenPathM" holds the length of the whole way.
    Report.SetNumberField("travelledFromStartM",
                          std::hypot(Location.X - TestStartLocation[0], Location.Y - TestStartLocation[1]) / 100.0);
    Report.SetNumberField("drivenPathM", RunPath.DrivenPathM);
    Report.SetNumberField("minimumHeightM", MinBodyHeight);
    Report.SetNumberField("maximumHeightM", MaxBodyHeight);
    Report.SetNumberField("peakSoilSinkM", PeakSoilSink);
    Report.SetNumberField("maximumRutM", 0.0);
    Report.SetBoolField("headlights", HeadlightsOn);
    Report.SetObjectField("glass", BuildGlassReport());
    Report.SetIntegerField("rearLightSamples", RearLightSamples);
    Report.SetIntegerField("rearLightFailures", RearLightFailures);
    bSection = true;
    BuildWheelContactDiagnostics(Report, bSection);
    FoldSection(bSection, "contact-optimization", bPassed, Failures);
    Report.SetBoolField("passed", bPassed);
    Report.SetIntegerField("rearStatesSeenMask", RearLightStatesSeen);
    Report.SetObjectField("rearLights", BuildLightDiagnostics());
    if (bCaptureTaken)
    {
        Report.SetObjectField("rearLightsAtCapture", CapturedRearLightsReport);
    }

    const FJsonObject AuxiliaryLights = BuildAuxiliaryLightsReport();
    Report.SetObjectField("auxiliaryLights", AuxiliaryLights);
    bool bLightsValid = false;
    // Fails in three ways: the report has no "valid" key, the key is false, or a failure was
    // counted earlier in the run. Lights that are right at the end do not excuse a fault seen
    // before.
    if (!AuxiliaryLights.TryGetBoolField("valid", bLightsValid) || !bLightsValid || AuxiliaryLightFailures != 0)
    {
        bPassed = false;
        Failures.push_back("the auxiliary lights did not show what the headlights and switches ask for");
    }
    Report.SetBoolField("passed", bPassed);
    if (bCaptureTaken)
    {
        Report.SetObjectField("auxiliaryLightsAtCapture", CapturedAuxiliaryLightsReport);
    }
    Report.SetIntegerField("frontLightingSamples", FrontLightingSamples);
    Report.SetIntegerField("frontLightingFailures", FrontLightingFailures);
    Report.SetObjectField("frontLights", BuildHeadlightDiagnostics());
    if (bCaptureTaken)
    {
        Report.SetObjectField("frontLightsAtCapture", CapturedFrontLightsReport);
    }
    Report.SetIntegerField("mechanicalSamples", MechanicalSamples);
    Report.SetIntegerField("mechanicalFailures", MechanicalFailures);
    Report.SetIntegerField("visualTopologyFailures", VisualTopologyFailures);
    Report.SetNumberField("maximumJointErrorCm", MaximumJointErrorCm);
    Report.SetNumberField("maximumAxleRollDeg", MaximumAxleRollDeg);
    Report.SetNumberField("minimumSpringLengthCm", MinimumSpringLengthCm);
    Report.SetNumberField("maximumSpringLengthCm", MaximumSpringLengthCm);
    Report.SetStringField("map", GetWorld() != nullptr ? GetWorld()->GetMapName() : std::string());
    Report.SetIntegerField("bodyHitCount", BodyHitCount);
    Report.SetIntegerField("obstacleHitCount", ObstacleHitCount);
    Report.SetNumberField("peakBodyImpulseNs", PeakBodyImpulseNs);
    Report.SetNumberField("peakAngularSpeedRadS", PeakAngularSpeed);
    Report.SetNumberField("minimumUpZ", MinUpZ);
    Report.SetNumberField("settledLinearSpeedMps", FinalPeakSpeed);
    Report.SetNumberField("peakTireLoadN", PeakWheelLoad);
    Report.SetNumberField("maximumSuspensionSpeedMps", PeakCompressionRate);
    // One more than the separate collision parts: 6 parts are reported as 7, and the number is
    // never below 1.
    Report.SetIntegerField("bodyCollisionShapeCount", static_cast<std::int64_t>(CollisionParts.size()) + 1);
    // Two masses are reported. The cached one is asked from the chassis; with thruster equipment
    // on board the other is the mass last applied to the body, read under the lock. Without
    // equipment they are equal.
    const double GameThreadMass = Chassis != nullptr ? Chassis->GetMass() : 0.0;
    double ParticleMass = GameThreadMass;
    if (Configuration.RcsEquipmentMass > 0.0)
    {
        FScopeLock Lock(VehicleLock);
        ParticleMass = AppliedMassProperties.MassKg;
    }
    Report.SetNumberField("physicalBodyMassKg", ParticleMass);
    Report.SetNumberField("gameThreadBodyMassCacheKg", GameThreadMass);
    Report.SetNumberField("finalYM", Location.Y / 100.0);
    Report.SetNumberField("chassisUpZ", UpZ);
    Report.SetBoolField("frontDiffLock", Configuration.FrontLock);
    Report.SetBoolField("rearDiffLock", Configuration.RearLock);
    Report.SetBoolField("fourWheelDrive", Configuration.FourWheelDrive);
    // Only the value 1 means the front axle; any other is reported as the rear.
    Report.SetStringField("twoWheelDriveAxle", Configuration.TwoWheelDriveAxle == 1 ? "Front" : "Rear");
    {
        FJsonObject Torques;
        // These names follow the order of the snapshot's wheels, left before right and front
        // before rear, and have to change with it.
        static constexpr const char* WheelNames[4] = {"FL", "FR", "RL", "RR"};
        for (std::size_t Wheel = 0; Wheel < 4; ++Wheel)
        {
            Torques.SetNumberField(WheelNames[Wheel], Snapshot.Wheels[Wheel].DriveTorque);
        }
        Report.SetObjectField("wheelDriveTorqueNm", std::move(Torques));
    }
    // Without a segment there is no distance: null, which the criteria that need it have already failed.
    Report.SetNumberField("distanceToRouteM", RouteDistanceM.value_or(std::nan("")));
    Report.SetNumberField("startDistanceToRouteM", StartRouteDistanceM.value_or(std::nan("")));
    const FScalabilityQualityLevels Quality = FScalability::GetQualityLevels();
    Report.SetIntegerField("shadowQuality", Quality.ShadowQuality);
    Report.SetNumberField("resolutionPercent", Quality.ResolutionQuality);
    // Without an environment these keys are left out, while "trackId" above falls back to
    // "exhibition".
    if (Environment != nullptr)
    {
        Report.SetNumberField("hour", Environment->GetHour());
        Report.SetBoolField("night", Environment->IsNight());
        Report.SetBoolField("dayNightCycle", Environment->IsDayNightCycleEnabled());
        Report.SetNumberField("activeRouteLights", Environment->CountLitRouteLights());
        Report.SetStringField("zone", Environment->GetSectorNameAt(Location));
    }
    // Both of these can lower the verdict and add their own reasons, so the final "passed" has to
    // be set after them.
    BuildMotionReport(Report, bPassed, &Failures);
    WriteContactTestReport(Report, bPassed, &Failures);
    Report.SetBoolField("passed", bPassed);
    // The track's measurements land at the report's top level; they never change the verdict.
    if (AKorvathEnvironment* Track = SceneController.Get())
    {
        Track->BuildTrackDiagnostics(Report, Cast<APlayerController>(GetController()));
    }
    Report.SetObjectField("graphics", FKorvathGraphicsSettings::BuildDiagnostics());
    if (Environment != nullptr)
    {
        Report.SetObjectField("weather", Environment->BuildWeatherDiagnostics());
        Report.SetObjectField("sceneDetails", Environment->BuildSceneDetailDiagnostics());
    }
    // Tested on its own and not by bCaptureTaken, so this object appears whenever a weather report
    // was stored.
    if (CapturedWeatherReport)
    {
        Report.SetObjectField("weatherAtCapture", *CapturedWeatherReport);
    }
    if (Switches.Run.bLocalizationDiagnostics)
    {
        Report.SetObjectField("localization", BuildLocalizationReport());
    }
}

// Starts from the language diagnostics and adds one object for each source of drawn texts that is
// present. A missing "panel", "signs" or "hud" key means that there was no such source, not that
// its texts were empty.
FJsonObject AKorvathVehicle::BuildLocalizationReport() const
{
    FJsonObject Localization = BuildLanguageDiagnostics();
    // The settings panel's texts, as laid out.
    if (const IKorvathDrawnTextsSource* Panel = dynamic_cast<const IKorvathDrawnTextsSource*>(SettingsPanel.get()))
    {
        // A dynamic_cast of a null pointer gives null, so a panel that does not exist and one that
        // cannot list its texts are both passed over by the same test.
        Localization.SetObjectField("panel", Panel->BuildDrawnTextsJson());
    }
    if (const AKorvathEnvironment* Environment = SceneController.Get())
    {
        Localization.SetObjectField("signs", Environment->BuildSignTextsJson());
    }
    const APlayerController* Controller = Cast<APlayerController>(GetController());
    // Only the controller needs its own null check, because it is dereferenced to reach the HUD; a
    // missing HUD simply casts to null.
    if (const IKorvathDrawnTextsSource* Hud =
            Controller != nullptr ? dynamic_cast<const IKorvathDrawnTextsSource*>(Controller->GetHUD()) : nullptr)
    {
        Localization.SetObjectField("hud", Hud->BuildDrawnTextsJson());
    }
    return Localization;
}
