/*
 * Drives the frame profiler with a clock that moves only when a test sets it, and checks the rows,
 * the CSV and JSON files and the request to exit. InitFromCommandLine must come first, since it
 * reads the switches and takes the start time. Steps and timings recorded between BeginFrame and
 * EndFrame then form one row, and the EndFrame that reaches the run length writes the report. The
 * clock, the command line and the exit request belong to the whole process, so the fixture resets
 * them around each test.
 */
#include "Drovane/Shared/KorvathPerformanceProfiler.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/PlatformTime.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

namespace
{
const std::string ProfilerFixtures = std::string(DROVANE_FIXTURES_DIR) + "/Shared/Profiler/";

// Replaces the platform clock for as long as the object lives. It starts at 100, so a profiler
// that used the raw clock reading instead of the time since its start would be off by 100 seconds.
class FTestClock : public IPlatformClock
{
public:
    FTestClock() { FPlatformTime::SetClockOverride(this); }
    ~FTestClock() override { FPlatformTime::SetClockOverride(nullptr); }
    double Seconds() const override { return Now; }
    double Now = 100.0;
};

// A three-point centreline in two sections: 10 m in section 0, then 5 m in section 1.
class FTestCourse : public IKorvathProfiledCourse
{
public:
    const void* GetIdentity() const override { return this; }
    std::string GetTrackId() const override { return "exhibition"; }
    std::vector<FKorvathProfileRoutePoint> GetCenterline() const override
    {
        return {{0.0, 0.0, 0, 0.0, 10.0}, {6.0, 8.0, 1, 0.0, 5.0}, {9.0, 12.0, 1, 5.0, 5.0}};
    }
    FKorvathProfileRouteProjection Project(const FVector& LocationMeters) const override
    {
        // Returns what the test put in NextProjection, whatever the location, and keeps the
        // location for a check of its units. Project is const, hence the mutable field.
        LastProjected = LocationMeters;
        return NextProjection;
    }
    FKorvathProfileTopology GetTopology() const override { return {40, 12, {{30, 8}, {10, 4}}}; }

    FKorvathProfileRouteProjection NextProjection;
    mutable FVector LastProjected;
};

// The CSV as rows of column name -> text.
std::vector<std::map<std::string, std::string>> ParseCsv(const std::string& Text)
{
    // The caller must cut off the byte-order mark, which would otherwise become part of the first
    // column's name.
    std::vector<std::vector<std::string>> Lines;
    std::istringstream Stream(Text);
    std::string Line;
    while (std::getline(Stream, Line))
    {
        // getline stops at the line feed and leaves the carriage return in the last cell.
        if (!Line.empty() && Line.back() == '\r')
        {
            Line.pop_back();
        }
        std::vector<std::string> Cells;
        std::istringstream LineStream(Line);
        std::string Cell;
        // Splits at every comma and knows no quoting. An empty cell at the end of a line is not
        // returned, so a row can be shorter than the header; its missing columns stay out of the
        // map, and at() would throw for them.
        while (std::getline(LineStream, Cell, ','))
        {
            Cells.push_back(Cell);
        }
        Lines.push_back(Cells);
    }
    std::vector<std::map<std::string, std::string>> Rows;
    for (size_t Index = 1; Index < Lines.size(); ++Index)
    {
        std::map<std::string, std::string> Row;
        for (size_t Column = 0; Column < Lines[0].size() && Column < Lines[Index].size(); ++Column)
        {
            Row[Lines[0][Column]] = Lines[Index][Column];
        }
        Rows.push_back(Row);
    }
    return Rows;
}

FJsonObject Summary(const FKorvathPerformanceProfiler& Profiler)
{
    return Profiler.BuildSummary(true);
}

double Number(const FJsonObject& Object, const char* Key)
{
    // An absent key fails here and also returns a number that no test expects, so the caller's
    // comparison fails as well.
    double Value = -12345.0;
    EXPECT_TRUE(Object.TryGetNumberField(Key, Value)) << Key;
    return Value;
}

// Members are built before SetUp and destroyed after TearDown, so the clock override outlasts the
// profiler local to each test.
class KorvathPerformanceProfilerTest : public testing::Test
{
protected:
    void SetUp() override { FExitRequest::Reset(); }
    void TearDown() override
    {
        FExitRequest::Reset();
        FCommandLine::Set("");
    }
    FTestClock Clock;
    FScratchDirectory Scratch;
};
} // namespace

