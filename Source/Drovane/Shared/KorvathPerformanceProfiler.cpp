/*
 * Gathers one row of measurements per vehicle tick in memory and turns the rows into a CSV trace
 * and a JSON summary when the run ends. Initialisation reads the switches and opens the gate that
 * the recording calls test first; while it is closed they return at once. Within a tick,
 * BeginFrame clears the game-thread timings, AddTiming fills them, and EndFrame joins them with
 * the engine's numbers, the position on the course and the counters that the physics thread adds
 * to atomically. The camera observation comes after EndFrame and completes the newest row. The
 * report is written by EndFrame once the run length is reached, or earlier when a course run
 * finishes, and no row is added after that.
 */
#include "Drovane/Shared/KorvathPerformanceProfiler.h"

#include "Engine/Core/CommandLine.h"
#include "Engine/Core/ExitRequest.h"
#include "Engine/Core/FileHelper.h"
#include "Engine/Core/Paths.h"
#include "Engine/Core/PlatformTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace
{
// Covers the longest ordinary run of 120 s at 250 frames per second, or a 40 s run at 750.
constexpr int32_t DefaultReservedRows = 30000;
constexpr int32_t CourseRowsPerSecond = 300;
// The longest course run, 1800 s, asks for 540000 rows and stays below this.
constexpr int32_t MaximumCourseRows = 600000;

// These 59 names must keep the order in which BuildCsv appends its values; a column added or moved
// in one place needs the same change in the other. The ten timing columns follow
// EKorvathProfileBucket and the twelve solid_ columns follow the SolidContact array.
constexpr std::string_view CsvHeader =
    "wall_s,wall_frame_ms,world_delta_ms,speed_mps,game_thread_ms,render_thread_ms,gpu_ms,physics_total_ms,"
    "physics_max_ms,physics_wait_ms,physics_callbacks,vehicle_tick_ms,controls_ms,xinput_ms,directinput_ms,"
    "enumeration_ms,enumeration_count,visuals_ms,suspension_visuals_ms,tires_ms,bridge_wait_ms,scene_rays,"
    "scene_skipped,scene_regions,sim_s,x_m,y_m,z_m,route_stage,route_distance_m,solid_prepare_ms,"
    "solid_evaluate_ms,solid_terrain_gather_ms,solid_scene_collect_ms,solid_calls,solid_misses,solid_restores,"
    "solid_terrain_facets,solid_scene_facets,solid_planned_nodes,solid_active_line_nodes,solid_exact_calls,"
    "audit_trial,audit_phase,active_drive,focused,bookkeeping_excluded,route_segment,route_s_m,stage_along_m,"
    "stage_span_m,drive_phase_s,track_id,rhi_draw_calls,rhi_primitives,engine_frame,camera_postphysics_observed,"
    "exterior_camera_active,exterior_arm_fraction";

// A switch counts as given whether it stands alone or carries a value.
bool IsSwitchPresent(std::string_view Name)
{
    return FCommandLine::HasFlag(Name) || FCommandLine::Value(Name).has_value();
}

// Adds through a compare-and-exchange loop, so additions from several threads at once are all
// kept.
void AtomicAdd(std::atomic<double>& Target, double Value)
{
    double Current = Target.load(std::memory_order_relaxed);
    // A failed exchange loads the value now stored into Current, so the sum is formed anew from it
    // on the next try. Relaxed order is enough because no other data is published through these
    // counters.
    while (!Target.compare_exchange_weak(Current, Current + Value, std::memory_order_relaxed))
    {
    }
}

void AtomicMax(std::atomic<double>& Target, double Value)
{
    double Current = Target.load(std::memory_order_relaxed);
    // The loop ends without writing as soon as the stored value is at least as large. With 3
    // stored and 5 offered, another thread may store 7 first: the exchange fails, Current becomes
    // 7 and 7 stays.
    while (Current < Value && !Target.compare_exchange_weak(Current, Value, std::memory_order_relaxed))
    {
    }
}

// Appends values with the fixed formats of the CSV, independent of the C library's locale.
class FCsvLine
{
public:
    // Keeps a reference, so the text must outlive the line. A new object is needed for each row,
    // since the first value of an object gets no comma.
    explicit FCsvLine(std::string& InText) : Text(InText) {}

    FCsvLine& Fixed(double Value, int Precision)
    {
        Separate();
        // The largest double has 309 digits before the point; with a sign, the point and the 9
        // decimals used at most that makes 320 characters, so the conversion fits and its error
        // code needs no check.
        char Buffer[512];
        const auto Result = std::to_chars(Buffer, Buffer + sizeof(Buffer), Value, std::chars_format::fixed, Precision);
        Text.append(Buffer, Result.ptr);
        return *this;
    }
    FCsvLine& Integer(int64_t Value)
    {
        Separate();
        Text += std::to_string(Value);
        return *this;
    }
    FCsvLine& Unsigned(uint64_t Value)
    {
        Separate();
        Text += std::to_string(Value);
        return *this;
    }
    FCsvLine& Flag(bool Value) { return Integer(Value ? 1 : 0); }
    FCsvLine& Word(std::string_view Value)
    {
        Separate();
        // Written as it stands, without quotes, so trial, phase and track names must hold no comma
        // or line break, or the columns after them would shift.
        Text += Value;
        return *this;
    }
    void End() { Text += "\r\n"; }

private:
    void Separate()
    {
        // The comma goes before a value rather than after it, so a row ends without a trailing
        // one.
        if (!bFirst)
        {
            Text += ',';
        }
        bFirst = false;
    }

    std::string& Text;
    bool bFirst = true;
};
} // namespace

