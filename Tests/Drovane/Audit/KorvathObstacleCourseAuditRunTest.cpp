/*
 * Runs the obstacle audit inside a live game world and checks its phases, captures, sample rows,
 * gap flags and failure endings. The fixture offers two ways in: StartRegistered lets the game
 * create the audit as a subsystem, and AloneWithVehicle makes one beside a game that already runs.
 * Time comes from FAuditClock, which the tests advance by hand, so each frame first moves the
 * clock and then ticks the engine. The audit clock, the subsystem registration and the exit
 * request outlive a single test or case, so they have to be put back before the next one starts.
 */
#include "Drovane/Audit/KorvathObstacleCourseAudit.h"

#include "Drovane/Audit/KorvathObstacleAuditTestAccess.h"
#include "Drovane/Environment/KorvathEnvironment.h"
#include "Drovane/Vehicle/KorvathVehicleTestWorld.h"
#include "Engine/Core/AuditClock.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Framework/GameInstance.h"
#include "Engine/Render/ScreenshotRequest.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using FAccess = FKorvathObstacleAuditTestAccess;

// The game with the audit clock in the test's hands; the audit either registered as the module registers it (the
// whole run) or made alone beside a vehicle (one step at a time).
class KorvathObstacleCourseAuditRun : public KorvathVehicleTestWorld
{
protected:
    // The clock is taken over before a test starts the engine or makes an audit, so no audit
    // begins on a clock that the test doesn't control.
    void SetUp() override { FAuditClock::Start(true); }
    void TearDown() override
    {
        // Audits made alone belong to no game instance, so the fixture releases them itself,
        // before the base class takes the world down.
        for (UKorvathObstacleCourseAudit* Audit : Alone)
        {
            Audit->MarkAsGarbage();
        }
        KorvathVehicleTestWorld::TearDown();
        // Without a renderer a capture the audit asked for stays pending; it must not reach a later test.
        FScreenshotRequest::Cancel();
        // Also covers a test that stopped at a failed ASSERT in the middle of its loop, before it
        // could unregister the class itself.
        if (bRegistered)
        {
            UGameInstance::UnregisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        }
        FAuditClock::Start(false);
    }
    void StartRegistered(const std::string& Switches)
    {
        // Registration has to come before StartOn, as the game instance made there creates its
        // subsystems from the registered classes.
        UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        bRegistered = true;
        StartOn(KorvathMaps::MainScreen, "KorvathObstacleCourseTest " + Switches);
    }
    UKorvathObstacleCourseAudit* Registered() const
    {
        return Engine->GetGameInstance()->GetSubsystem<UKorvathObstacleCourseAudit>();
    }
    // An audit of its own on the running game's command line, holding the game's vehicle.
    UKorvathObstacleCourseAudit* AloneWithVehicle()
    {
        UKorvathObstacleCourseAudit* Audit = NewObject<UKorvathObstacleCourseAudit>();
        Alone.push_back(Audit);
        // Initialize reads the command line of the running game, so StartOn must have been called
        // first. The vehicle is set afterwards by hand, because this audit doesn't go through the
        // phases that would find it.
        Audit->Initialize();
        FAccess::SetVehicle(*Audit, Vehicle());
        return Audit;
    }
    // One frame of Seconds on the audit clock.
    void Frame(double Seconds = 1.0 / 60.0)
    {
        // The clock moves first, so that the tick that follows already sees the new time.
        FAuditClock::AdvanceFrame(Seconds);
        RunFrames(1);
    }
    // Gives nothing when the file can't be read, so a caller can tell a missing report from one
    // with wrong content.
    std::optional<FJsonObject> ReadReport() const
    {
        std::string Text;
        if (FFileHelper::LoadFileToString(Text, SavedDir + "/Validation/ObstacleCourse/ObstacleCourseReport.json") !=
            EFileReadStatus::Ok)
        {
            return std::nullopt;
        }
        return FJson::ParseObject(Text);
    }
    static std::vector<std::string> Lines(const std::string& Csv)
    {
        std::vector<std::string> Result;
        std::size_t Start = 0;
        // Only text closed by CRLF becomes a line: "a\r\nb\r\n" gives a and b, while a last piece
        // without its line end is dropped. The row counts in the tests therefore also prove that
        // each row was ended.
        for (std::size_t End = Csv.find("\r\n"); End != std::string::npos; End = Csv.find("\r\n", Start))
        {
            Result.push_back(Csv.substr(Start, End - Start));
            Start = End + 2;
        }
        return Result;
    }
    static std::vector<std::string> Fields(const std::string& Line)
    {
        std::vector<std::string> Result;
        std::stringstream Stream(Line);
        // Splits at each comma without regard to quotes. An empty field in the middle is kept, but
        // one after a final comma is not, so a row that ends in an empty field comes out one
        // short.
        for (std::string Field; std::getline(Stream, Field, ',');)
        {
            Result.push_back(Field);
        }
        return Result;
    }
    static std::string Fixed(double Value, int Digits)
    {
        char Text[64];
        // Formats a number the way the CSV does, so that expected and written text can be compared
        // as strings, without a tolerance.
        std::snprintf(Text, sizeof(Text), "%.*f", Digits, Value);
        return Text;
    }

