// The automatic-roll self-test on the running vehicle: its samples, its trace beside the report, its phase
// screenshots and its report section, with the manoeuvre asked for by the keys as the player would.
#include "KorvathAutoRollWorld.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathAutoRollSample.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"

#include <fstream>
#include <iterator>

namespace
{
FJsonObject SectionOf(const FJsonObject& Report)
{
    FJsonObject Section;
    (void)Report.TryGetObjectField("rcsAutoRoll", Section);
    return Section;
}

std::string ReadBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
} // namespace

class KorvathVehicleAutoRollTest : public KorvathAutoRollWorld
{
protected:
    // The running vehicle becomes a self-test of Name that reports to ReportPath (none when empty); the keys still
    // fly it, as in the native-input scenarios.
    void BecomeTest(const char* Name, const std::string& ReportPath)
    {
        Car->TestProfile = Name;
        Car->Switches.Run.bInteractiveRcs = true;
        Car->SpringArm->bCameraDiagnostics = true;
        Car->TestSeconds = 120.0f;
        if (!ReportPath.empty())
        {
            Car->Switches.Run.ReportPath = ReportPath;
        }
    }

    void FlyCoastingRun(const char* Name);
};

TEST_F(KorvathVehicleAutoRollTest, RefusalPassesAndItsTraceGoesBesideAnExtensionlessReport)
{
    StartFlying(100.0);
    const std::string Report = SavedDir + "/runs/low";
    BecomeTest("RcsAutoRollLowCapacity", Report);
    Tap("Y");
    Drive(30);

    FJsonObject Out;
    bool bPassed = true;
    std::vector<std::string> Failures;
    Car->BuildAutoRollTestReport(Out, bPassed, &Failures);
    const FJsonObject Section = SectionOf(Out);
    std::int64_t Rejection = 0;
    ASSERT_TRUE(Section.TryGetInt64Field("rejection", Rejection));
    EXPECT_EQ(Rejection, 6);
    EXPECT_TRUE(bPassed) << (Failures.empty() ? std::string() : Failures.front());
    std::string TracePath;
    ASSERT_TRUE(Section.TryGetStringField("physicsTrace", TracePath));
    EXPECT_EQ(TracePath, SavedDir + "/runs/low_Physics.csv");
    std::int64_t SampleCount = 0;
    ASSERT_TRUE(Section.TryGetInt64Field("sampleCount", SampleCount));
    EXPECT_GT(SampleCount, 100) << "a sample every physics step of half a second";

    const std::string Trace = ReadBytes(TracePath);
    ASSERT_EQ(Trace.rfind("\xEF\xBB\xBFtime_s,phase,", 0), 0u) << "UTF-8 with a byte-order mark";
    std::int64_t Lines = 0;
    for (std::size_t At = Trace.find("\r\n"); At != std::string::npos; At = Trace.find("\r\n", At + 2))
    {
        ++Lines;
    }
    EXPECT_EQ(Lines, SampleCount + 1);
    std::vector<FJsonValue> Captures;
    ASSERT_TRUE(Section.TryGetArrayField("captures", Captures));
    EXPECT_TRUE(Captures.empty()) << "no phase ran, so nothing was photographed";
}