FKorvathPerformanceProfiler& FKorvathPerformanceProfiler::Get()
{
    // The language initialises a local static once even if two threads arrive together, which
    // matters because physics code may also be the first to call.
    static FKorvathPerformanceProfiler Instance;
    return Instance;
}

FKorvathPerformanceProfiler::FKorvathPerformanceProfiler()
{
    // Entry 0 has to exist before the first row: rows start with name index 0, and BuildCsv looks
    // names up without a range check.
    Names.emplace_back("None");
}

bool FKorvathPerformanceProfiler::InitFromCommandLine()
{
    // Once per instance: another vehicle's start must neither drop rows nobody has written yet nor, after a
    // course-mode report, let a second recording overwrite the files.
    if (bInitialized)
    {
        return IsEnabled();
    }
    // Set before the path is looked at, so an instance that found no path stays off on later calls
    // too.
    bInitialized = true;

    const std::optional<std::string> Path = FCommandLine::Value("KorvathProfile");
    if (!Path || Path->empty())
    {
        return false;
    }
    // A stem rather than a file name: WriteReport appends .csv and .json to it.
    OutputPath = *Path;

    // Decided before the run length, whose upper limit depends on it. Both switches are needed;
    // one alone leaves an ordinary run.
    bCourseMode = IsSwitchPresent("KorvathObstacleCourseProfile") && IsSwitchPresent("KorvathObstacleCourseTest");
    // Clamped as a double: a huge value would not fit a float.
    const double RequestedSeconds = FCommandLine::Value<double>("KorvathProfileSeconds").value_or(Seconds);
    // A request for 5 s becomes 20 s; 600 s becomes 120 s in an ordinary run but stays 600 s in
    // course mode. Without the switch the field's default of 40 s is used.
    Seconds = static_cast<float>(std::clamp(RequestedSeconds, 20.0, bCourseMode ? 1800.0 : 120.0));

    Options.bNoDirectInput = FCommandLine::HasFlag("KorvathProfileNoDI");
    Options.bNoRefresh = FCommandLine::HasFlag("KorvathProfileNoRefresh");
    Options.bNoXInput = FCommandLine::HasFlag("KorvathProfileNoXInput");
    Options.bNoVisuals = FCommandLine::HasFlag("KorvathProfileNoVisuals");
    Options.bNoSuspension = FCommandLine::HasFlag("KorvathProfileNoSuspension");
    Options.bNoTires = FCommandLine::HasFlag("KorvathProfileNoTires");
    Options.bNoSceneQueries = FCommandLine::HasFlag("KorvathProfileNoSceneQueries");
    if (const std::optional<double> Requested = FCommandLine::Value<double>("KorvathProfileEntrySpeed"))
    {
        EntrySpeed = static_cast<float>(std::clamp(*Requested, 0.0, 25.0));
    }
    bEntrySeeded = false;

    ResetRecording();

    int32_t Capacity = DefaultReservedRows;
    if (bCourseMode)
    {
        const double CourseRows = std::ceil(static_cast<double>(Seconds) * CourseRowsPerSecond);
        // A 40 s course run would need 12000 rows and gets the default 30000; a 600 s run gets
        // 180000.
        Capacity = std::max(DefaultReservedRows, static_cast<int32_t>(std::min<double>(CourseRows, MaximumCourseRows)));
    }
    // Reserved up front so that growing the vector, which copies all the rows, does not fall into
    // a measured frame.
    Rows.reserve(static_cast<size_t>(Capacity));
    // Read back because reserve may give more than was asked. BuildSummary compares it with the
    // final capacity to tell whether the buffer grew.
    ReservedRows = static_cast<int32_t>(Rows.capacity());

    StartTime = PreviousFrameTime = FPlatformTime::Seconds();
    // Comes last: the release half pairs with the acquire in IsEnabled, so a physics thread that
    // sees the flag set also sees the cleared counters. The exchange yields the old value, so the
    // call that starts the recording returns false.
    return bEnabled.exchange(true, std::memory_order_acq_rel);
}