    // True while the audit class is registered with the game instance; TearDown relies on it, so
    // code that registers or unregisters the class must keep it in step.
    bool bRegistered = false;
    std::vector<UKorvathObstacleCourseAudit*> Alone;
};
} // namespace

TEST_F(KorvathObstacleCourseAuditRun, CapturesOnlyRunWalksItsPhasesAndEndsOnItsVerdict)
{
    using EPhase = EKorvathObstacleAuditPhase;
    // One run of the whole audit: its switches, the phases in the order they must appear, and the
    // file stems of the captures in the order they must be asked for.
    struct FCase
    {
        const char* Switches;
        std::vector<EPhase> Phases;
        std::vector<std::string> Captures;
    };
    const FCase Cases[] = {
        {"KorvathObstacleCourseAuditMode=Overview",
         {EPhase::Boot, EPhase::Arrival, EPhase::WorldSettle, EPhase::Night, EPhase::Overview, EPhase::CloseOverview,
          EPhase::Details, EPhase::Done},
         {"NightOverview", "Overview", "CloseOverview", "StartDetails", "BarrierDetails", "EdgeGuideDetails",
          "SupportDetails", "BankDetails", "RockBlockDetails"}},
        // The profile takes no captures and skips the details.
        {"KorvathObstacleCourseAuditMode=overview KorvathObstacleCourseProfile",
         {EPhase::Boot, EPhase::Arrival, EPhase::WorldSettle, EPhase::Night, EPhase::Overview, EPhase::CloseOverview,
          EPhase::Done},
         {}},
    };
    for (const FCase& Case : Cases)
    {
        StartRegistered(Case.Switches);
        UKorvathObstacleCourseAudit* Audit = Registered();
        ASSERT_NE(Audit, nullptr);
        ASSERT_TRUE(Audit->IsActive()) << Case.Switches;
        // The starting phase is stored by hand because the loop records only changes.
        std::vector<EPhase> Phases = {Audit->GetObstaclePhase()};
        std::vector<std::string> Captures;
        double ArrivalSeconds = -1.0;
        // 60 * 240 frames of 1/60 s are 240 s on the audit clock, well above the dwells.
        std::optional<float> ArrivalHour;
        // 40 s of dwells and the travel, with room to spare; a run that hangs fails here, not on a time-out.
        for (int Count = 0; Count < 60 * 240 && !Audit->IsFinished(); ++Count)
        {
            // The start screen fades out on the wall clock before it travels, while these frames take almost no
            // time: the audit's own clock waits for the travel, so that its 90 s limit measures the travel itself.
            const bool bTravelling = Audit->GetObstaclePhase() == EPhase::Arrival && Vehicle() == nullptr;
            // Both conditions are needed: the vehicle appears only with the new world, and before
            // Arrival the audit needs its clock to run for the selection to happen at all.
            if (bTravelling)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // A step of zero still ticks the engine, so the travel goes on while the audit's time
            // stands still.
            Frame(bTravelling ? 0.0 : 1.0 / 60.0);
            if (Audit->GetObstaclePhase() != Phases.back())
            {
                Phases.push_back(Audit->GetObstaclePhase());
                if (Phases.back() == EPhase::Arrival)
                {
                    ArrivalSeconds = Audit->ElapsedSeconds();
                }
                // The hour is read on entry to WorldSettle, ahead of the Night and Overview
                // phases, so it is still the user's own and can be compared with what the profile
                // restores.
                if (Phases.back() == EPhase::WorldSettle && Vehicle() != nullptr && Vehicle()->SceneController.Get())
                {
                    ArrivalHour = Vehicle()->SceneController.Get()->GetHour();
                }
            }
            // Taking the request also removes it, which stands in for the renderer that would
            // otherwise serve it; the stem drops folder and extension and leaves the capture's
            // name.
            if (const std::optional<FScreenshotRequest::FPending> Pending = FScreenshotRequest::TakePending())
            {
                Captures.push_back(std::filesystem::path(Pending->FilePath).stem().string());
            }
        }
        // The recorded problems are joined into one text, so that a wrong phase list shows at once
        // why the run left its path.
        std::string ProblemTexts;
        for (const FJsonValue& Problem : Audit->GetProblems())
        {
            FJsonObject Object;
            std::string Message;
            if (Problem.TryGetObject(Object))
            {
                static_cast<void>(Object.TryGetStringField("message", Message));
            }
            ProblemTexts += " [" + Message + "]";
        }
        ASSERT_TRUE(Audit->IsFinished()) << Case.Switches << " stopped in phase " << static_cast<int>(Phases.back());
        ASSERT_EQ(Phases, Case.Phases) << Case.Switches << ProblemTexts;
        EXPECT_EQ(Captures, Case.Captures) << Case.Switches;
        // The selection waits 0.4 s even though the selector is shown at once.
        EXPECT_GT(ArrivalSeconds, 0.4) << Case.Switches;

        const std::optional<FJsonObject> Report = ReadReport();
        ASSERT_TRUE(Report.has_value()) << Case.Switches;
        bool bCompleted = false;
        bool bPassed = false;
        EXPECT_TRUE(Report->TryGetBoolField("completed", bCompleted) && bCompleted) << Case.Switches;
        ASSERT_TRUE(Report->TryGetBoolField("passed", bPassed)) << Case.Switches;
        // The verdict isn't fixed here: the run may pass or fail on its map checks, but report,
        // failure count and exit code must agree with each other.
        EXPECT_EQ(bPassed, Audit->GetFailureCount() == 0) << Case.Switches;
        EXPECT_EQ(FExitRequest::GetExitCode(), bPassed ? 0 : 1) << Case.Switches;
        // The profile gives the user's hour back before the trials and says which it was.
        FJsonObject Environment;
        double ProfileHour = -1.0;
        const bool bProfile = Audit->IsProfileMode();
        EXPECT_EQ(Report->TryGetObjectField("profileEnvironment", Environment), bProfile) << Case.Switches;
        if (bProfile)
        {
            ASSERT_TRUE(ArrivalHour.has_value());
            // Compared exactly, as the hour must come back as the same value and not as a rounded
            // one.
            EXPECT_TRUE(Environment.TryGetNumberField("profileHour", ProfileHour) && ProfileHour == *ArrivalHour);
            EXPECT_EQ(Vehicle()->SceneController.Get()->GetHour(), *ArrivalHour);
        }
        else
        {
            EXPECT_EQ(Vehicle()->SceneController.Get()->GetHour(), 15.0f);
            EXPECT_FALSE(Vehicle()->SceneController.Get()->Weather.FogEnabled);
        }
        // The engine stops before the class is unregistered, and the exit request is cleared last,
        // so the next case starts with no audit, no registration and no exit code from this one.
        StopEngine();
        UGameInstance::UnregisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        bRegistered = false;
        FExitRequest::Reset();
    }
}

