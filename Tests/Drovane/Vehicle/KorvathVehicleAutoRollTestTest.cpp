// The automatic-roll self-test on the running vehicle: its samples, its trace beside the report, its phase
// screenshots and its report section. The whole runs start as the program starts them, the test's name and report
// on the command line and the scripted pilot flying; the narrower checks turn a running vehicle into the test.
#include "KorvathAutoRollWorld.h"

#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathAutoRollSample.h"
#include "Drovane/Vehicle/KorvathSpringArm.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Json.h"

#include <fstream>
#include <iterator>
#include <optional>

namespace
{
// A report without the section gives an empty object; the result is dropped here because the
// callers' checks on single fields then fail.
FJsonObject SectionOf(const FJsonObject& Report)
{
    FJsonObject Section;
    (void)Report.TryGetObjectField("rcsAutoRoll", Section);
    return Section;
}

// Binary mode keeps the byte-order mark and the CR LF pairs that the trace check counts. A file
// that can't be opened reads as an empty string, which fails that check.
std::string ReadBytes(const std::string& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>());
}
} // namespace

// Offers two ways into a self-test. BecomeTest alters a vehicle that StartFlying already put in
// the air, while RunSelfTest starts input and engine itself and must be paired with EndRun before
// another run in the same test.
class KorvathVehicleAutoRollTest : public KorvathAutoRollWorld
{
protected:
    // The running vehicle becomes a self-test of Name that reports to ReportPath (none when empty).
    void BecomeTest(const char* Name, const std::string& ReportPath)
    {
        // These fields are set directly on the running vehicle, so this path doesn't exercise the
        // command line.
        Car->TestProfile = Name;
        Car->Switches.Run.bInteractiveRcs = true;
        Car->SpringArm->bCameraDiagnostics = true;
        Car->TestSeconds = 120.0f;
        // An empty path leaves the switch as it was; it doesn't clear an earlier one.
        if (!ReportPath.empty())
        {
            Car->Switches.Run.ReportPath = ReportPath;
        }
    }

    // The self-test Name from the vehicle's start to its written report at ReportPath, with the switches the
    // program's unattended runs pass; Report is what the run wrote. The engine keeps running for a look at the
    // vehicle afterwards.
    void RunSelfTest(const std::string& Name, const std::string& ReportPath, FJsonObject& Report)
    {
        // Input is reset and started before the engine, because this path doesn't go through
        // StartFlying.
        FInputSystem::Get().Reset();
        FInputModule::Startup();
        StartOn(KorvathMaps::BasicTest,
                "KorvathTest=" + Name + " KorvathReport=" + ReportPath + " KorvathCameraDiagnostics");
        // Fetched again after the start, since the vehicle belongs to the engine run that has just
        // begun.
        Car = Vehicle();
        ASSERT_NE(Car, nullptr);
        // At most 7800 frames, so a run that never writes its report fails at the next check and
        // doesn't hang the tests.
        for (int Frame = 0; Frame < 130 * 60 && !Car->bValidationReportWritten; ++Frame)
        {
            Drive(1);
        }
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // check HasFatalFailure before they use Report.
        ASSERT_TRUE(Car->bValidationReportWritten) << "the run came to its end";
        std::string Text;
        ASSERT_EQ(FFileHelper::LoadFileToString(Text, ReportPath), EFileReadStatus::Ok);
        std::optional<FJsonObject> Parsed = FJson::ParseObject(Text);
        ASSERT_TRUE(Parsed.has_value());
        Report = std::move(*Parsed);
    }

    // Undoes RunSelfTest in reverse order, engine first and input after it. Car is cleared because
    // the vehicle doesn't outlive the engine's run.
    void EndRun()
    {
        StopEngine();
        FInputModule::Shutdown();
        Car = nullptr;
    }

    void FlyCoastingRun(const char* Name);
};