// Clears what belongs to one recording but keeps the name table, the options and the installed
// sources. It must run while recording is off, since the counters are zeroed one by one.
void FKorvathPerformanceProfiler::ResetRecording()
{
    PhysicsTotalMs.store(0.0);
    PhysicsMaxMs.store(0.0);
    PhysicsWaitMs.store(0.0);
    PhysicsCallbacks.store(0);
    SceneRays.store(0);
    SceneSkipped.store(0);
    SceneRegionQueries.store(0);
    for (std::atomic<double>& Value : SolidContact)
    {
        Value.store(0.0);
    }
    Timings = {};
    bReportWritten = false;
    AuditTrialName = 0;
    AuditPhaseName = 0;
    bActiveDrive = false;
    DrivePhaseStart = 0.0;
    ExcludeUntil = 0.0;
    Route = FRouteCache();
    LifecycleActions = 0;
    Rows.clear();
}

// Returns the index of a name, adding it on first use: the first new name gets 1, and asking for
// it again gives 1. Entries are not removed or moved, so indices held in rows stay valid. The
// table has no lock, which keeps its callers on one thread.
int32_t FKorvathPerformanceProfiler::InternName(std::string_view Name)
{
    if (Name.empty())
    {
        // An empty name shares entry 0 and therefore appears as "None" in the CSV.
        return 0;
    }
    const auto Found = std::find(Names.begin(), Names.end(), Name);
    if (Found != Names.end())
    {
        return static_cast<int32_t>(Found - Names.begin());
    }
    Names.emplace_back(Name);
    return static_cast<int32_t>(Names.size() - 1);
}

FKorvathEngineFrameStats FKorvathPerformanceProfiler::ReadEngineStats() const
{
    return EngineFrameSource ? EngineFrameSource() : FKorvathEngineFrameStats();
}

void FKorvathPerformanceProfiler::BeginFrame(float InWorldDeltaSeconds)
{
    if (!IsEnabled())
    {
        return;
    }
    // Anything added between the last EndFrame and this call is dropped here, so timings have to
    // be reported between the two calls.
    Timings = {};
    WorldDeltaSeconds = InWorldDeltaSeconds;
    const double Now = FPlatformTime::Seconds();
    FrameStartTime = Now;
    // Measured from start to start, so it includes the time spent outside the vehicle's tick.
    // Ticks starting at 10.000 s and 10.016 s give 16 ms, however short the tick itself was.
    FrameMs = (Now - PreviousFrameTime) * 1000.0;
    PreviousFrameTime = Now;
}

void FKorvathPerformanceProfiler::AddTiming(EKorvathProfileBucket Bucket, double Milliseconds)
{
    AddTiming(static_cast<int32_t>(Bucket), Milliseconds);
}

void FKorvathPerformanceProfiler::AddTiming(int32_t Bucket, double Milliseconds)
{
    // Indices outside 0 to 9 are ignored instead of reaching past the array.
    if (!IsEnabled() || Bucket < 0 || Bucket >= static_cast<int32_t>(Timings.size()))
    {
        return;
    }
    // Added rather than set, so several reports for one bucket in a frame sum up. Bucket 0 is the
    // exception, as EndFrame overwrites it.
    Timings[static_cast<size_t>(Bucket)] += Milliseconds;
}

// Two steps of 1.5 ms and 2.5 ms within a frame give a total of 4 ms, a maximum of 2.5 ms and 2
// callbacks. The four counters are updated separately, so an EndFrame running in between can put
// one step's total and its callback count in adjacent rows.
void FKorvathPerformanceProfiler::RecordPhysicsStep(double StepMs, double LockWaitMs)
{
    if (!IsEnabled())
    {
        return;
    }
    AtomicAdd(PhysicsTotalMs, StepMs);
    AtomicAdd(PhysicsWaitMs, LockWaitMs);
    PhysicsCallbacks.fetch_add(1, std::memory_order_relaxed);
    AtomicMax(PhysicsMaxMs, StepMs);
}

void FKorvathPerformanceProfiler::AddSceneQueryCounts(uint64_t Rays, uint64_t Skipped, uint64_t Regions)
{
    if (!IsEnabled())
    {
        return;
    }
    SceneRays.fetch_add(Rays, std::memory_order_relaxed);
    SceneSkipped.fetch_add(Skipped, std::memory_order_relaxed);
    SceneRegionQueries.fetch_add(Regions, std::memory_order_relaxed);
}

