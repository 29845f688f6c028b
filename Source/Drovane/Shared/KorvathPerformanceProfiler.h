// The process-wide performance profiler of a timed driving run: per-frame rows kept in memory, written once at the
// end as a CSV and a JSON summary at the KorvathProfile= path. Off unless that switch is given.
#pragma once

#include "Engine/Core/Json.h"
#include "Engine/Core/Vector.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Game-thread timing buckets of one frame, in CSV column order.
enum class EKorvathProfileBucket : int32_t
{
    VehicleTick = 0, // set by EndFrame to the time since BeginFrame
    Controls = 1,
    XInput = 2,
    DirectInput = 3,
    Enumeration = 4,
    EnumerationCount = 5, // a count, not milliseconds
    Visuals = 6,
    SuspensionVisuals = 7,
    Tires = 8,
    BridgeWait = 9, // waiting for the vehicle lock on the game thread
};

// What the engine knows about the frame being closed. The engine layer installs the source; without one every
// value reads 0 and the viewport counts as not focused.
struct FKorvathEngineFrameStats
{
    float GameThreadMs = 0.0f;   // ms of the last game-thread frame
    float RenderThreadMs = 0.0f; // ms of the last render-thread frame
    float GpuMs = 0.0f;          // ms of the last GPU frame
    int32_t DrawCalls = 0;       // of the last rendering frame
    int32_t Primitives = 0;      // of the last rendering frame
    uint64_t FrameCounter = 0;   // the engine's frame number
    bool bViewportFocused = false;
};

// One point of a course centreline as the profiler needs it (course plan, metres).
struct FKorvathProfileRoutePoint
{
    double X = 0.0;
    double Y = 0.0;
    int32_t Section = 0;         // section index the point belongs to
    double SectionStation = 0.0; // m from the start of its section
    double SectionLength = 0.0;  // m, length of its section
};

// A location projected onto the centreline; SegmentIndex -1 when there is no projection.
struct FKorvathProfileRouteProjection
{
    int32_t SegmentIndex = -1;    // segment from point i to i + 1
    double Fraction = 0.0;        // [0, 1] along that segment
    double LateralDistance = 0.0; // m from the centreline
};

// Triangle counts of a course surface, overall and per section (index = section).
struct FKorvathProfileTopology
{
    struct FSection
    {
        int64_t TopTriangles = 0;
        int64_t SideTriangles = 0;
    };
    int64_t TopTriangles = 0;
    int64_t SideTriangles = 0;
    std::vector<FSection> Sections;
};

// The vehicle's course surface as seen by the profiler; the vehicle adapts its own surface to this. The profiler
// copies what it needs when the surface changes and keeps no reference to it.
class IKorvathProfiledCourse
{
public:
    virtual ~IKorvathProfiledCourse() = default;
    // Identifies the surface: the profiler rebuilds its route cache when this changes.
    virtual const void* GetIdentity() const = 0;
    virtual std::string GetTrackId() const = 0;
    virtual std::vector<FKorvathProfileRoutePoint> GetCenterline() const = 0;
    // Location in metres.
    virtual FKorvathProfileRouteProjection Project(const FVector& LocationMeters) const = 0;
    virtual FKorvathProfileTopology GetTopology() const = 0;
};

// The command-line options recorded at start; the activities they name are skipped by their owners.
struct FKorvathProfileOptions
{
    bool bNoDirectInput = false;  // KorvathProfileNoDI
    bool bNoRefresh = false;      // KorvathProfileNoRefresh
    bool bNoXInput = false;       // KorvathProfileNoXInput
    bool bNoVisuals = false;      // KorvathProfileNoVisuals
    bool bNoSuspension = false;   // KorvathProfileNoSuspension
    bool bNoTires = false;        // KorvathProfileNoTires
    bool bNoSceneQueries = false; // KorvathProfileNoSceneQueries
};

// Device facts the driver controls and the device manager report for the summary.
struct FKorvathProfileDeviceFacts
{
    bool bWheelProfileEnabled = false;
    bool bXInputConnected = false;
    int32_t DirectInputDevices = 0;
    int32_t DeviceDiscoveryCount = 0;
};