TEST_F(KorvathVehicleAutoRollTest, RefusalPassesAndItsTraceGoesBesideAnExtensionlessReport)
{
    // With no extension to replace, the trace name is the whole report name plus "_Physics.csv".
    const std::string Report = TestSavedDir() + "/runs/low";
    FJsonObject Out;
    RunSelfTest("RcsAutoRollLowCapacity", Report, Out);
    ASSERT_FALSE(HasFatalFailure());

    const FJsonObject Section = SectionOf(Out);
    bool bPassed = false;
    ASSERT_TRUE(Out.TryGetBoolField("passed", bPassed));
    EXPECT_TRUE(bPassed) << FJson::Write(Section);
    std::int64_t Rejection = 0;
    ASSERT_TRUE(Section.TryGetInt64Field("rejection", Rejection));
    EXPECT_EQ(Rejection, 6) << "too little air for the manoeuvre";
    std::int64_t Requests = 0;
    ASSERT_TRUE(Section.TryGetInt64Field("shortcutCount", Requests));
    EXPECT_EQ(Requests, 1);
    std::string TracePath;
    ASSERT_TRUE(Section.TryGetStringField("physicsTrace", TracePath));
    EXPECT_EQ(TracePath, SavedDir + "/runs/low_Physics.csv");
    std::int64_t SampleCount = 0;
    ASSERT_TRUE(Section.TryGetInt64Field("sampleCount", SampleCount));
    EXPECT_GT(SampleCount, 100) << "a sample every physics step of the run";

    const std::string Trace = ReadBytes(TracePath);
    // rfind with position 0 tests only the start of the text. The hex escape ends at "t" because
    // that is no hex digit; a first column beginning with a digit or a letter from a to f would be
    // swallowed by it.
    ASSERT_EQ(Trace.rfind("\xEF\xBB\xBFtime_s,phase,", 0), 0u) << "UTF-8 with a byte-order mark";
    std::int64_t Lines = 0;
    // Counts CR LF pairs, stepping two characters past each one; a bare line feed isn't counted.
    for (std::size_t At = Trace.find("\r\n"); At != std::string::npos; At = Trace.find("\r\n", At + 2))
    {
        ++Lines;
    }
    // One line per sample and one for the header: 150 samples need 151 line ends.
    EXPECT_EQ(Lines, SampleCount + 1);
    std::vector<FJsonValue> Captures;
    ASSERT_TRUE(Section.TryGetArrayField("captures", Captures));
    EXPECT_TRUE(Captures.empty()) << "no phase ran, so nothing was photographed";
}