TEST_F(KorvathObstacleCourseAuditRun, SampleRowsFollowTheVehicleAtMostTwentyTimesASecond)
{
    StartOn(KorvathMaps::BasicTest, "KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=GapRcs");
    RunFrames(30);
    UKorvathObstacleCourseAudit* Audit = AloneWithVehicle();
    ASSERT_NE(Vehicle(), nullptr);
    Audit->SetDriveControls(0.25, 0.5, -0.75, 0.125);
    // The audit has just been made, so its first row is stamped 1.000000 s.
    FAuditClock::AdvanceFrame(1.0);
    Audit->SampleTrial();
    // Less than 0.05 s later: no second row; 0.05 s after the first: one.
    FAuditClock::AdvanceFrame(0.03);
    Audit->SampleTrial();
    EXPECT_EQ(Lines(Audit->GetSampleCsv()).size(), 2u);
    FAuditClock::AdvanceFrame(0.03);
    // This mode has a single trial at index 0, so index 1 lies past the end; the row must then
    // carry the name Overview and stage -1 instead of reading beyond the list.
    FAccess::SelectTrialIndex(*Audit, 1);
    // The clock stands at 1.06 s, only 0.03 s after the refused call but 0.06 s after the last
    // written row. The row appears because the interval counts from the last row and not from the
    // last call.
    Audit->SampleTrial();

    const std::vector<std::string> Rows = Lines(Audit->GetSampleCsv());
    ASSERT_EQ(Rows.size(), 3u);
    EXPECT_EQ(Rows[0], UKorvathObstacleCourseAudit::SampleCsvHeader);
    // The world measures in centimetres and the samples in metres, hence the factor 0.01.
    const FVector Location = Vehicle()->GetChassisLocation() * 0.01;
    const FKorvathRcsState Rcs = Vehicle()->GetRcsState();
    struct FRow
    {
        std::string Wall;
        const char* Trial;
        const char* Stage;
    };
    const FRow Expected[] = {{Fixed(1.0, 6), "GapRcs", "8"}, {Fixed(1.06, 6), "Overview", "-1"}};
    for (std::size_t Index = 0; Index < std::size(Expected); ++Index)
    {
        const std::vector<std::string> Row = Fields(Rows[Index + 1]);
        ASSERT_EQ(Row.size(), 23u) << Rows[Index + 1];
        EXPECT_EQ(Row[0], Expected[Index].Wall);
        EXPECT_EQ(Row[1], Expected[Index].Trial);
        EXPECT_EQ(Row[2], Expected[Index].Stage);
        EXPECT_EQ(Row[3], Fixed(Location.X, 6));
        EXPECT_EQ(Row[4], Fixed(Location.Y, 6));
        EXPECT_EQ(Row[5], Fixed(Location.Z, 6));
        EXPECT_EQ(Row[11], Fixed(Rcs.AirKg, 6));
        // Fields 14 to 17 are throttle, brake, steering and collective, here with five decimals
        // where the other numbers have six.
        EXPECT_EQ(std::vector<std::string>(Row.begin() + 14, Row.begin() + 18),
                  (std::vector<std::string>{"0.25000", "0.50000", "-0.75000", "0.12500"}));
        EXPECT_EQ(Row[20], Fixed(Rcs.PressureBar, 6));
        EXPECT_EQ(Row[22], "0");
    }
    // The vehicle stands on its wheels.
    EXPECT_EQ(Fields(Rows[1])[10], std::to_string(FAccess::GetMaxGroundedWheels(*Audit)));
    EXPECT_EQ(FAccess::GetMaxGroundedWheels(*Audit), 4);

    // A problem with a live vehicle says where it was and what air it had.
    FAccess::SelectTrialIndex(*Audit, 0);
    Audit->Check(false, "Where");
    FJsonObject Problem;
    ASSERT_TRUE(Audit->GetProblems().back().TryGetObject(Problem));
    EXPECT_EQ(Problem.GetKeys(),
              (std::vector<std::string>{"message", "trialIndex", "trial", "xM", "yM", "zM", "airKg"}));
    double X = 0.0;
    // The report keeps the full double, so this compares exactly, unlike the rounded text of the
    // CSV.
    EXPECT_TRUE(Problem.TryGetNumberField("xM", X) && X == Location.X);

    // With a live vehicle the active trial carries the vehicle's readings, ending with its four wheels.
    FJsonObject Active;
    ASSERT_TRUE(Audit->BuildReport(false).TryGetObjectField("activeTrial", Active));
    std::vector<FJsonValue> Wheels;
    ASSERT_TRUE(Active.TryGetArrayField("wheelContacts", Wheels));
    EXPECT_EQ(Wheels.size(), 4u);
    EXPECT_EQ(Active.GetKeys().back(), "wheelContacts");
    std::string Pilot;
    EXPECT_TRUE(Active.TryGetStringField("pilotProfile", Pilot) && Pilot == "ordinary-automatic-feature-driver");
}