void FKorvathPerformanceProfiler::AddSolidContactTimings(const std::array<double, 12>& Values)
{
    if (!IsEnabled())
    {
        return;
    }
    for (size_t Index = 0; Index < Values.size(); ++Index)
    {
        // The counts among the twelve values are summed as doubles in the same way as the
        // milliseconds.
        AtomicAdd(SolidContact[Index], Values[Index]);
    }
}

// Copies the centreline and triangle counts once per surface, so that EndFrame needs only a
// projection per frame and the summary can be built after the surface is gone.
void FKorvathPerformanceProfiler::BindCourse(const IKorvathProfiledCourse& Course)
{
    Route = FRouteCache();
    Route.Identity = Course.GetIdentity();
    Route.TrackId = Course.GetTrackId();
    Route.TrackIdName = InternName(Route.TrackId.empty() ? std::string_view("unknown") : Route.TrackId);
    Route.Points = Course.GetCenterline();
    // Sized like Points, with entry 0 at 0, so a point's index also finds its distance. It stays
    // empty for a course without points.
    Route.Cumulative.assign(Route.Points.size(), 0.0);
    for (size_t Index = 1; Index < Route.Points.size(); ++Index)
    {
        const FKorvathProfileRoutePoint& A = Route.Points[Index - 1];
        const FKorvathProfileRoutePoint& B = Route.Points[Index];
        // Length is measured in plan, without height. Points (0, 0), (3, 4) and (3, 10) give 0, 5
        // and 11 m.
        Route.Cumulative[Index] = Route.Cumulative[Index - 1] + std::hypot(B.X - A.X, B.Y - A.Y);
    }
    Route.Topology = Course.GetTopology();
    Route.bValid = true;
}

void FKorvathPerformanceProfiler::EndFrame(double SpeedMps, double SimulatedSeconds, const FVector& LocationCm,
                                           const IKorvathProfiledCourse* Course)
{
    if (!IsEnabled() || bReportWritten)
    {
        return;
    }
    // Taken before the row is built, so the profiler's own work here does not count as vehicle
    // time.
    Timings[0] = (FPlatformTime::Seconds() - FrameStartTime) * 1000.0;

    FKorvathProfileRow Row;
    // A row is stamped with the start of its frame, not with the moment it is stored.
    Row.WallSeconds = FrameStartTime - StartTime;
    Row.WallFrameMs = FrameMs;
    Row.WorldDeltaMs = WorldDeltaSeconds * 1000.0f;
    Row.SpeedMps = SpeedMps;
    Row.SimSeconds = SimulatedSeconds;
    Row.XMeters = LocationCm.X / 100.0;
    Row.YMeters = LocationCm.Y / 100.0;
    Row.ZMeters = LocationCm.Z / 100.0;
    // Without a course the row reads "unknown"; the default index 0 would print "None".
    Row.TrackIdName = InternName("unknown");

    if (Course != nullptr)
    {
        if (!Route.bValid || Route.Identity != Course->GetIdentity())
        {
            BindCourse(*Course);
        }
        Row.TrackIdName = Route.TrackIdName;
        const FKorvathProfileRouteProjection Projection =
            Course->Project(FVector(Row.XMeters, Row.YMeters, Row.ZMeters));
        const int64_t Segment = Projection.SegmentIndex;
        // Rejects -1, which means no projection, and a segment without an end point: with 5
        // points, segments 0 to 3 pass and 4 does not. The route fields then keep their defaults.
        // The wide type keeps the addition from overflowing.
        if (Segment >= 0 && Segment + 1 < static_cast<int64_t>(Route.Points.size()))
        {
            const size_t Start = static_cast<size_t>(Segment);
            const double Length = Route.Cumulative[Start + 1] - Route.Cumulative[Start];
            const FKorvathProfileRoutePoint& Point = Route.Points[Start];
            Row.RouteSegment = Projection.SegmentIndex;
            Row.RouteStage = Point.Section;
            Row.RouteDistanceMeters = Projection.LateralDistance;
            // With 100 m and 110 m at the segment's ends and a fraction of 0.25 this gives 102.5
            // m; if its first point lies 40 m into the section, the next value is 42.5 m.
            Row.RouteSMeters = Route.Cumulative[Start] + Length * Projection.Fraction;
            Row.StageAlongMeters = Point.SectionStation + Length * Projection.Fraction;
            Row.StageSpanMeters = Point.SectionLength;
        }
    }

    const FKorvathEngineFrameStats Engine = ReadEngineStats();
    // Also kept in the member because the summary reports the focus of the last frame.
    bFocused = Engine.bViewportFocused;
    Row.bFocused = bFocused;
    Row.GameThreadMs = Engine.GameThreadMs;
    Row.RenderThreadMs = Engine.RenderThreadMs;
    Row.GpuMs = Engine.GpuMs;
    Row.DrawCalls = Engine.DrawCalls;
    Row.Primitives = Engine.Primitives;
    Row.EngineFrame = Engine.FrameCounter;

    // Each exchange reads and zeroes in one step, so a value added meanwhile lands in this row or
    // the next. A separate load and store could lose it. The maximum starts again from 0 for the
    // next row.
    Row.PhysicsTotalMs = PhysicsTotalMs.exchange(0.0);
    Row.PhysicsMaxMs = PhysicsMaxMs.exchange(0.0);
    Row.PhysicsWaitMs = PhysicsWaitMs.exchange(0.0);
    Row.PhysicsCallbacks = PhysicsCallbacks.exchange(0);
    Row.SceneRays = SceneRays.exchange(0);
    Row.SceneSkipped = SceneSkipped.exchange(0);
    Row.SceneRegions = SceneRegionQueries.exchange(0);
    for (size_t Index = 0; Index < SolidContact.size(); ++Index)
    {
        Row.SolidContact[Index] = SolidContact[Index].exchange(0.0);
    }
    Row.Timings = Timings;

    Row.AuditTrialName = AuditTrialName;
    Row.AuditPhaseName = AuditPhaseName;
    Row.bActiveDrive = bActiveDrive;
    Row.bBookkeepingExcluded = Row.WallSeconds < ExcludeUntil;
    // The phase may have been set during this frame, after its start: a frame begun at 12.000 s
    // with a drive phase begun at 12.010 s gives 0, not -0.010.
    Row.DrivePhaseSeconds = bActiveDrive ? std::max(Row.WallSeconds - DrivePhaseStart, 0.0) : 0.0;

    Rows.push_back(Row);

    if (Row.WallSeconds >= Seconds)
    {
        // The row that reaches the limit is already stored and is part of the report. An ordinary
        // run then asks the program to end; a course run only writes its files, and a later
        // FinishCourseRun returns false.
        WriteReport(!bCourseMode);
    }
}