TEST_F(KorvathPerformanceProfilerTest, WithoutTheSwitchEveryCallIsInert)
{
    // An empty KorvathProfile counts as no switch, and the run length given beside it starts
    // nothing.
    FCommandLine::Set("KorvathProfileSeconds=30 KorvathProfile=");
    FKorvathPerformanceProfiler Profiler;
    EXPECT_FALSE(Profiler.InitFromCommandLine());
    EXPECT_FALSE(Profiler.IsEnabled());
    Profiler.BeginFrame(0.016f);
    Profiler.RecordPhysicsStep(5.0, 1.0);
    Profiler.AddTiming(EKorvathProfileBucket::Visuals, 2.0);
    // Passes the 30 s asked for, so an active profiler would write its report and ask to exit in
    // EndFrame.
    Clock.Now += 100.0;
    Profiler.EndFrame(1.0, 1.0, FVector(), nullptr);
    EXPECT_TRUE(Profiler.GetRows().empty());
    EXPECT_FALSE(Profiler.WriteReport(true));
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    EXPECT_EQ(Profiler.ElapsedSeconds(), 0.0);
}

TEST_F(KorvathPerformanceProfilerTest, DurationEntrySpeedAndReservationFollowTheSwitches)
{
    // The run lasts 40 s by default and is kept to 20 to 120 s; course mode, which needs both
    // obstacle-course switches, allows up to 1800. The entry speed is kept to 0 to 25. Ordinary
    // runs reserve 30000 rows, while course mode reserves 300 per second and at least 30000: 500 s
    // gives 150000, and 40 s gives 12000, raised to 30000.
    const struct
    {
        const char* Switches;
        double Seconds;
        double EntrySpeed;
        int64_t ReservedRows;
        bool bCourseMode;
    } Cases[] = {
        {"", 40, 0, 30000, false},
        {"KorvathProfileSeconds=5", 20, 0, 30000, false},
        {"KorvathProfileSeconds=500", 120, 0, 30000, false},
        {"KorvathProfileSeconds=1e300", 120, 0, 30000, false},
        {"KorvathProfileSeconds=abc", 40, 0, 30000, false},
        {"KorvathProfileEntrySpeed=40", 40, 25, 30000, false},
        {"KorvathProfileEntrySpeed=-3", 40, 0, 30000, false},
        {"KorvathProfileEntrySpeed=12.5", 40, 12.5, 30000, false},
        {"KorvathObstacleCourseProfile KorvathProfileSeconds=500", 120, 0, 30000, false},
        {"KorvathObstacleCourseProfile KorvathObstacleCourseTest KorvathProfileSeconds=500", 500, 0, 150000, true},
        {"KorvathObstacleCourseProfile KorvathObstacleCourseTest KorvathProfileSeconds=5000", 1800, 0, 540000, true},
        {"KorvathObstacleCourseProfile KorvathObstacleCourseTest", 40, 0, 30000, true},
    };
    for (const auto& Case : Cases)
    {
        FCommandLine::Set(std::string("KorvathProfile=") + Scratch.Path("Run") + " " + Case.Switches);
        FKorvathPerformanceProfiler Profiler;
        // False is the answer for a first start, even when profiling is on; true means a recording
        // was already there. IsEnabled tells whether the switch took effect.
        EXPECT_FALSE(Profiler.InitFromCommandLine()) << Case.Switches;
        ASSERT_TRUE(Profiler.IsEnabled()) << Case.Switches;
        const FJsonObject Json = Summary(Profiler);
        EXPECT_EQ(Number(Json, "seconds"), Case.Seconds) << Case.Switches;
        EXPECT_EQ(Number(Json, "entrySpeedMps"), Case.EntrySpeed) << Case.Switches;
        EXPECT_EQ(Number(Json, "profileReservedRows"), static_cast<double>(Case.ReservedRows)) << Case.Switches;
        EXPECT_EQ(Profiler.IsCourseMode(), Case.bCourseMode) << Case.Switches;
    }
}