// One CSV row. Names (audit trial and phase, track id) are indices into the profiler's name table, so that a row
// is a plain record and appending it never allocates.
struct FKorvathProfileRow
{
    double WallSeconds = 0.0;
    double WallFrameMs = 0.0;
    float WorldDeltaMs = 0.0f;
    double SpeedMps = 0.0;
    float GameThreadMs = 0.0f;
    float RenderThreadMs = 0.0f;
    float GpuMs = 0.0f;
    double PhysicsTotalMs = 0.0;
    double PhysicsMaxMs = 0.0;
    double PhysicsWaitMs = 0.0;
    int32_t PhysicsCallbacks = 0;
    std::array<double, 10> Timings = {};
    uint64_t SceneRays = 0;
    uint64_t SceneSkipped = 0;
    uint64_t SceneRegions = 0;
    double SimSeconds = 0.0;
    double XMeters = 0.0;
    double YMeters = 0.0;
    double ZMeters = 0.0;
    int32_t RouteStage = -1;
    double RouteDistanceMeters = 0.0;
    std::array<double, 12> SolidContact = {};
    int32_t AuditTrialName = 0;
    int32_t AuditPhaseName = 0;
    bool bActiveDrive = false;
    bool bFocused = false;
    bool bBookkeepingExcluded = false;
    int32_t RouteSegment = -1;
    double RouteSMeters = 0.0;
    double StageAlongMeters = 0.0;
    double StageSpanMeters = 0.0;
    double DrivePhaseSeconds = 0.0;
    int32_t TrackIdName = 0;
    int32_t DrawCalls = 0;
    int32_t Primitives = 0;
    uint64_t EngineFrame = 0;
    bool bCameraObserved = false;
    bool bExteriorCameraActive = false;
    double ExteriorArmFraction = -1.0;
};

class FKorvathPerformanceProfiler
{
public:
    // The process-wide instance. Tests construct their own.
    static FKorvathPerformanceProfiler& Get();

    FKorvathPerformanceProfiler();
    FKorvathPerformanceProfiler(const FKorvathPerformanceProfiler&) = delete;
    FKorvathPerformanceProfiler& operator=(const FKorvathPerformanceProfiler&) = delete;

    // Reads the profile switches and starts recording when KorvathProfile= is given. Runs once per instance: a
    // later call (another vehicle's start) keeps the rows and the clock. Returns whether it was already enabled.
    bool InitFromCommandLine();

    // Read without a lock from any thread.
    bool IsEnabled() const { return bEnabled.load(std::memory_order_acquire); }
    const FKorvathProfileOptions& GetOptions() const { return Options; }
    float GetEntrySpeed() const { return EntrySpeed; } // m/s, [0, 25]
    bool IsEntrySeeded() const { return bEntrySeeded; }
    bool IsCourseMode() const { return bCourseMode; }
    bool IsReportWritten() const { return bReportWritten; }
    const std::vector<FKorvathProfileRow>& GetRows() const { return Rows; }

    // Game thread. The vehicle calls BeginFrame first and EndFrame last in its tick.
    void BeginFrame(float WorldDeltaSeconds);
    void AddTiming(EKorvathProfileBucket Bucket, double Milliseconds);
    void AddTiming(int32_t Bucket, double Milliseconds);
    // Speed in m/s, simulated time in s, location in centimetres; Course null without a course surface.
    void EndFrame(double SpeedMps, double SimulatedSeconds, const FVector& LocationCm,
                  const IKorvathProfiledCourse* Course);

    // Physics thread (any thread may call them).
    void RecordPhysicsStep(double StepMs, double LockWaitMs);
    void AddSceneQueryCounts(uint64_t Rays, uint64_t Skipped, uint64_t Regions);
    // The twelve solid-contact values in the order of the solid_ columns.
    void AddSolidContactTimings(const std::array<double, 12>& Values);