void FKorvathPerformanceProfiler::RecordCameraObservation(double ArmFraction, bool bExteriorCameraActive)
{
    if (!IsEnabled() || Rows.empty())
    {
        return;
    }
    FKorvathProfileRow& Last = Rows.back();
    // The observation is kept only if the newest row belongs to the current engine frame. If frame
    // 101 has no row yet, its camera must not be attached to frame 100; unmatched rows keep the
    // arm fraction -1.
    if (Last.EngineFrame == ReadEngineStats().FrameCounter)
    {
        Last.bCameraObserved = true;
        Last.bExteriorCameraActive = bExteriorCameraActive;
        Last.ExteriorArmFraction = ArmFraction;
    }
}

void FKorvathPerformanceProfiler::SetTrackMaterialPreparation(std::shared_ptr<const FJsonObject> Preparation)
{
    if (!IsEnabled())
    {
        return;
    }
    TrackMaterialPreparation = std::move(Preparation);
    // The preparation's own time is left out of the run; once frames exist, moving the origin would make the
    // rows' clock run backwards, so a later vehicle's start keeps it.
    if (Rows.empty())
    {
        StartTime = PreviousFrameTime = FPlatformTime::Seconds();
    }
}

void FKorvathPerformanceProfiler::SetEntrySeeded()
{
    if (IsEnabled())
    {
        bEntrySeeded = true;
    }
}

void FKorvathPerformanceProfiler::SetDeviceFacts(const FKorvathProfileDeviceFacts& Facts)
{
    if (IsEnabled())
    {
        // Replaced whole, not merged, so the caller has to pass the complete set; the summary
        // shows the last one.
        DeviceFacts = Facts;
    }
}

void FKorvathPerformanceProfiler::CountLifecycleAction()
{
    if (IsEnabled())
    {
        ++LifecycleActions;
    }
}

double FKorvathPerformanceProfiler::ElapsedSeconds() const
{
    return IsEnabled() ? FPlatformTime::Seconds() - StartTime : 0.0;
}

void FKorvathPerformanceProfiler::SetAuditPhase(std::string_view TrialName, std::string_view PhaseName,
                                                bool bActiveDriveIn)
{
    if (!IsEnabled() || !bCourseMode)
    {
        return;
    }
    const int32_t Trial = InternName(TrialName);
    // The drive clock restarts when driving begins or the trial changes. A new phase name within
    // the same active trial lets it run on. The test needs the old values, so the members are
    // updated after it.
    if (bActiveDriveIn && (!bActiveDrive || Trial != AuditTrialName))
    {
        DrivePhaseStart = ElapsedSeconds();
    }
    AuditTrialName = Trial;
    AuditPhaseName = InternName(PhaseName);
    bActiveDrive = bActiveDriveIn;
}