TEST_F(KorvathVehicleAutoRollTest, FullRollPassesPhotographsItsPhasesAndKeepsItsHitMarks)
{
    StartFlying(250.0);
    BecomeTest("RcsAutoRoll", SavedDir + "/roll.json");
    Tap("Y");
    DriveUntilEnded(14.0);

    FJsonObject Out;
    bool bPassed = true;
    std::vector<std::string> Failures;
    Car->BuildAutoRollTestReport(Out, bPassed, &Failures);
    // Every check of a full roll holds for the manoeuvre as the vehicle flies it.
    EXPECT_TRUE(bPassed);
    for (const std::string& Failure : Failures)
    {
        ADD_FAILURE() << Failure;
    }
    const FJsonObject Section = SectionOf(Out);
    std::int64_t Phase = 0;
    std::int64_t CaptureMask = 0;
    std::int64_t HitsDuringRoll = -2;
    double ForbiddenForce = -1.0;
    ASSERT_TRUE(Section.TryGetInt64Field("phase", Phase));
    ASSERT_TRUE(Section.TryGetInt64Field("captureMask", CaptureMask));
    ASSERT_TRUE(Section.TryGetInt64Field("bodyHitsDuringRoll", HitsDuringRoll));
    ASSERT_TRUE(Section.TryGetNumberField("maximumForbiddenBankForceN", ForbiddenForce));
    EXPECT_EQ(Phase, 12);
    EXPECT_EQ(HitsDuringRoll, 0);
    EXPECT_EQ(ForbiddenForce, 0.0);
    // The climb and the landing last many frames; a few middle phases may pass within one.
    EXPECT_EQ(CaptureMask & 1, 1);
    EXPECT_EQ(CaptureMask & 1024, 1024);

    std::vector<FJsonValue> Captures;
    ASSERT_TRUE(Section.TryGetArrayField("captures", Captures));
    std::int64_t LastPhase = 0;
    std::int64_t Bits = 0;
    for (const FJsonValue& Capture : Captures)
    {
        FJsonObject Record;
        ASSERT_TRUE(Capture.TryGetObject(Record));
        std::int64_t CapturePhase = 0;
        std::string Path;
        ASSERT_TRUE(Record.TryGetInt64Field("phase", CapturePhase));
        ASSERT_TRUE(Record.TryGetStringField("path", Path));
        EXPECT_GT(CapturePhase, LastPhase) << "each phase once, in order";
        EXPECT_EQ(Path, GetAutoRollPhaseCapturePath(SavedDir + "/roll.json", static_cast<std::int32_t>(CapturePhase)));
        LastPhase = CapturePhase;
        Bits |= std::int64_t{1} << (CapturePhase - 1);
    }
    EXPECT_EQ(Bits, CaptureMask);
    std::vector<FJsonValue> PhaseTimes;
    ASSERT_TRUE(Section.TryGetArrayField("phaseTimesS", PhaseTimes));
    EXPECT_EQ(PhaseTimes.size(), 11u);
}

TEST_F(KorvathVehicleAutoRollTest, SamplesStopAtTheLimitAndTheReportSaysHowManyWereKept)
{
    StartFlying(250.0);
    BecomeTest("RcsAutoRoll", SavedDir + "/limit.json");
    {
        FScopeLock Lock(Car->VehicleLock);
        const FKorvathChassisState Chassis;
        for (std::size_t Step = 0; Step < AutoRollSampleLimit + 5; ++Step)
        {
            Car->RecordAutoRollTestSample(Chassis, FKorvathRcsFlightCommand(), FKorvathDriverInput(), 4);
        }
        EXPECT_EQ(Car->AutoRollTest.Samples.size(), AutoRollSampleLimit);
    }
    FJsonObject Out;
    bool bPassed = true;
    Car->BuildAutoRollTestReport(Out, bPassed);
    std::int64_t SampleCount = 0;
    ASSERT_TRUE(SectionOf(Out).TryGetInt64Field("sampleCount", SampleCount));
    EXPECT_EQ(SampleCount, static_cast<std::int64_t>(AutoRollSampleLimit));
}

TEST_F(KorvathVehicleAutoRollTest, PhaseScreenshotsNeedAReportPath)
{
    StartFlying(250.0);
    BecomeTest("RcsAutoRoll", "");
    Car->SetSimulationPaused(true);
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->AutoRoll.Phase = 3;
    }
    Drive(3);
    EXPECT_TRUE(Car->AutoRollTest.Captures.empty());
    EXPECT_EQ(Car->AutoRollTest.CaptureMask, 0u);

    Car->Switches.Run.ReportPath = SavedDir + "/shots/run.json";
    Drive(3);
    EXPECT_EQ(Car->AutoRollTest.CaptureMask, 4u) << "phase 3, once";
    ASSERT_EQ(Car->AutoRollTest.Captures.size(), 1u);
}