TEST_F(KorvathVehicleAutoRollTest, FullRollPassesPhotographsItsPhasesAndKeepsItsHitMarks)
{
    const std::string Report = TestSavedDir() + "/roll.json";
    FJsonObject Out;
    RunSelfTest("RcsAutoRoll", Report, Out);
    ASSERT_FALSE(HasFatalFailure());

    // Every check of a full roll holds for the manoeuvre as the vehicle flies it.
    const FJsonObject Section = SectionOf(Out);
    bool bPassed = false;
    bool bSectionPassed = false;
    ASSERT_TRUE(Out.TryGetBoolField("passed", bPassed));
    ASSERT_TRUE(Section.TryGetBoolField("passed", bSectionPassed));
    EXPECT_TRUE(bPassed);
    EXPECT_TRUE(bSectionPassed) << FJson::Write(Section);
    std::int64_t Phase = 0;
    std::int64_t CaptureMask = 0;
    // The start values here all differ from the expected results, so a getter that reported
    // success without writing a value would still fail the test.
    std::int64_t HitsDuringRoll = -2;
    std::int64_t Requests = 0;
    double ForbiddenForce = -1.0;
    ASSERT_TRUE(Section.TryGetInt64Field("phase", Phase));
    ASSERT_TRUE(Section.TryGetInt64Field("captureMask", CaptureMask));
    ASSERT_TRUE(Section.TryGetInt64Field("bodyHitsDuringRoll", HitsDuringRoll));
    ASSERT_TRUE(Section.TryGetInt64Field("shortcutCount", Requests));
    ASSERT_TRUE(Section.TryGetNumberField("maximumForbiddenBankForceN", ForbiddenForce));
    EXPECT_EQ(Phase, 12);
    EXPECT_EQ(Requests, 1);
    EXPECT_EQ(HitsDuringRoll, 0) << "both hit marks were taken and nothing struck the body between them";
    EXPECT_EQ(ForbiddenForce, 0.0);
    // The climb and the landing last many frames; a few middle phases may pass within one.
    EXPECT_EQ(CaptureMask & 1, 1);
    // Bit phase - 1 stands for a phase, so 1 is phase 1, the climb, and 1024, which is 1 << 10, is
    // phase 11.
    EXPECT_EQ(CaptureMask & 1024, 1024);

    std::vector<FJsonValue> Captures;
    ASSERT_TRUE(Section.TryGetArrayField("captures", Captures));
    // Starts below the first phase; requiring each capture to exceed the last rules out both
    // repeats and disorder.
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
        EXPECT_EQ(Path, GetAutoRollPhaseCapturePath(Report, static_cast<std::int32_t>(CapturePhase)));
        LastPhase = CapturePhase;
        // Rebuilds the mask from the list, phase 4 adding 8, so that the comparison below proves
        // the two records name the same phases.
        Bits |= std::int64_t{1} << (CapturePhase - 1);
    }
    EXPECT_EQ(Bits, CaptureMask);
    std::vector<FJsonValue> PhaseTimes;
    ASSERT_TRUE(Section.TryGetArrayField("phaseTimesS", PhaseTimes));
    // One entry for each of the eleven flown phases; phase 12 is the finished landing.
    EXPECT_EQ(PhaseTimes.size(), 11u);
}

TEST_F(KorvathVehicleAutoRollTest, SamplesStopAtTheLimitAndTheReportSaysHowManyWereKept)
{
    StartFlying(250.0);
    BecomeTest("RcsAutoRoll", SavedDir + "/limit.json");
    {
        FScopeLock Lock(Car->VehicleLock);
        const FKorvathChassisState Chassis;
        // Goes five past the limit, so the exact size checked below shows both that the store
        // fills and that further samples are dropped. The default arguments suffice because only
        // the count matters.
        for (std::size_t Step = 0; Step < AutoRollSampleLimit + 5; ++Step)
        {
            Car->RecordAutoRollTestSample(Chassis, FKorvathRcsFlightCommand(), FKorvathDriverInput(), 4);
        }
        EXPECT_EQ(Car->AutoRollTest.Samples.size(), AutoRollSampleLimit);
    }
    FJsonObject Out;
    // Only the sample count is checked; a vehicle fed default samples isn't expected to pass or
    // fail in any particular way.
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
    // Paused so that the physics doesn't move on from the phase written by hand below.
    Car->SetSimulationPaused(true);
    {
        FScopeLock Lock(Car->VehicleLock);
        Car->AutoRoll.Phase = 3;
    }
    // These frames must leave the mask at 0 as well: a phase marked as done without a path would
    // not be photographed once a path is given.
    Drive(3);
    EXPECT_TRUE(Car->AutoRollTest.Captures.empty());
    EXPECT_EQ(Car->AutoRollTest.CaptureMask, 0u);

    Car->Switches.Run.ReportPath = SavedDir + "/shots/run.json";
    Drive(3);
    // Phase 3 sets bit 2, which is 4. The phase stays the same for three frames, yet a single
    // capture is kept.
    EXPECT_EQ(Car->AutoRollTest.CaptureMask, 4u) << "phase 3, once";
    ASSERT_EQ(Car->AutoRollTest.Captures.size(), 1u);
}