TEST_F(KorvathObstacleCourseAuditRun, GapIsEnteredOnlyInAGapTrialAndLeftBeyondItsLength)
{
    StartOn(KorvathMaps::BasicTest, "KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=All");
    RunFrames(30);
    ASSERT_NE(Vehicle(), nullptr);
    // One vehicle position relative to a 10 m gap. Both ends count as inside, so 0 and 10 enter
    // while -1 and 12 do not. Leaving needs neither a gap trial nor an earlier entry: 12 m along
    // is enough in any of the listed trials, and also with none.
    struct FCase
    {
        const char* Name;
        std::int32_t Trial; // 0 a stage trial, 15 GapNoRcs, 16 GapRcs, 17 none
        double AlongM;      // where the vehicle stands along the gap from its start
        bool bEntered;
        bool bExited;
    };
    const FCase Cases[] = {
        {"gap trial inside", 16, 5.0, true, false},      {"gap trial at the start", 15, 0.0, true, false},
        {"gap trial at the end", 16, 10.0, true, false}, {"gap trial before", 16, -1.0, false, false},
        {"gap trial beyond", 15, 12.0, false, true},     {"stage trial inside", 0, 5.0, false, false},
        {"stage trial beyond", 0, 12.0, false, true},    {"no trial beyond", 17, 12.0, false, true},
    };
    const FVector Location = Vehicle()->GetChassisLocation() * 0.01;
    for (const FCase& Case : Cases)
    {
        // A new audit for each case, as the entered and exited flags and the lowest height would
        // otherwise carry over from the case before.
        UKorvathObstacleCourseAudit* Audit = AloneWithVehicle();
        FKorvathObstacleGapGeometry Gap;
        Gap.Direction = {0.0, 1.0, 0.0};
        // The vehicle stays where it is and the gap is laid around it. With AlongM at 5 the start
        // lies 5 m back along Y, so the vehicle is 5 m into the gap. The start is also 0.5 m
        // higher than the vehicle, which must not keep it from counting as inside.
        Gap.Start = {Location.X, Location.Y - Case.AlongM, Location.Z + 0.5};
        Gap.LengthM = 10.0;
        FAccess::SetGap(*Audit, Gap);
        FAccess::SelectTrialIndex(*Audit, Case.Trial);
        FAuditClock::AdvanceFrame(1.0);
        Audit->SampleTrial();
        EXPECT_EQ(FAccess::HasEnteredGap(*Audit), Case.bEntered) << Case.Name;
        EXPECT_EQ(FAccess::HasExitedGap(*Audit), Case.bExited) << Case.Name;
        // The lowest height follows only samples inside the gap; otherwise it keeps its starting
        // value of 1e9.
        EXPECT_EQ(FAccess::GetMinGapBodyZM(*Audit), Case.bEntered ? Location.Z : 1e9) << Case.Name;
    }
}