TEST_F(KorvathPerformanceProfilerTest, EachValueLandsInExactlyOneRow)
{
    FCommandLine::Set("KorvathProfile=" + Scratch.Path("Run"));
    FKorvathPerformanceProfiler Profiler;
    Profiler.InitFromCommandLine();

    Profiler.BeginFrame(0.02f);
    // Steps add up within the frame: 12 + 7 gives a total of 19 and 0.5 + 0.25 a wait of 0.75,
    // while the maximum keeps the larger step, 12.
    Profiler.RecordPhysicsStep(12.0, 0.5);
    Profiler.RecordPhysicsStep(7.0, 0.25);
    Profiler.AddSceneQueryCounts(4, 1, 2);
    Profiler.AddSceneQueryCounts(6, 0, 1);
    Profiler.AddSolidContactTimings({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Profiler.AddSolidContactTimings({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    Profiler.AddTiming(EKorvathProfileBucket::Tires, 0.5);
    // Index 8 is the same bucket as Tires, so 0.5 + 0.25 gives 0.75. The 99s sent to 10 and -1
    // must not reach it.
    Profiler.AddTiming(8, 0.25);
    Profiler.AddTiming(10, 99.0);
    Profiler.AddTiming(-1, 99.0);
    Profiler.EndFrame(0, 0, FVector(), nullptr);

    // A frame with no recordings shows what is carried over: the sums and the maximum must start
    // again from zero.
    Profiler.BeginFrame(0.02f);
    Profiler.EndFrame(0, 0, FVector(), nullptr);

    ASSERT_EQ(Profiler.GetRows().size(), 2u);
    const FKorvathProfileRow& First = Profiler.GetRows()[0];
    EXPECT_EQ(First.PhysicsTotalMs, 19.0);
    EXPECT_EQ(First.PhysicsMaxMs, 12.0);
    EXPECT_EQ(First.PhysicsWaitMs, 0.75);
    EXPECT_EQ(First.PhysicsCallbacks, 2);
    EXPECT_EQ(First.SceneRays, 10u);
    EXPECT_EQ(First.SceneSkipped, 1u);
    EXPECT_EQ(First.SceneRegions, 3u);
    EXPECT_EQ(First.SolidContact[0], 2.0);
    EXPECT_EQ(First.SolidContact[11], 13.0);
    EXPECT_EQ(First.Timings[8], 0.75);

    const FKorvathProfileRow& Second = Profiler.GetRows()[1];
    EXPECT_EQ(Second.PhysicsTotalMs, 0.0);
    EXPECT_EQ(Second.PhysicsMaxMs, 0.0);
    EXPECT_EQ(Second.PhysicsCallbacks, 0);
    EXPECT_EQ(Second.SceneRays, 0u);
    EXPECT_EQ(Second.SolidContact[11], 0.0);
    EXPECT_EQ(Second.Timings[8], 0.0) << "buckets start each frame at zero";
}

TEST_F(KorvathPerformanceProfilerTest, ConcurrentPhysicsStepsLoseNothing)
{
    FCommandLine::Set("KorvathProfile=" + Scratch.Path("Run"));
    FKorvathPerformanceProfiler Profiler;
    Profiler.InitFromCommandLine();
    Profiler.BeginFrame(0.02f);

    constexpr int Threads = 4;
    // Must stay a multiple of 8: then each thread goes through whole cycles of the step times, and
    // its total does not depend on the Worker offset.
    constexpr int StepsPerThread = 20000;
    std::vector<std::thread> Workers;
    for (int Worker = 0; Worker < Threads; ++Worker)
    {
        Workers.emplace_back(
            [&Profiler, Worker]
            {
                for (int Step = 0; Step < StepsPerThread; ++Step)
                {
                    // Multiples of 1/8 add exactly, so any lost update shows in the total.
                    Profiler.RecordPhysicsStep(0.125 * (1 + (Step + Worker) % 8), 0.5);
                    Profiler.AddSceneQueryCounts(1, 2, 3);
                    Profiler.AddSolidContactTimings({0.5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
                }
            });
    }
    for (std::thread& Worker : Workers)
    {
        Worker.join();
    }
    // The frame ends after the join, so all 80000 steps fall into the one row.
    Profiler.EndFrame(0, 0, FVector(), nullptr);

    const FKorvathProfileRow& Row = Profiler.GetRows().at(0);
    EXPECT_EQ(Row.PhysicsCallbacks, Threads * StepsPerThread);
    // One cycle of eight steps adds 0.125 * (1 + ... + 8), which is 0.125 * 36 = 4.5 ms. Four
    // threads with 2500 cycles each give 45000 ms.
    EXPECT_EQ(Row.PhysicsTotalMs, Threads * (StepsPerThread / 8) * 0.125 * 36);
    EXPECT_EQ(Row.PhysicsWaitMs, Threads * StepsPerThread * 0.5);
    EXPECT_EQ(Row.PhysicsMaxMs, 1.0);
    EXPECT_EQ(Row.SceneRegions, 3u * Threads * StepsPerThread);
    EXPECT_EQ(Row.SolidContact[0], Threads * StepsPerThread * 0.5);
    EXPECT_EQ(Row.SolidContact[11], Threads * StepsPerThread * 1.0);
}

TEST_F(KorvathPerformanceProfilerTest, TimedRunWritesTheGoldenFilesAndExits)
{
    const std::string Base = Scratch.Path("Profiles/Deep/Run");
    FCommandLine::Set("KorvathProfile=" + Base +
                      " KorvathProfileSeconds=20 KorvathProfileEntrySpeed=4.5 KorvathProfileNoXInput"
                      " KorvathProfileNoTires KorvathVerifySceneQueries");
    FKorvathPerformanceProfiler Profiler;
    FKorvathEngineFrameStats Engine{8.5f, 6.25f, 7.75f, 1200, 345678, 41, true};
    // The source reads Engine by reference, so the changes below to its counter, focus and times
    // show up in the frames that follow.
    Profiler.SetEngineFrameSource([&Engine] { return Engine; });
    Profiler.SetGraphicsDiagnosticsSource(
        []
        {
            FJsonObject Graphics;
            Graphics.SetStringField("antiAliasing", "TSR");
            return Graphics;
        });
    Profiler.SetParallelContactDiagnosticsSource([](FJsonObject& Out) { Out.SetIntegerField("batches", 3); });
    EXPECT_FALSE(Profiler.InitFromCommandLine());

    auto Preparation = std::make_shared<FJsonObject>();
    Preparation->SetBoolField("ready", true);
    Clock.Now = 100.5;
    Profiler.SetTrackMaterialPreparation(Preparation);
    Profiler.SetEntrySeeded();
    Profiler.SetDeviceFacts({false, true, 2, 1});
    Profiler.CountLifecycleAction();

    FTestCourse Course;

    // Frame 1: no course yet, two physics steps, some game-thread timings.
    Clock.Now = 101.0;
    // 1/64 s is exact in binary, so the golden text does not depend on how a float is rounded.
    Profiler.BeginFrame(0.015625f);
    Profiler.RecordPhysicsStep(12.0, 0.5);
    Profiler.RecordPhysicsStep(7.0, 0.25);
    Profiler.AddSceneQueryCounts(8, 2, 4);
    Profiler.AddSolidContactTimings({0.5, 1.5, 0.25, 0.125, 4, 1, 0, 96, 12, 30, 7, 2});
    Profiler.AddTiming(EKorvathProfileBucket::Controls, 0.375);
    Profiler.AddTiming(EKorvathProfileBucket::BridgeWait, 0.0625);
    Clock.Now = 101.003;
    Profiler.EndFrame(3.5, 0.4, FVector(150.0, -220.0, 96.5), nullptr);
    // The row was closed with engine frame 41. Moving the counter to 42 makes the next camera
    // observation belong to a different engine frame, so the row must not take it; after frame 2
    // the counter is still 42 and the observation is taken.
    Engine.FrameCounter = 42;
    Profiler.RecordCameraObservation(0.75, true); // a later engine frame: not attached

    // Frame 2: on the course's second segment, the camera observed in the same engine frame.
    Clock.Now = 110.25;
    Profiler.BeginFrame(0.015625f);
    Profiler.RecordPhysicsStep(4.5, 0.0);
    Course.NextProjection = {1, 0.25, 0.5};
    Clock.Now = 110.252;
    Engine.bViewportFocused = false;
    Profiler.EndFrame(12.25, 9.6, FVector(725.0, 1000.0, 150.0), &Course);
    Profiler.RecordCameraObservation(0.875, true);
    EXPECT_EQ(Course.LastProjected, FVector(7.25, 10.0, 1.5)) << "the course is queried in metres";

    // Frame 3 reaches the run length: the report is written and the program asked to exit with success.
    Clock.Now = 120.5;
    Profiler.BeginFrame(0.015625f);
    Course.NextProjection = {0, 0.5, -0.25};
    Engine = {9.0f, 5.0f, 6.5f, 1100, 300000, 43, true};
    // The run began at 100, so this is 20.501 s in, past the 20 s asked for.
    Clock.Now = 120.501;
    Profiler.EndFrame(15.0, 19.75, FVector(300.0, 400.0, 100.0), &Course);

    EXPECT_TRUE(Profiler.IsReportWritten());
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_FALSE(FExitRequest::IsForced());
    EXPECT_EQ(FExitRequest::GetExitCode(), 0);

    const std::string Csv = FScratchDirectory::ReadBytes(Base + ".csv");
    const std::string Json = FScratchDirectory::ReadBytes(Base + ".json");
    ASSERT_TRUE(Csv.starts_with("\xEF\xBB\xBF"));
    ASSERT_TRUE(Json.starts_with("\xEF\xBB\xBF"));
    // Skips the three bytes of the byte-order mark checked above; the golden file is stored
    // without one.
    EXPECT_EQ(Csv.substr(3), FScratchDirectory::ReadBytes(ProfilerFixtures + "TimedRun.csv"));

    // The buffer size depends on this build's row layout; it is checked here and masked for the golden file.
    std::optional<FJsonObject> Parsed = FJson::ParseObject(Json);
    ASSERT_TRUE(Parsed);
    EXPECT_EQ(Number(*Parsed, "profileBufferBytes"),
              Number(*Parsed, "profileFinalCapacity") * static_cast<double>(sizeof(FKorvathProfileRow)));
    // Writing the parsed object again must give the same bytes, so masking one field below is the
    // only difference from the file on disk.
    EXPECT_EQ(FJson::Write(*Parsed), Json.substr(3)) << "the file is the writer's text";
    Parsed->SetIntegerField("profileBufferBytes", 0);
    EXPECT_EQ(FJson::Write(*Parsed), FScratchDirectory::ReadBytes(ProfilerFixtures + "TimedRun.json"));

    // Nothing more is recorded once the report is out.
    Clock.Now = 121.0;
    Profiler.BeginFrame(0.015625f);
    Profiler.EndFrame(1.0, 20.0, FVector(), &Course);
    EXPECT_EQ(Profiler.GetRows().size(), 3u);
    EXPECT_FALSE(Profiler.WriteReport(true));
}

TEST_F(KorvathPerformanceProfilerTest, UnwritableOutputEndsTheRunWithFailure)
{
    FScratchDirectory::WriteBytes(Scratch.Path("Blocker"), "x");
    FCommandLine::Set("KorvathProfile=" + Scratch.Path("Blocker/Profiles/Run") + " KorvathProfileSeconds=20");
    FKorvathPerformanceProfiler Profiler;
    Profiler.InitFromCommandLine();
    Clock.Now = 130.0;
    Profiler.BeginFrame(0.016f);
    Profiler.EndFrame(0, 0, FVector(), nullptr);

    // The flag means that the report was attempted, not that it succeeded; the exit code and the
    // reason carry the failure.
    EXPECT_TRUE(Profiler.IsReportWritten());
    EXPECT_TRUE(FExitRequest::IsExitRequested());
    EXPECT_EQ(FExitRequest::GetExitCode(), 1);
    EXPECT_EQ(FExitRequest::GetReason(),
              "The profiler could not create the folder " + Scratch.Path("Blocker/Profiles") + ".");
    EXPECT_FALSE(std::filesystem::exists(Scratch.Path("Blocker/Profiles")));
}

TEST_F(KorvathPerformanceProfilerTest, AFailedFileWriteNamesTheFileAndLeavesNoPartOfIt)
{
    const struct
    {
        const char* Blocked; // a folder stands where this output file goes, and the exit reason names it
        bool bCsvWritten;
    } Cases[] = {
        {"Run.csv", false},
        {"Run.json", true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Blocked);
        FExitRequest::Reset();
        const std::string Folder = Scratch.Path(std::string("Out-") + Case.Blocked);
        // The inner folder keeps the obstacle from being empty, so a plain rename or delete cannot
        // replace or remove it.
        std::filesystem::create_directories(Folder + "/" + Case.Blocked + "/Inside");
        FCommandLine::Set("KorvathProfile=" + Folder + "/Run KorvathProfileSeconds=20");
        // The start time is taken in InitFromCommandLine. The case before left the clock at 130;
        // starting from there would give a run of 0 s and no report.
        Clock.Now = 100.0;
        FKorvathPerformanceProfiler Profiler;
        Profiler.InitFromCommandLine();
        Clock.Now = 130.0;
        Profiler.BeginFrame(0.016f);
        Profiler.EndFrame(0, 0, FVector(), nullptr);

        ASSERT_TRUE(Profiler.IsReportWritten());
        EXPECT_EQ(FExitRequest::GetExitCode(), 1);
        EXPECT_EQ(FExitRequest::GetReason(), "The profiler could not write " + Folder + "/" + Case.Blocked + ".");
        EXPECT_EQ(std::filesystem::is_regular_file(Folder + "/Run.csv"), Case.bCsvWritten);
        EXPECT_TRUE(std::filesystem::is_directory(Folder + "/" + Case.Blocked + "/Inside"));
        std::vector<std::string> Names;
        for (const auto& Entry : std::filesystem::directory_iterator(Folder))
        {
            Names.push_back(Entry.path().filename().string());
        }
        // The two names are the blocked folder and the other output. With Run.csv blocked, the
        // second is Run.json, so the JSON is written even after the CSV has failed.
        EXPECT_EQ(Names.size(), 2u) << "no temporary file is left beside the outputs";
    }
}

TEST_F(KorvathPerformanceProfilerTest, ASecondStartKeepsTheRecording)
{
    const std::string Base = Scratch.Path("Run");
    FCommandLine::Set("KorvathProfile=" + Base + " KorvathProfileSeconds=20");
    FKorvathPerformanceProfiler Profiler;
    EXPECT_FALSE(Profiler.InitFromCommandLine());
    for (double Time : {101.0, 102.0})
    {
        Clock.Now = Time;
        Profiler.BeginFrame(0.016f);
        Profiler.EndFrame(0, 0, FVector(), nullptr);
    }

    // Another vehicle begins play: same process, same recording.
    Clock.Now = 103.0;
    // True tells the caller that a recording was already running and has been kept. Starting over
    // at 103 would give this frame a time of 0 instead of 3.
    EXPECT_TRUE(Profiler.InitFromCommandLine());
    Profiler.SetTrackMaterialPreparation(std::make_shared<FJsonObject>());
    Profiler.BeginFrame(0.016f);
    Profiler.EndFrame(0, 0, FVector(), nullptr);

    ASSERT_EQ(Profiler.GetRows().size(), 3u);
    EXPECT_EQ(Profiler.GetRows()[0].WallSeconds, 1.0);
    EXPECT_EQ(Profiler.GetRows()[2].WallSeconds, 3.0) << "the clock keeps its origin";
    EXPECT_EQ(Profiler.ElapsedSeconds(), 3.0);
}

TEST_F(KorvathPerformanceProfilerTest, CourseModeTracksPhasesAndWritesOnce)
{
    const std::string Base = Scratch.Path("Course/Run");
    FCommandLine::Set("KorvathProfile=" + Base +
                      " KorvathObstacleCourseProfile KorvathObstacleCourseTest KorvathProfileSeconds=20");
    FKorvathPerformanceProfiler Profiler;
    Profiler.InitFromCommandLine();
    ASSERT_TRUE(Profiler.IsCourseMode());

    // Time is on the absolute clock, so subtract 100 for the time in the run: Frame(102.0) gives a
    // row at 2 s.
    const auto Frame = [&](double Time)
    {
        Clock.Now = Time;
        Profiler.BeginFrame(0.016f);
        Profiler.EndFrame(0, 0, FVector(), nullptr);
    };
    Frame(101.0); // no phase yet
    Clock.Now = 101.5;
    Profiler.SetAuditPhase("Trial A", "Approach", true);
    // Counts from the current time, 1.5 s into the run, for 1 s. The frame at 2 s is excluded and
    // the one at 3 s is not.
    Profiler.ExcludeBookkeeping(1.0); // rows before 2.5 s are bookkeeping
    Frame(102.0);
    Clock.Now = 103.0;
    Profiler.SetAuditPhase("Trial A", "Climb", true); // same trial still driving: the phase clock runs on
    Frame(103.0);
    Clock.Now = 104.0;
    Profiler.SetAuditPhase("Trial B", "Approach", true); // another trial restarts it
    Frame(105.0);
    Clock.Now = 106.0;
    Profiler.SetAuditPhase("", "Settle", false);
    Frame(106.0);
    Frame(120.0); // the run length: the report is written, the program keeps running

    EXPECT_TRUE(Profiler.IsReportWritten());
    EXPECT_FALSE(FExitRequest::IsExitRequested());
    EXPECT_FALSE(Profiler.FinishCourseRun()) << "written once only";

    const auto Rows = ParseCsv(FScratchDirectory::ReadBytes(Base + ".csv").substr(3));
    ASSERT_EQ(Rows.size(), 6u);
    // Phase times count from the last restart: 102 - 101.5 is 0.5, 103 - 101.5 is 1.5 in the same
    // trial, and 105 - 104 is 1.0 after Trial B begins. An inactive phase shows 0, and an empty
    // trial name is written as None.
    const struct
    {
        const char* Trial;
        const char* Phase;
        const char* Active;
        const char* Excluded;
        const char* DrivePhase;
    } Expected[] = {
        {"None", "None", "0", "0", "0.000000"},     {"Trial A", "Approach", "1", "1", "0.500000"},
        {"Trial A", "Climb", "1", "0", "1.500000"}, {"Trial B", "Approach", "1", "0", "1.000000"},
        {"None", "Settle", "0", "0", "0.000000"},   {"None", "Settle", "0", "0", "0.000000"},
    };
    for (size_t Index = 0; Index < Rows.size(); ++Index)
    {
        EXPECT_EQ(Rows[Index].at("audit_trial"), Expected[Index].Trial) << "row " << Index;
        EXPECT_EQ(Rows[Index].at("audit_phase"), Expected[Index].Phase) << "row " << Index;
        EXPECT_EQ(Rows[Index].at("active_drive"), Expected[Index].Active) << "row " << Index;
        EXPECT_EQ(Rows[Index].at("bookkeeping_excluded"), Expected[Index].Excluded) << "row " << Index;
        EXPECT_EQ(Rows[Index].at("drive_phase_s"), Expected[Index].DrivePhase) << "row " << Index;
        EXPECT_EQ(Rows[Index].at("track_id"), "unknown") << "row " << Index;
        EXPECT_EQ(Rows[Index].at("route_segment"), "-1") << "row " << Index;
    }

    std::string Summary = FScratchDirectory::ReadBytes(Base + ".json");
    std::optional<FJsonObject> Parsed = FJson::ParseObject(Summary);
    ASSERT_TRUE(Parsed);
    bool bAuditManaged = false;
    ASSERT_TRUE(Parsed->TryGetBoolField("auditManaged", bAuditManaged));
    EXPECT_TRUE(bAuditManaged);
    // No frame was given a course, so there is no topology to report; the same cause leaves
    // track_id unknown and route_segment at -1.
    EXPECT_FALSE(Parsed->HasField("trackMeshTopology"));

    // A second recording in the same process must not overwrite the files.
    EXPECT_TRUE(Profiler.InitFromCommandLine());
    Frame(130.0);
    EXPECT_EQ(Profiler.GetRows().size(), 6u);
    EXPECT_EQ(FScratchDirectory::ReadBytes(Base + ".json"), Summary);
}

TEST_F(KorvathPerformanceProfilerTest, FinishCourseRunReportsAFailedWrite)
{
    FScratchDirectory::WriteBytes(Scratch.Path("Blocker"), "x");
    FCommandLine::Set("KorvathProfile=" + Scratch.Path("Blocker/Run") +
                      " KorvathObstacleCourseProfile KorvathObstacleCourseTest");
    FKorvathPerformanceProfiler Profiler;
    Profiler.InitFromCommandLine();
    Profiler.BeginFrame(0.016f);
    Profiler.EndFrame(0, 0, FVector(), nullptr);
    // The clock has not moved, so only this call can start the write. It reports the failure by
    // its return value, with no request to exit, and the report still counts as written.
    EXPECT_FALSE(Profiler.FinishCourseRun());
    EXPECT_TRUE(Profiler.IsReportWritten());
    EXPECT_FALSE(FExitRequest::IsExitRequested());
}