void FKorvathPerformanceProfiler::ExcludeBookkeeping(double ExcludedSeconds)
{
    if (!IsEnabled() || !bCourseMode)
    {
        return;
    }
    // The later end wins: 3 s requested at 10 s excludes up to 13 s, and 1 s more requested at 11
    // s would end at 12 s and changes nothing.
    ExcludeUntil = std::max(ExcludeUntil, ElapsedSeconds() + ExcludedSeconds);
}

bool FKorvathPerformanceProfiler::FinishCourseRun()
{
    if (!IsEnabled() || !bCourseMode || bReportWritten)
    {
        return false;
    }
    return WriteReport(false);
}

bool FKorvathPerformanceProfiler::WriteReport(bool bRequestExit)
{
    if (!IsEnabled() || bReportWritten)
    {
        return false;
    }
    // Set before the files are written, so a failed write is not tried again and EndFrame adds no
    // more rows.
    bReportWritten = true;

    // Each file is written whole through a temporary file and a rename, so a failed write leaves no half a trace.
    const std::string Folder = FPaths::GetPath(OutputPath);
    // An empty folder means the path has no directory part, so there is nothing to create.
    const bool bFolderReady = Folder.empty() || FPaths::MakeDirectoryTree(Folder);
    const std::string CsvPath = OutputPath + ".csv";
    const std::string JsonPath = OutputPath + ".json";
    // The CSV goes first because the summary records whether it was saved. Without the folder
    // neither write is attempted.
    const bool bCsvSaved = bFolderReady && FFileHelper::SaveAtomically(BuildCsv(), CsvPath, EFileEncoding::Utf8WithBom);
    const std::string Summary = FFileHelper::NormalizeLineEndingsToCrlf(FJson::Write(BuildSummary(bCsvSaved)));
    const bool bJsonSaved = bFolderReady && FFileHelper::SaveAtomically(Summary, JsonPath, EFileEncoding::Utf8WithBom);

    const bool bSaved = bCsvSaved && bJsonSaved;
    if (bRequestExit)
    {
        std::string Reason;
        if (!bFolderReady)
        {
            Reason = "The profiler could not create the folder " + Folder + ".";
        }
        else if (!bSaved)
        {
            // If both writes failed, the CSV is the one named.
            Reason = "The profiler could not write " + (bCsvSaved ? JsonPath : CsvPath) + ".";
        }
        FExitRequest::RequestExit(bSaved ? 0 : 1, false, Reason);
    }
    return bSaved;
}

void FKorvathPerformanceProfiler::SetEngineFrameSource(std::function<FKorvathEngineFrameStats()> Source)
{
    // Called by EndFrame and by RecordCameraObservation, so whatever the function captures must
    // stay alive while recording is on.
    EngineFrameSource = std::move(Source);
}

void FKorvathPerformanceProfiler::SetGraphicsDiagnosticsSource(std::function<FJsonObject()> Source)
{
    GraphicsDiagnosticsSource = std::move(Source);
}

void FKorvathPerformanceProfiler::SetParallelContactDiagnosticsSource(std::function<void(FJsonObject&)> Source)
{
    // Unlike the graphics source, which returns its object, this one fills the object it is
    // handed.
    ParallelContactDiagnosticsSource = std::move(Source);
}