    // Game thread: the spring arm's post-physics tick (fraction of its length, [0, 1]).
    void RecordCameraObservation(double ArmFraction, bool bExteriorCameraActive);
    // Game thread: the vehicle's start. The clock restarts while no frame has been recorded yet.
    void SetTrackMaterialPreparation(std::shared_ptr<const FJsonObject> Preparation);
    void SetEntrySeeded();
    void SetDeviceFacts(const FKorvathProfileDeviceFacts& Facts);
    void CountLifecycleAction();

    // Seconds since the start of the recording.
    double ElapsedSeconds() const;

    // Course mode only (the obstacle-course audit).
    void SetAuditPhase(std::string_view TrialName, std::string_view PhaseName, bool bActiveDriveIn);
    void ExcludeBookkeeping(double Seconds);
    // Writes the report unless it is written already; true when both files were written.
    bool FinishCourseRun();

    // Writes both files once; later calls do nothing and return false. With bRequestExit the program is asked to
    // end: with code 0 when both files were written, else 1 so that an unattended run cannot pass without them.
    bool WriteReport(bool bRequestExit);

    // Seams to the engine layer and to the Parts that add report sections; absent ones give zeros and {}.
    void SetEngineFrameSource(std::function<FKorvathEngineFrameStats()> Source);
    void SetGraphicsDiagnosticsSource(std::function<FJsonObject()> Source);
    void SetParallelContactDiagnosticsSource(std::function<void(FJsonObject&)> Source);

    // The two outputs as text (without the byte-order mark), as the files receive them.
    std::string BuildCsv() const;
    FJsonObject BuildSummary(bool bCsvSaved) const;

private:
    struct FRouteCache
    {
        const void* Identity = nullptr;
        std::string TrackId;
        std::vector<FKorvathProfileRoutePoint> Points;
        std::vector<double> Cumulative; // m of centreline up to point i; entry 0 is 0
        int32_t TrackIdName = 0;
        FKorvathProfileTopology Topology;
        bool bValid = false;
    };

    int32_t InternName(std::string_view Name);
    void ResetRecording();
    FKorvathEngineFrameStats ReadEngineStats() const;
    void BindCourse(const IKorvathProfiledCourse& Course);

    std::atomic<bool> bEnabled = false;
    bool bInitialized = false;
    bool bReportWritten = false;

    FKorvathProfileOptions Options;
    FKorvathProfileDeviceFacts DeviceFacts;
    bool bFocused = false;
    int32_t LifecycleActions = 0;
    float EntrySpeed = 0.0f;
    bool bEntrySeeded = false;

    std::array<double, 10> Timings = {};
    double StartTime = 0.0;         // s on the high-resolution clock
    double PreviousFrameTime = 0.0; // s
    double FrameStartTime = 0.0;    // s
    double FrameMs = 0.0;
    float WorldDeltaSeconds = 0.0f;
    float Seconds = 40.0f; // s, run length

    // Written by the physics thread, drained by EndFrame with atomic exchanges.
    std::atomic<double> PhysicsTotalMs = 0.0;
    std::atomic<double> PhysicsMaxMs = 0.0;
    std::atomic<double> PhysicsWaitMs = 0.0;
    std::atomic<int32_t> PhysicsCallbacks = 0;
    std::atomic<uint64_t> SceneRays = 0;
    std::atomic<uint64_t> SceneSkipped = 0;
    std::atomic<uint64_t> SceneRegionQueries = 0;
    std::array<std::atomic<double>, 12> SolidContact = {};

    std::vector<FKorvathProfileRow> Rows;
    int32_t ReservedRows = 0;
    std::vector<std::string> Names; // entry 0 is "None"
    std::string OutputPath;
    std::shared_ptr<const FJsonObject> TrackMaterialPreparation;

    bool bCourseMode = false;
    int32_t AuditTrialName = 0;
    int32_t AuditPhaseName = 0;
    bool bActiveDrive = false;
    double DrivePhaseStart = 0.0; // s since StartTime
    double ExcludeUntil = 0.0;    // s since StartTime

    FRouteCache Route;

    std::function<FKorvathEngineFrameStats()> EngineFrameSource;
    std::function<FJsonObject()> GraphicsDiagnosticsSource;
    std::function<void(FJsonObject&)> ParallelContactDiagnosticsSource;
};