// The coasting approach driven by the run's own controls, then flight and the manoeuvre from the scripted pilot once
// the approach let go, over a box or a rock the run places in the path.
TEST_F(KorvathVehicleAutoRollTest, CoastingRunsJumpTheirObstacleWithTheDrivelineDisengaged)
{
    for (const char* Name : {"RcsAutoRollCoastObstacle", "RcsAutoRollTerrainCoastRocks"})
    {
        SCOPED_TRACE(Name);
        FlyCoastingRun(Name);
        // A fatal failure returns only from FlyCoastingRun. Without this check the loop would go
        // on to start the second run after a broken first one.
        if (HasFatalFailure())
        {
            return;
        }
        // Needed between the runs, because RunSelfTest starts the input module and the engine
        // afresh each time.
        EndRun();
    }
}

// Flies one run and checks its coasting record. The engine is still up on return, since the
// obstacle and the practice rocks are read from the live vehicle; the caller ends the run.
void KorvathVehicleAutoRollTest::FlyCoastingRun(const char* Name)
{
    FJsonObject Out;
    // Both runs use the same file name. RunSelfTest makes sure that the current run wrote its
    // report before reading it, so the first run's file can't pass for the second's.
    RunSelfTest(Name, TestSavedDir() + "/coast.json", Out);
    ASSERT_FALSE(HasFatalFailure());

    const FJsonObject Section = SectionOf(Out);
    FJsonObject Coasting;
    ASSERT_TRUE(Section.TryGetObjectField("coasting", Coasting));
    bool bSectionPassed = false;
    bool bCoastPassed = false;
    bool bObstaclePassed = false;
    bool bDisengaged = false;
    std::int64_t Overlaps = 0;
    std::int64_t Requests = 0;
    double Target = 0.0;
    double Release = -1.0;
    double Clearance = 0.0;
    ASSERT_TRUE(Section.TryGetBoolField("passed", bSectionPassed));
    ASSERT_TRUE(Section.TryGetInt64Field("shortcutCount", Requests));
    ASSERT_TRUE(Coasting.TryGetBoolField("passed", bCoastPassed));
    ASSERT_TRUE(Coasting.TryGetBoolField("obstaclePassed", bObstaclePassed));
    ASSERT_TRUE(Coasting.TryGetBoolField("transmissionDisengagedInFlight", bDisengaged));
    ASSERT_TRUE(Coasting.TryGetInt64Field("obstacleOverlapSamples", Overlaps));
    ASSERT_TRUE(Coasting.TryGetNumberField("targetSpeedMps", Target));
    ASSERT_TRUE(Coasting.TryGetNumberField("releaseTimeS", Release));
    ASSERT_TRUE(Coasting.TryGetNumberField("obstacleMinimumClearanceM", Clearance));
    EXPECT_EQ(Target, 15.0);
    EXPECT_GT(Release, 2.0) << "the approach reached its speed";
    EXPECT_EQ(Requests, 1);
    EXPECT_NE(Car->TestObstacle, nullptr);
    // The view compares characters; comparing the two const char pointers would compare addresses.
    if (std::string_view(Name) == "RcsAutoRollTerrainCoastRocks")
    {
        ASSERT_NE(Car->SceneController.Get(), nullptr);
        EXPECT_EQ(Car->SceneController.Get()->GetObstacleBoxes().size(), 1u) << "the run's rock is a practice rock";
    }
    EXPECT_TRUE(bObstaclePassed);
    // Asks for several samples over the obstacle, so that the clearance checked next, more than 5
    // cm, was measured during a real crossing.
    EXPECT_GE(Overlaps, 6);
    EXPECT_GT(Clearance, 0.05);
    EXPECT_TRUE(bDisengaged);
    EXPECT_TRUE(bCoastPassed) << FJson::Write(Coasting);
    EXPECT_TRUE(bSectionPassed) << FJson::Write(Section);
}