std::string FKorvathPerformanceProfiler::BuildCsv() const
{
    std::string Text;
    // 640 characters per row is an estimate that avoids repeated copying; 30000 rows reserve about
    // 19 MB. Longer rows only make the string grow.
    Text.reserve(CsvHeader.size() + 2 + Rows.size() * 640);
    Text += CsvHeader;
    Text += "\r\n";
    for (const FKorvathProfileRow& Row : Rows)
    {
        FCsvLine Line(Text);
        Line.Fixed(Row.WallSeconds, 6).Fixed(Row.WallFrameMs, 6).Fixed(Row.WorldDeltaMs, 6).Fixed(Row.SpeedMps, 6);
        Line.Fixed(Row.GameThreadMs, 6).Fixed(Row.RenderThreadMs, 6).Fixed(Row.GpuMs, 6);
        Line.Fixed(Row.PhysicsTotalMs, 6).Fixed(Row.PhysicsMaxMs, 6).Fixed(Row.PhysicsWaitMs, 6);
        Line.Integer(Row.PhysicsCallbacks);
        for (double Timing : Row.Timings)
        {
            Line.Fixed(Timing, 6);
        }
        Line.Unsigned(Row.SceneRays).Unsigned(Row.SceneSkipped).Unsigned(Row.SceneRegions);
        Line.Fixed(Row.SimSeconds, 6).Fixed(Row.XMeters, 6).Fixed(Row.YMeters, 6).Fixed(Row.ZMeters, 6);
        Line.Integer(Row.RouteStage).Fixed(Row.RouteDistanceMeters, 6);
        for (double Value : Row.SolidContact)
        {
            Line.Fixed(Value, 6);
        }
        Line.Word(Names[static_cast<size_t>(Row.AuditTrialName)]).Word(Names[static_cast<size_t>(Row.AuditPhaseName)]);
        Line.Flag(Row.bActiveDrive).Flag(Row.bFocused).Flag(Row.bBookkeepingExcluded);
        Line.Integer(Row.RouteSegment).Fixed(Row.RouteSMeters, 6).Fixed(Row.StageAlongMeters, 6);
        Line.Fixed(Row.StageSpanMeters, 6).Fixed(Row.DrivePhaseSeconds, 6);
        Line.Word(Names[static_cast<size_t>(Row.TrackIdName)]);
        Line.Integer(Row.DrawCalls).Integer(Row.Primitives).Unsigned(Row.EngineFrame);
        // An arm fraction of -1 next to a 0 in the observed column marks a row that no camera tick
        // reached.
        Line.Flag(Row.bCameraObserved).Flag(Row.bExteriorCameraActive).Fixed(Row.ExteriorArmFraction, 9);
        Line.End();
    }
    return Text;
}