TEST_F(KorvathObstacleCourseAuditRun, TickThatCannotGoOnEndsTheRunWithItsReason)
{
    using EPhase = EKorvathObstacleAuditPhase;
    // A state in which the next tick can't continue, with the message it must end on. Stage3 has
    // one trial at index 0, so trial 1 lies past the last and trial -1 before the first.
    struct FCase
    {
        const char* Name;
        std::uint8_t Phase;
        bool bVehicle;
        bool bEnvironment;
        std::int32_t Trial;
        double ClockSeconds; // added to the audit clock before the tick
        const char* Message;
    };
    const char* Sampling = "Physical sampling requires an active trial phase and valid trial index";
    const FCase Cases[] = {
        {"the whole-run limit", static_cast<std::uint8_t>(EPhase::Boot), false, true, 0,
         UKorvathObstacleCourseAudit::RunLimitSeconds + 1.0, "Obstacle audit exceeded its whole-run timeout"},
        {"no vehicle", static_cast<std::uint8_t>(EPhase::WorldSettle), false, true, 0, 0.0,
         "Obstacle vehicle disappeared during trial"},
        {"no environment", static_cast<std::uint8_t>(EPhase::Overview), true, false, 0, 0.0,
         "Obstacle environment disappeared"},
        {"the unused recovery phase", static_cast<std::uint8_t>(EPhase::Recover), true, true, 0, 0.0, Sampling},
        {"a phase outside the list", 200, true, true, 0, 0.0, Sampling},
        {"a trial phase past the last trial", static_cast<std::uint8_t>(EPhase::Settle), true, true, 1, 0.0, Sampling},
        {"a trial phase before the first trial", static_cast<std::uint8_t>(EPhase::Drive), true, true, -1, 0.0,
         Sampling},
    };
    for (const FCase& Case : Cases)
    {
        UGameInstance::RegisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        bRegistered = true;
        StartOn(KorvathMaps::BasicTest, "KorvathObstacleCourseTest KorvathObstacleCourseAuditMode=Stage3");
        UKorvathObstacleCourseAudit* Audit = Registered();
        ASSERT_NE(Audit, nullptr);
        ASSERT_TRUE(Audit->IsActive()) << Case.Name;
        ASSERT_NE(Vehicle(), nullptr);
        // The audit keeps no vehicle unless it is given one here, even though the world has one;
        // that is what the case without a vehicle relies on.
        if (Case.bVehicle)
        {
            FAccess::SetVehicle(*Audit, Vehicle());
        }
        if (!Case.bEnvironment)
        {
            Vehicle()->SceneController.Reset();
        }
        // Phase and trial are forced only after the start, just before the one tick under test, so
        // that no earlier frame can move them on.
        FAccess::SetPhaseNumber(*Audit, Case.Phase);
        FAccess::SelectTrialIndex(*Audit, Case.Trial);
        // Only the first case adds time, one second more than the whole-run limit; the others stay
        // below it, so the limit can't hide their own reason.
        FAuditClock::AdvanceFrame(Case.ClockSeconds);
        Frame();
        EXPECT_TRUE(Audit->IsFinished()) << Case.Name;
        ASSERT_FALSE(Audit->GetProblems().empty()) << Case.Name;
        // Only the first problem is compared: ending without a result for the requested trial can
        // add a further one behind it.
        FJsonObject First;
        std::string Message;
        ASSERT_TRUE(Audit->GetProblems()[0].TryGetObject(First));
        EXPECT_TRUE(First.TryGetStringField("message", Message) && Message == Case.Message)
            << Case.Name << ": " << Message;
        EXPECT_EQ(FExitRequest::GetExitCode(), 1) << Case.Name;
        StopEngine();
        UGameInstance::UnregisterSubsystemClass(UKorvathObstacleCourseAudit::StaticClass());
        bRegistered = false;
        FExitRequest::Reset();
    }
}