// The coasting approach driven by the test's own controls, flight and the manoeuvre asked for by the keys once the
// approach let go, as the scripted pilot does, over a box or a rock placed in the path.
TEST_F(KorvathVehicleAutoRollTest, CoastingRunsJumpTheirObstacleWithTheDrivelineDisengaged)
{
    for (const char* Name : {"RcsAutoRollCoastObstacle", "RcsAutoRollTerrainCoastRocks"})
    {
        SCOPED_TRACE(Name);
        FlyCoastingRun(Name);
        if (HasFatalFailure())
        {
            return;
        }
        StopEngine();
        FInputModule::Shutdown();
    }
}

void KorvathVehicleAutoRollTest::FlyCoastingRun(const char* Name)
{
    FInputSystem::Get().Reset();
    FInputModule::Startup();
    StartOn(KorvathMaps::BasicTest);
    Car = Vehicle();
    ASSERT_NE(Car, nullptr);
    Observer = World()->SpawnActor<AKorvathRollStepObserver>();
    Observer->Observed = Car;
    FKorvathRcsSettings Settings = Car->GetRcsSettings();
    BecomeTest(Name, SavedDir + "/coast.json");
    Car->SetUpAutoRollTest(Settings);
    ASSERT_TRUE(Car->ApplyRcsSettings(Settings));
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->RcsSystem.Reset();
        Car->RcsSystem.WriteMassToConfiguration(Car->Model.Configuration);
        Car->AutoRollTest.Samples.clear();
        Car->AutoRollTest.InitialAirKg = -1.0;
        // As the RCS set-up leaves a coasting run: in first gear for a forward target.
        Car->Model.State.Gear = 1;
    }
    EXPECT_EQ(Car->AutoRollTest.CoastTargetSpeedMps, 15.0);
    double Release = -1.0;
    for (int Frame = 0; Frame < 60 * 20 && Release < 0.0; ++Frame)
    {
        Drive(1);
        FScopeLock Lock(Car->VehicleLock);
        Release = Car->AutoRollTest.CoastReleaseSeconds;
    }
    ASSERT_GT(Release, 2.0) << "the approach reached its speed; speed " << Car->GetStateSnapshot().Speed << " gear "
                            << Car->GetStateSnapshot().Gear << " t " << Car->GetStateSnapshot().SimulatedTime;
    Tap("G");
    Drive(30);
    Tap("Y");
    DriveUntilEnded(14.0);

    FJsonObject Out;
    bool bPassed = true;
    std::vector<std::string> Failures;
    Car->BuildAutoRollTestReport(Out, bPassed, &Failures);
    FJsonObject Coasting;
    ASSERT_TRUE(SectionOf(Out).TryGetObjectField("coasting", Coasting));
    bool bCoastPassed = false;
    bool bObstaclePassed = false;
    std::int64_t Overlaps = 0;
    double Clearance = 0.0;
    ASSERT_TRUE(Coasting.TryGetBoolField("passed", bCoastPassed));
    ASSERT_TRUE(Coasting.TryGetBoolField("obstaclePassed", bObstaclePassed));
    ASSERT_TRUE(Coasting.TryGetInt64Field("obstacleOverlapSamples", Overlaps));
    ASSERT_TRUE(Coasting.TryGetNumberField("obstacleMinimumClearanceM", Clearance));
    EXPECT_NE(Car->TestObstacle, nullptr);
    if (std::string_view(Name) == "RcsAutoRollTerrainCoastRocks")
    {
        ASSERT_NE(Car->SceneController.Get(), nullptr);
        EXPECT_EQ(Car->SceneController.Get()->GetObstacleBoxes().size(), 1u) << "the run's rock is a practice rock";
    }
    EXPECT_TRUE(bObstaclePassed);
    EXPECT_GE(Overlaps, 6);
    EXPECT_GT(Clearance, 0.05);
    EXPECT_TRUE(bCoastPassed) << FJson::Write(Coasting);
    for (const std::string& Failure : Failures)
    {
        ADD_FAILURE() << Failure;
    }
}