FJsonObject FKorvathPerformanceProfiler::BuildSummary(bool bCsvSaved) const
{
    FJsonObject Summary;
    Summary.SetBoolField("csvSaved", bCsvSaved);
    Summary.SetNumberField("entrySpeedMps", EntrySpeed);
    Summary.SetBoolField("entrySeeded", bEntrySeeded);
    Summary.SetIntegerField("frames", static_cast<int64_t>(Rows.size()));
    Summary.SetNumberField("seconds", Seconds);
    // Only a note for whoever evaluates the trace: rows from these first seconds remain in the
    // CSV, in the frame count and in the totals below.
    Summary.SetNumberField("warmupExcludedSeconds", 6.0);
    Summary.SetBoolField("noDirectInput", Options.bNoDirectInput);
    Summary.SetBoolField("noRefresh", Options.bNoRefresh);
    Summary.SetBoolField("noXInput", Options.bNoXInput);
    Summary.SetBoolField("noVisuals", Options.bNoVisuals);
    Summary.SetBoolField("noSuspension", Options.bNoSuspension);
    Summary.SetBoolField("noTires", Options.bNoTires);
    Summary.SetBoolField("noSceneQueries", Options.bNoSceneQueries);
    Summary.SetIntegerField("lifecycleActions", LifecycleActions);
    Summary.SetStringField("deviceDiscoveryPolicy", "startup-only");
    Summary.SetIntegerField("deviceDiscoveryCount", DeviceFacts.DeviceDiscoveryCount);
    Summary.SetBoolField("xinputConnectedAtEnd", DeviceFacts.bXInputConnected);
    Summary.SetBoolField("focusedAtEnd", bFocused);
    Summary.SetBoolField("wheelProfileEnabled", DeviceFacts.bWheelProfileEnabled);
    Summary.SetIntegerField("directInputDevices", DeviceFacts.DirectInputDevices);
    Summary.SetBoolField("nativeMotorOutputSuppressed", true);
    Summary.SetBoolField("auditManaged", bCourseMode);
    Summary.SetBoolField("perFrameFocus", true);
    Summary.SetNumberField("actualElapsedSeconds", ElapsedSeconds());
    Summary.SetStringField("trackId", Route.bValid && !Route.TrackId.empty() ? Route.TrackId : "unknown");
    Summary.SetIntegerField("profileReservedRows", ReservedRows);
    Summary.SetIntegerField("profileFinalCapacity", static_cast<int64_t>(Rows.capacity()));
    Summary.SetUnsignedField("profileBufferBytes", static_cast<uint64_t>(Rows.capacity()) * sizeof(FKorvathProfileRow));
    // A capacity other than the reserved one means the vector had to grow during the run, so some
    // frame includes the cost of moving the rows.
    Summary.SetBoolField("profileBufferExpanded", static_cast<int64_t>(Rows.capacity()) != ReservedRows);
    Summary.SetBoolField("perFrameDiskIo", false);
    Summary.SetStringField("measurementScope",
                           "Observed native frames; CPU/GPU counters can lag a frame and atomic contact totals can "
                           "straddle adjacent frame exchanges. Exclude recovery, capture and bookkeeping rows. The "
                           "audit driver suppresses physical peripheral output.");
    Summary.SetNumberField("routeLengthM", Route.Cumulative.empty() ? 0.0 : Route.Cumulative.back());
    Summary.SetStringField("rhiGeometryCounterScope",
                           "GPU0 last RHI frame; may lag the game frame. Primitives include repeated raster/shadow "
                           "passes, not unique scene triangles. Zero can mean unavailable, especially Shipping "
                           "configurations.");
    Summary.SetBoolField("singleMechanicalVisualSnapshot", true);
    Summary.SetStringField("cameraObservationScope",
                           "Exterior spring-arm fraction after its PostPhysics tick, attached by game frame ID. "
                           "ExteriorActive is the camera component flag; this is not a final viewport/Present "
                           "sample. No per-frame disk IO.");

    if (Route.bValid)
    {
        const std::vector<FKorvathProfileTopology::FSection>& Sections = Route.Topology.Sections;
        std::vector<double> SectionLengths(Sections.size(), 0.0);
        // Adding 1 on the left avoids size() - 1, which would wrap round for an empty centreline.
        for (size_t Index = 0; Index + 1 < Route.Points.size(); ++Index)
        {
            const int32_t Section = Route.Points[Index].Section;
            if (Section >= 0 && static_cast<size_t>(Section) < SectionLengths.size())
            {
                // A segment counts for the section of its first point. Points at 0, 10 and 25 m in
                // sections 0, 0 and 1 give section 0 the full 25 m and section 1 nothing. Segments
                // with an index outside the topology are left out, so the stages can add up to
                // less than routeLengthM.
                SectionLengths[static_cast<size_t>(Section)] += Route.Cumulative[Index + 1] - Route.Cumulative[Index];
            }
        }
        std::vector<FJsonValue> Stages;
        Stages.reserve(Sections.size());
        for (size_t Index = 0; Index < Sections.size(); ++Index)
        {
            FJsonObject Stage;
            Stage.SetIntegerField("stage", static_cast<int64_t>(Index));
            Stage.SetNumberField("lengthM", SectionLengths[Index]);
            Stage.SetIntegerField("topTriangles", Sections[Index].TopTriangles);
            Stage.SetIntegerField("sideTriangles", Sections[Index].SideTriangles);
            Stages.push_back(FJsonValue::MakeObject(std::move(Stage)));
        }
        FJsonObject Topology;
        Topology.SetIntegerField("topTriangles", Route.Topology.TopTriangles);
        Topology.SetIntegerField("sideTriangles", Route.Topology.SideTriangles);
        Topology.SetArrayField("stages", std::move(Stages));
        Topology.SetStringField("scope", "Immutable procedural road geometry; excludes vehicle, apron, scenery and "
                                         "GPU multipass amplification.");
        Summary.SetObjectField("trackMeshTopology", std::move(Topology));
    }

    uint64_t Rays = 0;
    uint64_t Skipped = 0;
    uint64_t Regions = 0;
    // Summed from the rows and not from the atomics, so the totals agree with the CSV; counts that
    // arrived after the last EndFrame drained them are not included.
    for (const FKorvathProfileRow& Row : Rows)
    {
        Rays += Row.SceneRays;
        Skipped += Row.SceneSkipped;
        Regions += Row.SceneRegions;
    }
    Summary.SetUnsignedField("sceneRays", Rays);
    Summary.SetUnsignedField("sceneSkipped", Skipped);
    Summary.SetUnsignedField("sceneRegionQueries", Regions);
    Summary.SetBoolField("solidContactTelemetry", true);
    Summary.SetStringField("solidContactTelemetryScope",
                           "Opt-in accumulated timings and counts; physics and collision parameters unchanged; frame "
                           "exchanges may split one callback across adjacent rows.");
    Summary.SetBoolField("referenceSceneQueries", IsSwitchPresent("KorvathReferenceSceneQueries"));
    Summary.SetBoolField("verifySceneQueries", IsSwitchPresent("KorvathVerifySceneQueries"));
    Summary.SetObjectField("graphics", GraphicsDiagnosticsSource ? GraphicsDiagnosticsSource() : FJsonObject());
    // This section is left out when nothing was set, whereas graphics and parallelSolidContact
    // appear as empty objects without their sources.
    if (TrackMaterialPreparation)
    {
        Summary.SetObjectField("trackMaterialPreparation", *TrackMaterialPreparation);
    }
    FJsonObject ParallelContact;
    if (ParallelContactDiagnosticsSource)
    {
        ParallelContactDiagnosticsSource(ParallelContact);
    }
    Summary.SetObjectField("parallelSolidContact", std::move(ParallelContact));
    return Summary;
}
